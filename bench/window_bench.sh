#!/usr/bin/env bash
# The whole program against a bare Qt window (bench/bare_window.cpp), side by
# side on a private Xvfb display, started alternately:
#
#   bench/window_bench.sh [-n RUNS] [-s SECONDS] [-d DISPLAY] BUILD_DIR
#
# BUILD_DIR is a Release build with the program and the bench helpers
# (app/vexlor, bench/vexlor_bare_window, bench/vexlor_window_watch). Each run
# starts each program once per state and measures the time to the mapped
# window and to its first frame, the peak resident memory, and the share of
# one core the program (and the X server) use over SECONDS seconds. The
# states, set up the way a player does it:
#   empty    the first start, nothing typed;
#   static   a name with colour, bold and opacity tags typed into the name box;
#   focused  the same, but the window keeps the focus (its caret blinks);
#   rested   the same, measured from 11 s after the last key, when the name
#            box's caret has stopped blinking;
#   flashing a flashing name typed, with the background flash on (from the
#            settings file the program reads at start).
# In the static and flashing states another window (a bare one, standing for
# the game) takes the focus after the typing, as when the program sits beside
# a game.
# In the flashing state a third program is measured too: the bare window
# repainting a strip of the preview's size 20 times a second ("strip"), the
# least any flashing preview costs on the machine.
# A last pass per state counts the repaints of the preview strip with Qt's
# own painting log. Every program starts in its own temporary folder with a
# portable settings file, so nothing of the user's is read or written.
# Needs Xvfb and xdotool. Not part of the test run: it takes a few minutes.
set -euo pipefail

runs=7
seconds=10
display=:99
while getopts "n:s:d:" option; do
  case $option in
    n) runs=$OPTARG ;;
    s) seconds=$OPTARG ;;
    d) display=$OPTARG ;;
    *) sed -n '2,20p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build=${1:?usage: $0 [-n RUNS] [-s SECONDS] [-d DISPLAY] BUILD_DIR}
program=$build/app/vexlor
bare=$build/bench/vexlor_bare_window
watch=$build/bench/vexlor_window_watch
for file in "$program" "$bare" "$watch"; do
  [[ -x $file ]] || { echo "missing $file: build the Release tree first" >&2; exit 1; }
done
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "needs Xvfb and xdotool" >&2; exit 1; }

work=$(mktemp -d)
xvfb=
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A black root window: the watcher sees the first frame where it is gone.
Xvfb "$display" -screen 0 1280x1024x24 -br -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display QT_QPA_PLATFORM=xcb HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

static_name='^cff8000^bSerious ^r^c00ff00Sam ^a80the ^iBold'
flashing_name='^f9^cffff00Flash^f3^c00ffff ing ^f0^cff00ffslow'

# Nanoseconds a process (all its threads) has run.
cpu_ns() {
  local sum=0 task
  for task in /proc/"$1"/task/*/schedstat; do
    read -r run _ <"$task" 2>/dev/null || continue
    sum=$((sum + run))
  done
  echo "$sum"
}

# Puts a fresh copy of program $1 in its own folder with the settings of
# state $2; prints the copy's path.
prepare() {
  local dir=$work/run-$RANDOM$RANDOM
  mkdir -p "$dir"
  cp "$1" "$dir/"
  if [[ $2 == flashing ]]; then
    printf '[Editor]\r\nFlashBack=6\r\nFade1=20480\r\nFade2=16744576\r\n' >"$dir/Vexlor.ini"
  fi
  echo "$dir/$(basename "$1")"
}

# Sets up state $2 in window $1 the way a player does: a click into the name
# box, the keys (the bare window gets the same clicks and keys), then another
# window in front. Prints the process id of that window, if any.
act() {
  local window=$1 state=$2 text out pid
  case $state in
    empty) return ;;
    flashing) text=$flashing_name ;;
    *) text=$static_name ;;
  esac
  xdotool mousemove --window "$window" 200 337 click 1
  xdotool type --delay 8 "$text"
  xdotool mousemove 1200 1000
  [[ $state == focused || $state == rested ]] && return
  out=$("$watch" "$bare")
  read -r pid window _ _ <<<"$out"
  xdotool windowfocus --sync "$window"
  echo "$pid"
}

stop() {
  local pid
  for pid in "$@"; do
    kill "$pid"
    while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
  done
}

# One start of program $1 ("vexlor", "bare" or "strip") in state $2: prints
# "map_ms frame_ms rss_kib cpu_pct xserver_pct".
measure() {
  local kind=$1 state=$2 copy out pid window map frame args=()
  copy=$(prepare "$([[ $kind == vexlor ]] && echo "$program" || echo "$bare")" "$state")
  [[ $kind == strip ]] && args=(--strip)
  out=$("$watch" "$copy" "${args[@]}")
  read -r pid window map frame <<<"$out"
  sleep 1
  local game
  game=$(act "$window" "$state")
  sleep 2  # the last keys shown, the window settled
  [[ $state == rested ]] && sleep 9  # the caret rests 10 s after the last key
  local c0 x0 c1 x1
  c0=$(cpu_ns "$pid"); x0=$(cpu_ns "$xvfb")
  sleep "$seconds"
  c1=$(cpu_ns "$pid"); x1=$(cpu_ns "$xvfb")
  local rss
  rss=$(awk '/^VmHWM/ {print $2}' /proc/"$pid"/status)
  stop "$pid" $game
  awk -v m="$map" -v f="$frame" -v r="$rss" -v c=$((c1 - c0)) -v x=$((x1 - x0)) -v s="$seconds" \
    'BEGIN { printf "%s %s %s %.4f %.4f\n", m, f, r, c / (s * 1e7), x / (s * 1e7) }'
}

# Repaints per second of the preview strip over SECONDS seconds, counted in
# Qt's painting log (a separate start: the log costs time of its own).
repaints() {
  local state=$1 copy out pid window log=$work/paint-$1.log
  copy=$(prepare "$program" "$state")
  out=$(QT_LOGGING_RULES="qt.widgets.painting=true" "$watch" "$copy" 2>"$log")
  read -r pid window _ _ <<<"$out"
  sleep 1
  local game
  game=$(act "$window" "$state")
  sleep 2
  local before after
  # One "Marking ... dirty" line per repaint the strip asks for.
  local pattern='Marking .*name="PanelView"\) dirty'
  before=$(grep -cE "$pattern" "$log" || true)
  sleep "$seconds"
  after=$(grep -cE "$pattern" "$log" || true)
  stop "$pid" $game
  awk -v n=$((after - before)) -v s="$seconds" 'BEGIN { printf "%.2f\n", n / s }'
}

results=$work/results
: >"$results"
states=(empty static focused rested flashing)
for run in $(seq "$runs"); do
  for state in "${states[@]}"; do
    # Alternate which of the two starts first.
    if ((run % 2)); then order=(vexlor bare); else order=(bare vexlor); fi
    [[ $state == flashing ]] && order+=(strip)
    for kind in "${order[@]}"; do
      echo "$kind $state $(measure "$kind" "$state")" >>"$results"
      echo "run $run/$runs: $(tail -n 1 "$results")" >&2
    done
  done
done

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column() { awk -v k="$1" -v s="$2" -v c="$3" '$1 == k && (s == "*" || $2 == s) { print $c }' "$results" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

echo
echo "Medians of $runs runs per state ($seconds s of CPU per run), program against a bare Qt window:"
# The bare window's starts (those with the strip are left out).
vm=$(column vexlor '*' 3); bm=$(column bare '*' 3)
vf=$(column vexlor '*' 4); bf=$(column bare '*' 4)
vr=$(column vexlor '*' 5); br=$(column bare '*' 5)
printf '  time to mapped window    %8.1f ms  %8.1f ms  ratio %s\n' "$vm" "$bm" "$(ratio "$vm" "$bm")"
printf '  time to first frame      %8.1f ms  %8.1f ms  ratio %s\n' "$vf" "$bf" "$(ratio "$vf" "$bf")"
printf '  peak RSS                 %8.0f KiB %8.0f KiB ratio %s\n' "$vr" "$br" "$(ratio "$vr" "$br")"
for state in "${states[@]}"; do
  vc=$(column vexlor "$state" 6); bc=$(column bare "$state" 6)
  vx=$(column vexlor "$state" 7); bx=$(column bare "$state" 7)
  printf '  CPU %-9s program %6.3f%% bare %6.3f%% (difference %6.3f%% of a core); X server %6.3f%% / %6.3f%%\n' \
    "$state" "$vc" "$bc" "$(awk -v a="$vc" -v b="$bc" 'BEGIN { print a - b }')" "$vx" "$bx"
done
sc=$(column strip flashing 6); sx=$(column strip flashing 7)
printf '  CPU of the bare window repainting a strip 20 times a second: %6.3f%%; X server %6.3f%%\n' "$sc" "$sx"
for state in "${states[@]}"; do
  printf '  strip repaints per second, %-9s %s\n' "$state" "$(repaints "$state")"
done
