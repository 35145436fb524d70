# shellcheck shell=bash disable=SC2034,SC2154  # the variables the hooks set and use
# Shared by the ready hooks: their settings, the event's text and picture, and
# sending with curl. Sourced by a hook that has set hook_name; never run.

set -euo pipefail

default_events="snapshot clip-end recording-end camera-lost camera-back"
known_settings=(VARNOK_HOOK_EVENTS VARNOK_HOOK_TIMEOUT
    VARNOK_NTFY_URL VARNOK_NTFY_TOKEN VARNOK_NTFY_EVENTS
    VARNOK_MAIL_TO VARNOK_MAIL_FROM VARNOK_SENDMAIL VARNOK_MAIL_EVENTS
    VARNOK_WEBHOOK_URL VARNOK_WEBHOOK_TOKEN VARNOK_WEBHOOK_EVENTS)

hook_fail()
{
    echo "varnok $hook_name: $*" >&2
    exit 1
}

# KEY=value lines, read and never sourced, so that a value cannot run
# anything; the environment wins over the file. A token in a file others can
# read is no secret any more: refuse it, as ssh refuses such a key.
read_settings()
{
    local file=${XDG_CONFIG_HOME:-$HOME/.config}/varnok/hooks.conf
    [[ -e $file ]] || return 0
    [[ -r $file ]] || hook_fail "cannot read $file"
    local line key value secret="" number=0
    local -A from_file=()
    while IFS= read -r line || [[ -n $line ]]; do
        number=$((number + 1))
        [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
        [[ $line =~ ^[[:space:]]*([A-Z_]+)[[:space:]]*=[[:space:]]*(.*[^[:space:]]|)[[:space:]]*$ ]] ||
            hook_fail "$file:$number: not KEY=value"
        key=${BASH_REMATCH[1]} value=${BASH_REMATCH[2]}
        [[ " ${known_settings[*]} " == *" $key "* ]] || hook_fail "$file:$number: unknown setting $key"
        if [[ $value =~ ^\"(.*)\"$ || $value =~ ^\'(.*)\'$ ]]; then
            value=${BASH_REMATCH[1]}
        fi
        [[ $key == *_TOKEN && -n $value ]] && secret=$key
        from_file[$key]=$value
    done <"$file"
    local mode
    mode=$(stat -c %a "$file")
    if [[ -n $secret ]] && ((8#$mode & 8#077)); then
        hook_fail "$file holds $secret but its permissions $mode are too open: chmod 600 it"
    fi
    for key in "${!from_file[@]}"; do
        [[ -n ${!key+set} ]] || printf -v "$key" '%s' "${from_file[$key]}"
    done
}

event_text()
{
    case $1 in
        change) echo 偵測到變化 ;;
        snapshot) echo 快照 ;;
        clip-start) echo 影片開始 ;;
        clip-end) echo 影片結束 ;;
        recording-start) echo 壓縮錄影開始 ;;
        recording-end) echo 壓縮錄影結束 ;;
        camera-lost) echo 攝影機訊號中斷 ;;
        camera-back) echo 攝影機恢復 ;;
        *) return 1 ;;
    esac
}

# The first frame of a finished video, when ffmpeg is there to take it.
frame_of()
{
    command -v ffmpeg >/dev/null || return 1
    ffmpeg -nostdin -loglevel error -i "$1" -frames:v 1 -q:v 3 -y "$work/frame.jpg" >/dev/null 2>&1 &&
        [[ -s $work/frame.jpg ]]
}

# A file that is still being written is never sent: only a snapshot or the
# end of a video brings a picture.
take_picture()
{
    picture=
    [[ -f $file && -r $file ]] || return 0
    case $event in
        snapshot) picture=$file ;;
        clip-end | recording-end) if frame_of "$file"; then picture=$work/frame.jpg; fi ;;
    esac
}

# Sets event, stamp, file, text and the settings, or exits quietly for an event
# this hook is not to send.
start_hook()
{
    (($# == 2 || $# == 3)) || hook_fail "usage: $hook_name EVENT STAMP [FILE]"
    event=$1 stamp=$2 file=${3:-}
    text=$(event_text "$event") || hook_fail "unknown event $event"
    read_settings
    local own_events=VARNOK_${hook_name^^}_EVENTS
    local events=${!own_events:-${VARNOK_HOOK_EVENTS:-$default_events}}
    [[ " ${events//,/ } " == *" $event "* ]] || exit 0
    timeout=${VARNOK_HOOK_TIMEOUT:-30}
    if ! [[ $timeout =~ ^[1-9][0-9]?$ ]] || ((timeout > 50)); then
        hook_fail "VARNOK_HOOK_TIMEOUT is $timeout, not 1 to 50 seconds"
    fi
    work=$(mktemp -d -t varnok-hook.XXXXXX)
    # bash runs this on SIGTERM too, with which Varnok ends a hook that overruns.
    trap 'rm -rf "$work"' EXIT
}

require()
{
    [[ -n ${!1:-} ]] || hook_fail "$1 is not set"
}

# A header's text in ASCII, as RFC 2047 asks.
header_word()
{
    printf '=?UTF-8?B?%s?=' "$(printf '%s' "$1" | base64 -w0)"
}

# The picture's name in a message: ASCII, from the stamp.
picture_name()
{
    printf 'varnok-%s-%s.jpg' "$event" "${stamp//[^A-Za-z0-9()._-]/_}"
}

# One line of a curl config, quoted.
curl_option()
{
    local value=${2//\\/\\\\}
    value=${value//\"/\\\"}
    value=${value//$'\n'/\\n}
    value=${value//$'\r'/\\r}
    printf '%s = "%s"\n' "$1" "$value"
}

bearer_header()
{
    [[ -z $1 ]] || curl_option header "Authorization: Bearer $1"
}

# Sends the request whose curl config comes on stdin: the address and a token
# are in no process's arguments, where anyone could read them.
send_request()
{
    local error
    if ! error=$(curl --silent --show-error --fail --connect-timeout 10 --max-time "$timeout" \
        --output /dev/null --config - 2>&1); then
        hook_fail "${error%%$'\n'*}"
    fi
}
