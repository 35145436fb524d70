#!/usr/bin/env bash
# False alarms of light changes beside Motion's, on footage made from a real
# static camera's video (OpenCV's vtest.avi, people crossing a plaza, 768 x 576
# at 10 F/s): quiet parts are the plaza without people (a background plate of
# the same scene) with sensor noise under lights switched on and off, a lamp at
# one side, slow ramps, exposure steps and lit windows; walking parts are the
# real frames with people under the same light. varnok-detect samples it at
# 3 F/s with each of its false alarm options; Motion detects on every frame
# with its packaged settings, then also with its light switch and minimum
# motion frames. Prints false events an hour of quiet footage and the share of
# walking periods detected. Takes about 20 minutes: Motion reads a file in
# real time.
#   bench/false_alarms_vs_motion.sh [VARNOK_DETECT] [WORK_DIR]
# A given WORK_DIR is kept, and footage made there before is used again.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages ffmpeg motion

detect=$(realpath "${1:-build/tools/varnok-detect}")
bench=$PWD/bench
if (($# >= 2)); then
  work=$(realpath -m "$2")
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
cache=${XDG_CACHE_HOME:-$HOME/.cache}/varnok-bench

rate=10          # the real video's frames a second
gap=2            # seconds between changes within one event, for both programs
grace=3          # an event this soon after people left belongs to their walk

# The footage, piece after piece. PART: quiet, walk (starts a walking period),
# walk+ (goes on with the one before), lead (varnok-detect's warm-up) and mark
# (people, to find Motion's clock by; not in its first seconds, when Motion
# detects nothing).
# LIGHT: the light change the piece is under: it comes as the piece starts or
# during it, or it came during the walk before and stays. SOURCE: the
# background plate, or the real video from that second. GAIN: the light's
# level at the piece's start and end (a step is a piece starting at another
# level than the one before ended at). LAMP: a lamp lights the left side.
# WINDOWS: the building's windows are lit 6 s in every 12. NOISE: the sensor
# noise's strength, which grows with the camera's gain.
pieces_table() {
  cat <<'TABLE'
# part  light    seconds source gain_from gain_to lamp windows noise
lead    steady   12      plate   1.00  1.00  0  0  6
mark    steady   3       52      1.00  1.00  0  0  6
quiet   steady   14      plate   1.00  1.00  0  0  6
walk    steady   12      0       1.00  1.00  0  0  6
quiet   steady   12      plate   1.00  1.00  0  0  6
quiet   switch   25      plate   1.35  1.35  0  0  6
quiet   switch   25      plate   1.00  1.00  0  0  6
walk    steady   12      13      1.00  1.00  0  0  6
quiet   steady   5       plate   1.00  1.00  0  0  6
quiet   exposure 20      plate   1.25  1.25  0  0  10
quiet   exposure 25      plate   1.00  1.00  0  0  6
walk    switch   6       26      1.00  1.00  0  0  6
walk+   switch   6       32      1.35  1.35  0  0  6
quiet   switch   12      plate   1.35  1.35  0  0  6
quiet   switch   25      plate   1.00  1.00  0  0  6
quiet   lamp     25      plate   1.00  1.00  1  0  6
quiet   lamp     25      plate   1.00  1.00  0  0  6
walk    lamp     6       39      1.00  1.00  0  0  6
walk+   lamp     6       45      1.00  1.00  1  0  6
quiet   lamp     12      plate   1.00  1.00  1  0  6
quiet   lamp     25      plate   1.00  1.00  0  0  6
quiet   ramp     40      plate   1.00  1.30  0  0  6
walk    ramp     12      52      1.30  1.21  0  0  6
quiet   ramp     28      plate   1.21  1.00  0  0  6
quiet   ramp     40      plate   1.00  0.70  0  0  6
walk    ramp     12      60      0.70  0.79  0  0  6
quiet   ramp     28      plate   0.79  1.00  0  0  6
walk    exposure 6       66      1.00  1.00  0  0  6
walk+   exposure 6       72      1.25  1.25  0  0  10
quiet   exposure 12      plate   1.25  1.25  0  0  10
quiet   exposure 25      plate   1.00  1.00  0  0  6
quiet   windows  45      plate   1.00  1.00  0  1  6
walk    steady   12      6       1.00  1.00  0  0  6
quiet   steady   5       plate   1.00  1.00  0  0  6
quiet   windows  25      plate   1.00  1.00  0  1  6
walk    switch   6       19      1.00  1.00  0  0  6
walk+   switch   6       25      0.75  0.75  0  0  6
quiet   switch   12      plate   0.75  0.75  0  0  6
quiet   switch   25      plate   1.00  1.00  0  0  6
walk    exposure 6       33      1.00  1.00  0  0  6
walk+   exposure 6       39      0.80  0.80  0  0  6
quiet   exposure 5       plate   0.80  0.80  0  0  6
quiet   exposure 20      plate   1.00  1.00  0  0  6
walk    lamp     6       46      1.00  1.00  0  0  6
walk+   lamp     6       52      1.00  1.00  1  0  6
quiet   lamp     12      plate   1.00  1.00  1  0  6
quiet   lamp     20      plate   1.00  1.00  0  0  6
quiet   steady   20      plate   1.00  1.00  0  0  6
mark    steady   3       52      1.00  1.00  0  0  6
quiet   steady   6       plate   1.00  1.00  0  0  6
TABLE
}

# The building's row of windows, where lights inside go on and off: the zone
# the mask ignores (x y width height).
windows_zone="326 62 248 48"

# "START END PART LIGHT WALK" for each piece, WALK numbering the walking periods.
periods() {
  pieces_table | awk '!/^#/ {
    if ($1 == "walk") walk++
    printf "%.1f %.1f %s %s %d\n", t, t + $3, ($1 == "walk+" ? "walk" : $1), $2, ($1 ~ /^walk/ ? walk : 0)
    t += $3
  }'
}

vtest_file() {
  local file=$cache/vtest.avi
  if [[ ! -s $file ]]; then
    mkdir -p "$cache/deb"
    if ! (cd "$cache/deb" && apt-get download opencv-doc >/dev/null); then
      local sudo=()
      ((EUID == 0)) || sudo=(sudo)
      "${sudo[@]}" apt-get update -qq
      (cd "$cache/deb" && apt-get download opencv-doc >/dev/null)
    fi
    dpkg-deb --fsys-tarfile "$cache"/deb/opencv-doc_*.deb |
      tar -xO ./usr/share/doc/opencv-doc/examples/data/vtest.avi >"$file.part"
    mv "$file.part" "$file"
    rm -rf "$cache/deb"
  fi
  echo "$file"
}

# The plaza without people: each pixel's median over 91 frames 0.8 s apart.
make_plate() {
  ffmpeg -nostdin -v error -y -i "$1" -vf "select='not(mod(n\,8))',setpts=N/TB,tmedian=radius=45,select='eq(n\,4)'" \
    -fps_mode passthrough -frames:v 1 -update 1 "$2"
}

# The lamp's light, as a share of the light already there: 40 % at the left
# edge, none from 60 % of the width on.
make_lamp() {
  ffmpeg -nostdin -v error -y -f lavfi -i "color=black:s=768x576:r=$rate" \
    -vf "format=gray,geq=lum='255*0.4*max(0\,1-X/(0.6*W))',format=gbrp" -frames:v 1 -f rawvideo "$1"
}

# The mean level of a picture or of a stretch of the video.
mean_level() {
  ffmpeg -nostdin -v error "$@" -vf "signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-" -f null - |
    awk -F= '/YAVG/ {s += $2; n++} END {printf "%.3f", s / n}'
}

# The light's level for each frame of a piece, as commands for the filter that
# scales it: a straight ramp from GAIN_FROM to GAIN_TO, and a wobble of 1 %
# that goes on across pieces. LEVEL brings the real video's stretch to the
# plate's mean level first: its camera drifts by a few levels, which would
# come as a light step with the people at each cut.
light_commands() {
  local start=$1 seconds=$2 from=$3 to=$4 level=$5
  awk -v start="$start" -v seconds="$seconds" -v from="$from" -v to="$to" -v level="$level" -v rate="$rate" 'BEGIN {
    for (n = 0; n < seconds * rate; n++) {
      t = n / rate
      g = level * (from + (to - from) * t / seconds) * (1 + 0.01 * sin(2 * 3.14159265 * (start + t) / 5.3))
      printf "%.2f colorchannelmixer@light rr %.4f, colorchannelmixer@light gg %.4f, colorchannelmixer@light bb %.4f;\n", t, g, g, g
    }
  }'
}

render_piece() {
  local out=$1 start=$2 seconds=$3 source=$4 from=$5 to=$6 lamp=$7 windows=$8 noise=$9
  local frames
  frames=$(awk -v s="$seconds" -v r="$rate" 'BEGIN {printf "%d", s * r + 0.5}')
  local input=(-loop 1 -framerate "$rate" -i "$work/plate.png") level=1
  if [[ $source != plate ]]; then
    input=(-ss "$source" -i "$vtest")
    level=$(awk -v p="$plate_level" -v v="$(mean_level "${input[@]}" -t "$seconds")" 'BEGIN {printf "%.4f", p / v}')
  fi
  light_commands "$start" "$seconds" "$from" "$to" "$level" >"$out.cmd"
  local graph="[0]format=gbrp,sendcmd=f='$out.cmd',colorchannelmixer@light"
  if ((lamp)); then
    graph+=",split[a][b];[1]loop=loop=-1:size=1[k];[a][k]blend=all_mode=multiply[m];[b][m]blend=all_mode=addition"
  fi
  if ((windows)); then
    local x y w h
    read -r x y w h <<<"$windows_zone"
    graph+=",split[c][d];[d]crop=$w:$h:$x:$y,lutrgb=r='val*1.5+45':g='val*1.5+40':b='val*1.4+25'[lit]"
    graph+=";[c][lit]overlay=$x:$y:enable='lt(mod(t+$start\,12)\,6)'"
  fi
  graph+=",noise=alls=$noise:allf=t,format=yuvj420p"
  ffmpeg -nostdin -v error -y "${input[@]}" -f rawvideo -pix_fmt gbrp -s 768x576 -framerate "$rate" -i "$work/lamp.rgb" \
    -filter_complex "$graph" -frames:v "$frames" -r "$rate" -c:v mjpeg -q:v 3 "$out"
  rm "$out.cmd"
}

make_footage() {
  local footage=$work/footage.avi
  [[ -s $footage ]] && return 0
  vtest=$(vtest_file)
  make_plate "$vtest" "$work/plate.png"
  plate_level=$(mean_level -i "$work/plate.png")
  make_lamp "$work/lamp.rgb"
  mkdir -p "$work/pieces"
  : >"$work/pieces/list"
  local n=0 start=0 part light seconds source from to lamp windows noise
  while read -r part light seconds source from to lamp windows noise; do
    [[ $part == \#* ]] && continue
    local piece=$work/pieces/$(printf '%03d' "$n").avi
    render_piece "$piece" "$start" "$seconds" "$source" "$from" "$to" "$lamp" "$windows" "$noise"
    echo "file '$piece'" >>"$work/pieces/list"
    start=$(awk -v a="$start" -v b="$seconds" 'BEGIN {print a + b}')
    n=$((n + 1))
  done < <(pieces_table)
  ffmpeg -nostdin -v error -y -f concat -safe 0 -i "$work/pieces/list" -c copy "$footage.part.avi"
  mv "$footage.part.avi" "$footage"
  rm -rf "$work/pieces"
}

# White where varnok-detect ignores: the building's windows.
make_mask() {
  local x y w h
  read -r x y w h <<<"$windows_zone"
  ffmpeg -nostdin -v error -y -f lavfi -i "color=black:s=768x576" \
    -vf "drawbox=x=$((x - 4)):y=$((y - 4)):w=$((w + 8)):h=$((h + 8)):color=white:t=fill,format=gray" \
    -frames:v 1 -update 1 "$work/mask.png"
}

# Sample the footage with the options at a threshold step; writes "E/D SECONDS" lines.
run_varnok() {
  local name=$1 step=$2
  shift 2
  "$detect" --video "$work/footage.avi" --fps 3 --step "$step" "$@" >"$work/varnok-$name.samples"
  awk -v gap="$gap" -f "$bench/false_alarms_varnok_events.awk" "$work/varnok-$name.samples" >"$work/varnok-$name.events"
}

varnok_has() {
  local help
  help=$("$detect" --help)
  [[ $help == *"$1"* ]]
}

# Motion on the footage until it has read it once; its hooks write the wall
# clock of each event's start and of each changed frame. MARKS: the footage
# seconds of the first and the last mark.
run_motion() {
  local name=$1 extra=$2 length=$3 marks=$4
  local dir=$work/motion-$name
  mkdir -p "$dir"
  cat >"$dir/hook" <<'HOOK'
#!/bin/sh
echo "$(date +%s.%N) $2 $3" >>"$1"
HOOK
  chmod +x "$dir/hook"
  : >"$dir/hook.log"
  # Motion reads a file at its capture rate (one more than its frame rate
  # unless told) and detects at its frame rate: both the footage's, so that it
  # looks at every frame once, in real time.
  cat >"$dir/motion.conf" <<CONF
daemon off
log_level 4
log_file $dir/motion.log
netcam_url file://$work/footage.avi
netcam_params capture_rate=$rate
width 768
height 576
framerate $rate
threshold 1500
despeckle_filter EedDl
event_gap $gap
picture_output off
movie_output off
webcontrol_port 0
stream_port 0
target_dir $dir
on_event_start $dir/hook $dir/hook.log start %v
on_motion_detected $dir/hook $dir/hook.log motion %v
$extra
CONF
  # Ahead of other work on the machine where allowed: it must keep up with
  # the footage's clock.
  local ahead=()
  nice -n -10 true 2>/dev/null && ahead=(nice -n -10)
  "${ahead[@]}" motion -n -c "$dir/motion.conf" >/dev/null 2>&1 &
  local pid=$!
  local first last
  read -r first last <<<"$marks"
  # Past the end of the footage as told by the first mark's event, with room
  # for a slow reader; Motion would start the file over.
  local limit=$((SECONDS + ${length%.*} + 60))
  while ((SECONDS < limit)) && ! awk -v rest="$(awk -v l="$length" -v f="$first" 'BEGIN {print 1.05 * (l - f) + 3}')" \
      '$2 == "start" && !f {f = $1} END {exit !(f && $1 - f > rest)}' "$dir/hook.log"; do
    sleep 2
  done
  kill -TERM "$pid"
  wait "$pid" || true
  awk -v first="$first" -v last="$last" -f "$bench/false_alarms_motion_events.awk" "$dir/hook.log" \
    >"$work/motion-$name.events" 2>"$work/motion-$name.mapping" || true
}

# The people crossing this plaza are small and far: at the window's default
# step 4 most of them measure under the thresholds even with every option
# off, so the options are compared at step 3, where every walk is seen.
varnok_sets() {
  cat <<SETS
all-off|3|
mask|3|--mask $work/mask.png
light-guard|3|--light-guard
min-changes-2|3|--min-changes 2
guard+min-2|3|--light-guard --min-changes 2
all-together|3|--light-guard --min-changes 2 --mask $work/mask.png
all-off-step-4|4|
guard+min-2-step-4|4|--light-guard --min-changes 2
SETS
}

run_varnok_sets() {
  local name step flags options option missing
  while IFS='|' read -r name step flags; do
    read -r -a options <<<"$flags"
    missing=0
    for option in "${options[@]}"; do
      [[ $option == --* ]] && ! varnok_has "$option" && missing=1
    done
    if ((missing)); then
      echo "not run: $detect has no $flags" >"$work/varnok-$name.missing"
    else
      run_varnok "$name" "$step" "${options[@]}"
    fi
  done < <(varnok_sets)
}

score() {
  awk -v name="$1" -v counted_from="$counted_from" -v grace="$grace" -f "$bench/false_alarms_score.awk" \
    "$work/periods" "$2"
}

print_table() {
  local length=$1
  local quiet_minutes walks
  quiet_minutes=$(awk -v w="$counted_from" '$3 == "quiet" && $2 > w {s += $2 - ($1 > w ? $1 : w)}
    END {printf "%.1f", s / 60}' "$work/periods")
  walks=$(awk '$5 > 0 {print $5}' "$work/periods" | sort -u | wc -l)
  echo "Footage: $(awk -v l="$length" 'BEGIN {printf "%.1f", l / 60}') min made from vtest.avi, $quiet_minutes min" \
    "quiet counted (from ${counted_from} s on), $walks walking periods. An event: changes at most $gap s apart" \
    "(varnok-detect's samples at 3 F/s; Motion's event_gap $gap, every frame at $rate F/s)."
  echo "False events in quiet parts by the light change they started under; walking periods with a change inside."
  printf "%-44s %7s %5s %8s %8s %8s %8s %8s %8s %8s\n" "option set" "false/h" "false" steady switch lamp ramp \
    exposure windows "walking"
  local name step flags
  while IFS='|' read -r name step flags; do
    if [[ -f $work/varnok-$name.missing ]]; then
      printf "%-44s %s\n" "varnok $name" "$(cat "$work/varnok-$name.missing")"
    else
      score "varnok $name" "$work/varnok-$name.events"
    fi
  done < <(varnok_sets)
  local label
  for name in packaged light; do
    label="motion packaged"
    [[ $name == light ]] && label="motion packaged + lightswitch 50, min frames 5"
    if [[ -s $work/motion-$name.events ]]; then
      score "$label" "$work/motion-$name.events"
    else
      printf "%-44s %s\n" "$label" "no events mapped"
    fi
    echo "  ($(cat "$work/motion-$name.mapping"))"
  done
  if [[ -f $work/varnok-guard+min-2.events ]]; then
    score "goal" "$work/varnok-guard+min-2.events" | awk '{
      printf "Goal, light guard + min 2 at step 3: at most 1 false event an hour and at least 95 %% of walking" \
        " periods detected: %s (%.1f an hour, %d %%)\n", ($2 <= 1 && $(NF - 1) >= 95 ? "met" : "NOT met"), $2, $(NF - 1)
    }'
  else
    echo "Goal, light guard + min 2: not measured ($(cat "$work/varnok-guard+min-2.missing"))"
  fi
}

# Motion's documentation gives no number for lightswitch_percent, only that it
# is for "sudden massive" changes: half the picture. It recommends
# minimum_motion_frames from 1 to 5 against false detections on light changes:
# 5, half a second here, about the time of two samples of varnok-detect.
motion_light="lightswitch_percent 50
minimum_motion_frames 5"

# All in one function, so that bash has read the whole script before it runs.
main() {
  make_footage
  make_mask
  periods >"$work/periods"
  local length marks
  length=$(awk 'END {print $2}' "$work/periods")
  marks=$(awk '$3 == "mark" {m[++n] = $1} END {print m[1], m[n]}' "$work/periods")
  counted_from=$(awk -v grace="$grace" '$3 == "mark" {print $2 + grace; exit}' "$work/periods")
  # varnok-detect first: Motion must not fall behind the footage's clock.
  run_varnok_sets
  run_motion packaged "" "$length" "$marks" &
  local motion_packaged=$!
  run_motion light "$motion_light" "$length" "$marks" &
  local motion_light_pid=$!
  wait "$motion_packaged" "$motion_light_pid"
  print_table "$length"
}

main
exit
