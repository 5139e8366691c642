#!/usr/bin/env bash
# The viewer's benchmark: diz10ova-view on a generated display file of 100 MB of typical text
# (framed bulletin rows, a colour code every few glyphs, box drawing), each of the terminal
# output, --plain, --ansi and --html against `cat FILE >/dev/null`; --png on a file of 400 KB
# against Debian's `ansilove -t bin` drawing the same screen from a binary file (both draw with
# libansilove, so the viewer's own share is what the ratio shows); the start-up of each text
# output, the example bulletin (2 KB, written by the tool from examples/) shown 100 times in a
# row against cat showing it as often; and the peak resident memory of every output for 1 MB
# and 100 MB (--png with an @CLS@ every 20 rows).
#
#   bench/view_run.sh [ROUNDS]
#
# ROUNDS (at least 5, default 7) rounds on warm files; each ratio is the median of the rounds'
# ratios. Targets: 25 times cat for the text outputs, 2 times cat for their start-up, 1.2 times
# ansilove for --png, and memory
# for 100 MB within 2 MiB of that for 1 MB. Ends with status 1 when a target is missed, 2 when
# something it needs is missing. BENCH_DIR names where the files go (default
# build-release/bench-view, about 210 MB).
set -euo pipefail
export LC_ALL=C.UTF-8

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-release
work=${BENCH_DIR:-$build/bench-view}
rounds=${1:-7}

if ((rounds < 5)); then
  echo "view_run.sh: at least 5 rounds, for a median worth quoting" >&2
  exit 2
fi
for tool in cmake cat ansilove; do
  command -v "$tool" >/dev/null || { echo "view_run.sh: needs $tool (apt-get install $tool)" >&2; exit 2; }
done

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDIZ10OVA_BENCH=ON -DDIZ10OVA_TESTS=OFF \
  >/dev/null
cmake --build "$build" -j4 --target diz10ova diz10ova-view diz10ova_generate_display \
  diz10ova_run_times >/dev/null
view=$build/diz10ova-view
generate=$build/bench/diz10ova_generate_display
measure=$build/bench/diz10ova_run_times
mkdir -p "$work"
big=$work/typical-100M.BBS
small=$work/typical-400K.BBS
cleared=$work/cleared-100M.BBS
[ -s "$big" ] || "$generate" 100000000 >"$big"
[ -s "$small" ] || "$generate" 400000 >"$small"
[ -s "$cleared" ] || "$generate" 100000000 20 >"$cleared"
"$generate" --binary <"$small" >"$work/typical-400K.bin"
head -c 1000000 "$big" >"$work/typical-1M.BBS"
head -c 1000000 "$cleared" >"$work/cleared-1M.BBS"
mkdir -p "$work/example"
cp "$root/examples/diz10ova.CNF" "$root/examples/XFER.LOG" "$work/example/"
(cd "$work/example" && "$build/diz10ova")
bulletin=$work/example/TOP10.BBS
if ! "$view" --png "$work/view.png" "$small"; then
  echo "view_run.sh: this diz10ova-view cannot draw pictures (built without libansilove)" >&2
  exit 2
fi

# Seconds a command takes, to the microsecond.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  awk -v us="$(((end - start) / 1000))" 'BEGIN { printf "%.6f\n", us / 1e6 }'
}
# Runs a command 100 times in a row, its output thrown away.
starts() {
  local k
  for ((k = 0; k < 100; ++k)); do "$@" >/dev/null; done
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A ratios start_ratios
outputs=(terminal --plain --ansi --html)
for ((round = 1; round <= rounds; ++round)); do
  cat "$big" "$small" >/dev/null
  cat_time=$(seconds cat "$big")
  for output in "${outputs[@]}"; do
    if [ "$output" = terminal ]; then
      t=$(seconds "$view" "$big")
    else
      t=$(seconds "$view" "$output" "$big")
    fi
    ratios[$output]+="$(awk -v a="$t" -v b="$cat_time" 'BEGIN { print a / b }') "
  done
  start_cat=$(seconds starts cat "$bulletin")
  for output in "${outputs[@]}"; do
    if [ "$output" = terminal ]; then
      t=$(seconds starts "$view" "$bulletin")
    else
      t=$(seconds starts "$view" "$output" "$bulletin")
    fi
    start_ratios[$output]+="$(awk -v a="$t" -v b="$start_cat" 'BEGIN { print a / b }') "
  done
  ansilove_time=$(seconds ansilove -q -t bin -c 80 -b 8 -i -o "$work/ansilove.png" "$work/typical-400K.bin")
  png_time=$(seconds "$view" --png "$work/view.png" "$small")
  ratios[png]+="$(awk -v a="$png_time" -v b="$ansilove_time" 'BEGIN { print a / b }') "
  echo "round $round: cat ${cat_time}s, 100 cat of the bulletin ${start_cat}s, ansilove" \
    "${ansilove_time}s, --png ${png_time}s"
done

missed=0
check() {  # NAME RATIO LIMIT WHAT
  if awk -v r="$2" -v l="$3" 'BEGIN { exit !(r <= l) }'; then
    printf '%-10s %6.2f times %s (target %s): met\n' "$1" "$2" "$4" "$3"
  else
    printf '%-10s %6.2f times %s (target %s): MISSED\n' "$1" "$2" "$4" "$3"
    missed=1
  fi
}
echo "== medians of $rounds rounds, $(date -u +%Y-%m-%d)"
for output in "${outputs[@]}"; do
  check "$output" "$(tr ' ' '\n' <<<"${ratios[$output]}" | grep . | median)" 25 "cat FILE >/dev/null"
done
check --png "$(tr ' ' '\n' <<<"${ratios[png]}" | grep . | median)" 1.2 "ansilove -t bin"
echo "== start-up: the example bulletin ($(wc -c <"$bulletin") bytes), 100 runs in a row"
for output in "${outputs[@]}"; do
  check "$output" "$(tr ' ' '\n' <<<"${start_ratios[$output]}" | grep . | median)" 2 "cat BULLETIN"
done

echo "== peak resident memory, KiB"
for output in terminal --plain --ansi --html --png; do
  args=()
  file=typical
  case $output in
    terminal) ;;
    --png) args=(--png -); file=cleared ;;
    *) args=("$output") ;;
  esac
  one=$("$measure" "$view" "${args[@]}" "$work/$file-1M.BBS" | awk '{print $3}')
  hundred=$("$measure" "$view" "${args[@]}" "$work/$file-100M.BBS" | awk '{print $3}')
  if ((hundred - one < 2048)); then verdict=flat; else verdict=GROWS; missed=1; fi
  printf '%-10s 1 MB: %s, 100 MB: %s: %s\n' "$output" "$one" "$hundred" "$verdict"
done
exit $missed
