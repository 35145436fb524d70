#!/usr/bin/env bash
# Share of one core and resident memory of the whole monitor against Motion on
# the same sources: Motion-JPEG files of 640 x 480 and 1280 x 720 at 30 F/s,
# and a USB camera (the V4L2 camera double, preloaded into both programs)
# giving raw YUYV at 640 x 480 and Motion-JPEG at 1280 x 720, 30 F/s.
#
# Varnok monitors at 3 F/s with the preview on, in a window on a virtual X
# server with a window manager. It runs twice on each source a round: with
# the pre-roll ring, the event index and MQTT all off, then all on; each run
# is measured with its window shown, then iconified. Motion detects on every
# frame with the detection settings of its packaged configuration and writes
# nothing; it runs after each Varnok, so that the two alternate on a source.
# varnokd, the monitor without a window, runs after each Motion with the same
# settings as the Varnok before it, and is measured in one phase. Each phase
# follows a warm-up and is read from /proc/PID/stat. One line is printed a
# measurement (with the input format the program logged, where it logged one),
# then a summary per source, and whether varnokd keeps within its bounds
# against Motion (its share of Motion's CPU and resident memory, the medians of
# each of its runs).
#
#   bench/whole_program_vs_motion.sh [VARNOK_BINARY [VARNOKD_BINARY]] [ROUNDS]
# VARNOKD_BINARY is by default varnokd beside VARNOK_BINARY (src/service/varnokd
# of the same build folder).
# Environment, with the defaults:
#   WARM_UP=12 PHASE=40 ROUNDS=2   seconds before a program's first phase, of a phase; rounds
#   CAMERA_DOUBLE=build/tests/doubles/libvarnok_camera_double.so
# To try it in about 9 minutes: WARM_UP=5 PHASE=10 ROUNDS=1 bench/whole_program_vs_motion.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages ffmpeg motion xvfb xauth openbox xdotool x11-utils mosquitto

# The service built beside the window program VARNOK.
service_beside() {
  case $1 in
    */src/app/varnok) echo "${1%/src/app/varnok}/src/service/varnokd" ;;
    *) echo "$(dirname "$1")/varnokd" ;;
  esac
}

varnok=${1:-build-run/src/app/varnok}
# A second argument that is a number is the rounds, as before varnokd was measured.
if [[ ${2:-} =~ ^[0-9]*$ ]]; then
  varnokd=$(service_beside "$varnok")
  rounds=${2:-${ROUNDS:-2}}
else
  varnokd=$2
  rounds=${3:-${ROUNDS:-2}}
fi
phase=${PHASE:-40}
warm_up=${WARM_UP:-12}
camera_double=$(realpath -m "${CAMERA_DOUBLE:-build/tests/doubles/libvarnok_camera_double.so}")
sources=(file:640x480 file:1280x720 usb-yuyv:640x480 usb-mjpeg:1280x720)
# varnokd's bounds against Motion: SOURCE, measure (CPU or RSS), the highest
# share of Motion's median that each of varnokd's medians may reach.
bounds=(
  "file:640x480 CPU 0.15" "file:640x480 RSS 0.8"
  "file:1280x720 CPU 0.15" "file:1280x720 RSS 0.8"
  "usb-yuyv:640x480 CPU 0.15" "usb-yuyv:640x480 RSS 0.8"
)

if [[ ! -x $varnok || ! -x $varnokd || ! -f $camera_double ]]; then
  echo "Needs $varnok, $varnokd and $camera_double: build the targets varnok and varnokd" \
    "in build-run and the target varnok_camera_double in build (tests on)." >&2
  exit 1
fi

work=$(mktemp -d)
results=$work/results
# Every process started here is a job of this shell until it was waited for.
cleanup() {
  local running=()
  mapfile -t running < <(jobs -p)
  if ((${#running[@]} > 0)); then
    kill -TERM "${running[@]}" 2>/dev/null || true
  fi
  wait || true
  rm -rf "$work"
}
trap cleanup EXIT

# Until the command succeeds, for at most 30 s.
await() {
  local tries
  for ((tries = 0; tries < 300; tries++)); do
    if "$@" >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.1
  done
  echo "Gave up waiting for: $*" >&2
  return 1
}

# ---- measuring a process -------------------------------------------------------

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_mib() { awk '/^VmRSS/ {printf "%.0f", $2 / 1024}' "/proc/$1/status"; }

# Stops the whole run when the process, which writes its output to LOG, ended.
running() {
  if [[ ! -d /proc/$1 ]]; then
    echo "A measured program ended early; its last words:" >&2
    tail -n 20 "$2" >&2
    exit 1
  fi
}

# Sets cpu (% of one core over one phase) and rss (MiB at its end) of the
# process, which writes its output to LOG.
measure() {
  local pid=$1 log=$2 before after
  running "$pid" "$log"
  before=$(cpu_ticks "$pid")
  sleep "$phase"
  running "$pid" "$log"
  after=$(cpu_ticks "$pid")
  cpu=$(awk -v t=$((after - before)) -v hz="$ticks" -v s="$phase" 'BEGIN {printf "%.1f", 100 * t / hz / s}')
  rss=$(rss_mib "$pid")
}

# Prints and keeps the measurement: ROUND SOURCE PROGRAM VARIANT [INPUT].
report() {
  printf '%s\t%s\t%s\t%s\t%s\n' "$2" "$3" "$4" "$cpu" "$rss" >>"$results"
  printf 'round %s  %-19s %-7s %-30s CPU %5s %%  RSS %4s MiB  %s\n' "$1" "$2" "$3" "$4" "$cpu" "$rss" "${5:-}"
}

stop() {
  kill -TERM "$1"
  wait "$1" || true
}

# ---- the desktop, the broker and the sources -----------------------------------

start_desktop() {
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  await test -s "$work/display"
  DISPLAY=:$(cat "$work/display")
  export DISPLAY
  openbox >/dev/null 2>&1 &
  await window_manager_runs
}

window_manager_runs() { [[ $(xprop -root _NET_SUPPORTING_WM_CHECK) == *"window id"* ]]; }

port_in_use() { (: </dev/tcp/127.0.0.1/"$1") 2>/dev/null; }

start_broker() {
  mqtt_port=$((20000 + RANDOM % 20000))
  while port_in_use "$mqtt_port"; do
    mqtt_port=$((mqtt_port + 1))
  done
  # As root the broker would change to a user of its own, which may not write here.
  printf 'listener %s 127.0.0.1\nallow_anonymous true\nlog_dest file %s\nuser root\n' \
    "$mqtt_port" "$work/broker.log" >"$work/broker.conf"
  mosquitto -c "$work/broker.conf" >/dev/null 2>&1 &
  await port_in_use "$mqtt_port"
}

make_sources() {
  local size
  for size in 640x480 1280x720; do
    ffmpeg -v error -y -f lavfi -i "testsrc2=size=$size:rate=30" -t $((2 * warm_up + 2 * phase)) \
      -c:v mjpeg -q:v 5 "$work/camera-$size.avi"
  done
  echo "device=/dev/video0" >"$work/camera-double.conf"
}

# Sets source_env to the environment a program reads SOURCE in: the camera
# double preloaded for a USB camera.
source_environment() {
  source_env=()
  if [[ $1 == usb-* ]]; then
    source_env=(LD_PRELOAD="$camera_double" VARNOK_CAMERA_DOUBLE="$work/camera-double.conf")
  fi
}

# ---- Varnok and varnokd --------------------------------------------------------

# Sets monitor_pid to PROGRAM (varnok or varnokd, which monitors from the
# start) monitoring SOURCE with its FEATURES on or off, and monitor_home to
# the folder of its settings, state and output.
start_monitor() {
  local program=$1 source=$2 features=$3 size=${2#*:}
  monitor_home=$work/$program-$((++monitor_runs))
  local binary=$varnok options=(--monitor) state=$monitor_home/state
  if [[ $program == varnokd ]]; then
    binary=$varnokd
    options=()
  fi
  mkdir -p "$monitor_home/config/varnok"
  if [[ $source == usb-* ]]; then
    # A camera opens at the remembered size: a new settings file holds only that.
    printf '[camera]\nwidth=%s\nheight=%s\n' "${size%x*}" "${size#*x}" >"$monitor_home/config/varnok/varnok.conf"
    options+=(--camera /dev/video0)
  else
    options+=(--fresh --camera "$work/camera-$size.avi")
  fi
  if [[ $features == on ]]; then
    options+=(--pre-roll 5 --mqtt "mqtt://127.0.0.1:$mqtt_port" --mqtt-name bench)
  else
    # The event index is kept whenever the state folder can be written; a path
    # under a regular file cannot be, even by root, whom chmod would not stop.
    # The activity log, kept there too, is then off as well.
    touch "$monitor_home/not-a-folder"
    state=$monitor_home/not-a-folder/state
  fi
  source_environment "$source"
  env "${source_env[@]}" XDG_CONFIG_HOME="$monitor_home/config" XDG_STATE_HOME="$state" \
    "$binary" "${options[@]}" >"$monitor_home/output" 2>&1 &
  monitor_pid=$!
}

# The camera format the monitor logged, where it keeps a log (varnokd's
# output is its log).
monitor_input() {
  cat "$monitor_home"/output "$monitor_home"/state/varnok/activity-*.log 2>/dev/null |
    grep -o -m 1 '攝影機格式.*' || true
}

window_is() { [[ $(xprop -id "$1" WM_STATE) == *"window state: $2"* ]]; }

run_varnok() {
  local round=$1 source=$2 features=$3 window
  start_monitor varnok "$source" "$features"
  sleep "$warm_up"
  window=$(timeout 30 xdotool search --sync --all --onlyvisible --pid "$monitor_pid" --classname . | head -n 1) || {
    echo "Varnok on $source showed no window" >&2
    exit 1
  }
  await window_is "$window" Normal
  measure "$monitor_pid" "$monitor_home/output"
  report "$round" "$source" Varnok "shown, features $features" "$(monitor_input)"
  xdotool windowminimize "$window"
  await window_is "$window" Iconic
  measure "$monitor_pid" "$monitor_home/output"
  report "$round" "$source" Varnok "iconified, features $features"
  stop "$monitor_pid"
}

run_varnokd() {
  local round=$1 source=$2 features=$3
  start_monitor varnokd "$source" "$features"
  sleep "$warm_up"
  measure "$monitor_pid" "$monitor_home/output"
  report "$round" "$source" varnokd "features $features" "$(monitor_input)"
  stop "$monitor_pid"
}

# ---- Motion ------------------------------------------------------------------

# Where Motion reads SOURCE; its palette 8 is Motion-JPEG, 15 YUYV.
motion_input() {
  case $1 in
    file:*) echo "netcam_url file://$work/camera-${1#*:}.avi" ;;
    usb-yuyv:*) printf 'video_device /dev/video0\nvideo_params palette=15\n' ;;
    usb-mjpeg:*) printf 'video_device /dev/video0\nvideo_params palette=8\n' ;;
  esac
}

run_motion() {
  local round=$1 source=$2 size=${2#*:}
  mkdir -p "$work/motion"
  {
    motion_input "$source"
    cat <<CONF
daemon off
log_level 6
width ${size%x*}
height ${size#*x}
framerate 30
threshold 1500
despeckle_filter EedDl
picture_output off
movie_output off
webcontrol_port 0
stream_port 0
target_dir $work/motion
CONF
  } >"$work/motion.conf"
  source_environment "$source"
  env "${source_env[@]}" motion -n -c "$work/motion.conf" >"$work/motion.log" 2>&1 &
  local pid=$!
  sleep "$warm_up"
  measure "$pid" "$work/motion.log"
  report "$round" "$source" Motion detecting "$(grep -o -m 1 'Using palette.*' "$work/motion.log" || true)"
  stop "$pid"
}

# ---- summary -----------------------------------------------------------------

# Per source: the median and worst over the rounds of each program and
# variant, Varnok's shown before its iconified, then varnokd's, and the
# medians over Motion's; then each of varnokd's bounds, met or not.
summarize() {
  awk -F '\t' -v bounds="$(IFS=';' && echo "${bounds[*]}")" '
    function sort(list, n, i, j, v) {
      n = split(list, values, " ")
      for (i = 2; i <= n; i++)
        for (j = i; j > 1 && values[j - 1] + 0 > values[j] + 0; j--) {
          v = values[j]; values[j] = values[j - 1]; values[j - 1] = v
        }
      return n
    }
    function median(list, n) {
      n = sort(list)
      return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
    }
    function worst(list) { return values[sort(list)] }
    function rank(row) { return row ~ /^Motion/ ? 4 : row ~ /^varnokd/ ? 3 : row ~ /shown/ ? 1 : 2 }
    # A line for the bound that varnokd on SOURCE keeps its MEASURE (CPU or
    # RSS) within LIMIT times that of Motion, with the median of each variant.
    function judge(source, measure, limit, figures, unit, motion, i, row, key, value, share, met, told) {
      figures = measure == "CPU" ? "cpu" : "rss"
      unit = measure == "CPU" ? "%.1f %%" : "%.0f MiB"
      motion = source SUBSEP "Motion detecting"
      met = 1
      told = ""
      for (i = 1; i <= row_count[source]; i++) {
        row = rows[source, i]
        if (row !~ /^varnokd/)
          continue
        key = source SUBSEP row
        value = median(figures == "cpu" ? cpu[key] : rss[key])
        share = value / median(figures == "cpu" ? cpu[motion] : rss[motion])
        met = met && share <= limit
        told = told sprintf("%s%s " unit " = %.3f x", told == "" ? "" : ", ", substr(row, 9), value, share)
      }
      if (told == "" || !(motion in cpu)) {
        printf "varnokd on %s, %s at most %s x Motion: not measured\n", source, measure, limit
        return
      }
      printf "varnokd on %s, %s at most %s x Motion: %s (%s; Motion " unit ")\n", source, measure, limit,
        met ? "met" : "not met", told, median(figures == "cpu" ? cpu[motion] : rss[motion])
    }
    {
      key = $1 SUBSEP $2 " " $3
      if (!($1 in row_count))
        sources[++source_count] = $1
      if (!(key in cpu))
        rows[$1, ++row_count[$1]] = $2 " " $3
      cpu[key] = cpu[key] " " $4
      rss[key] = rss[key] " " $5
    }
    END {
      for (s = 1; s <= source_count; s++) {
        source = sources[s]
        motion = source SUBSEP "Motion detecting"
        printf "\n%s, median (worst) over the rounds\n%-38s %-17s %-13s %-12s %s\n", source, "",
          "CPU % of a core", "RSS MiB", "CPU / Motion", "RSS / Motion"
        for (r = 1; r <= 4; r++)
          for (i = 1; i <= row_count[source]; i++) {
            if (rank(rows[source, i]) != r)
              continue
            key = source SUBSEP rows[source, i]
            printf "  %-36s %5.1f (%5.1f)     %4.0f (%4.0f)%15.2f %12.2f\n", rows[source, i],
              median(cpu[key]), worst(cpu[key]), median(rss[key]), worst(rss[key]),
              median(cpu[key]) / median(cpu[motion]), median(rss[key]) / median(rss[motion])
          }
      }
      printf "\nvarnokd against Motion, the median of each of its variants\n"
      count = split(bounds, bound, ";")
      for (b = 1; b <= count; b++) {
        split(bound[b], part, " ")
        judge(part[1], part[2], part[3])
      }
    }' "$results"
}

# ---- the run -----------------------------------------------------------------

start_desktop
start_broker
make_sources
echo "Warm-up $warm_up s, phases of $phase s, $rounds rounds; CPU is % of one core, RSS resident MiB."
monitor_runs=0
for round in $(seq "$rounds"); do
  for source in "${sources[@]}"; do
    for features in off on; do
      run_varnok "$round" "$source" "$features"
      run_motion "$round" "$source"
      run_varnokd "$round" "$source" "$features"
    done
  done
done
summarize
