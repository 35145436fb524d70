#!/usr/bin/env bash
# Share of one core and resident memory of the whole monitor against Motion
# on the same video file, 640 x 480 and 1280 x 720 Motion-JPEG at 30 F/s.
# Varnok monitors at 3 F/s with the preview on, in a window on a virtual X
# server; Motion detects on every frame and writes nothing. Each program runs
# in phases of 40 s after a warm-up, interleaved, read from /proc/PID/stat.
#   bench/whole_program_vs_motion.sh [VARNOK_BINARY] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages ffmpeg motion xvfb xauth

varnok=${1:-build-run/src/app/varnok}
rounds=${2:-2}
phase=40
warm_up=12
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_mib() { awk '/^VmRSS/ {printf "%.0f", $2 / 1024}' "/proc/$1/status"; }

# Prints "CPU% RSS-MiB" of the process over one phase.
measure() {
  local pid=$1
  sleep "$warm_up"
  local before
  before=$(cpu_ticks "$pid")
  sleep "$phase"
  local after
  after=$(cpu_ticks "$pid")
  echo "$(awk -v t=$((after - before)) -v hz="$ticks" -v s="$phase" 'BEGIN {printf "%.1f", 100 * t / hz / s}') $(rss_mib "$pid")"
}

Xvfb :97 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
sleep 1

run_varnok() {
  local file=$1
  mkdir -p "$work/home"
  DISPLAY=:97 XDG_CONFIG_HOME="$work/home/config" XDG_STATE_HOME="$work/home/state" \
    "$varnok" --fresh --monitor --camera "$file" >/dev/null 2>&1 &
  local pid=$!
  measure "$pid"
  kill -TERM "$pid"
  wait "$pid" || true
}

run_motion() {
  local file=$1 width=$2 height=$3
  cat >"$work/motion.conf" <<CONF
daemon off
log_level 1
netcam_url file://$file
width $width
height $height
framerate 30
picture_output off
movie_output off
webcontrol_port 0
stream_port 0
target_dir $work/motion
CONF
  motion -n -c "$work/motion.conf" >/dev/null 2>&1 &
  local pid=$!
  measure "$pid"
  kill -TERM "$pid"
  wait "$pid" || true
}

for size in 640x480 1280x720; do
  width=${size%x*}
  height=${size#*x}
  file="$work/camera-$size.avi"
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=$size:rate=30" -t $((2 * (warm_up + phase))) \
    -c:v mjpeg -q:v 5 "$file"
  for round in $(seq "$rounds"); do
    echo "$size round $round varnok (CPU % RSS MiB): $(run_varnok "$file")"
    echo "$size round $round motion (CPU % RSS MiB): $(run_motion "$file" "$width" "$height")"
  done
done
