#!/usr/bin/env bash
# Whole runs of diz10ova against what a sysop would use instead, on generated transfer logs of
# 10^4 to 10^7 records: `wc -l` on the same file (one pass at memory speed) and an awk/sort
# pipeline, then the tool's peak resident memory with the log named in the configuration and
# with the log piped to standard input.
#
#   bench/run.sh [ROUNDS]
#
# ROUNDS (at least 5, default 7) rounds run the three commands one after the other on a warm
# file; each ratio is the median of the rounds' ratios. The machines are shared, so compare
# ratios, not times. BENCH_DIR names where the logs go (default build-release/bench-logs,
# about 700 MB); logs already there are reused. BENCH_SIZES="1000000" measures one size only.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-release
work=${BENCH_DIR:-$build/bench-logs}
rounds=${1:-7}
read -r -a sizes <<<"${BENCH_SIZES:-10000 100000 1000000 10000000}"
seed=1995

if ((rounds < 5)); then
  echo "run.sh: at least 5 rounds, for a median worth quoting" >&2
  exit 2
fi
for tool in cmake mawk sort wc; do
  command -v "$tool" >/dev/null || { echo "run.sh: needs $tool" >&2; exit 1; }
done

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDIZ10OVA_BENCH=ON -DDIZ10OVA_TESTS=OFF \
  >/dev/null
cmake --build "$build" -j"$(nproc)" --target diz10ova diz10ova_generate_log diz10ova_peak_rss \
  >/dev/null
tool=$build/diz10ova
mkdir -p "$work"

# Wall time of one command in microseconds; its output is thrown away.
micros() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || true
  local stop=$EPOCHREALTIME
  echo $((${stop//[.,]/} - ${start//[.,]/}))
}

awk_pipeline() { mawk -F, '{print $NF+0, $2}' "$1" | sort -rn | head; }

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Peak resident memory in KiB of the tool run in the current directory, standard input from $1.
peak_rss() {
  local out
  out=$(mktemp)
  if [[ -x /usr/bin/time ]] && /usr/bin/time -f %M true 2>/dev/null; then
    /usr/bin/time -o "$out" -f %M "$tool" <"$1" >/dev/null 2>&1 || true
  else
    "$build/bench/diz10ova_peak_rss" "$tool" <"$1" >"$out" 2>/dev/null || true
  fi
  tail -n 1 "$out"
  rm -f "$out"
}

printf '%-9s %8s %9s %9s %10s %8s %9s %9s %11s\n' records "log MiB" "tool ms" "wc ms" "awk ms" \
  tool/wc awk/tool "RSS KiB" "RSS stdin"
declare -A wc_ratio awk_ratio rss rss_stdin
for n in "${sizes[@]}"; do
  log=$work/xfer-$n.log
  [[ -s $log ]] || "$build/bench/diz10ova_generate_log" "$n" "$seed" "$log"
  dir=$work/run-$n
  mkdir -p "$dir/named" "$dir/stdin"
  printf '%s\r\n%s\r\n' "$log" "$dir/named/TOP10.BBS" >"$dir/named/diz10ova.CNF"
  printf '\r\n%s\r\n' "$dir/stdin/TOP10.BBS" >"$dir/stdin/diz10ova.CNF"
  cd "$dir/named"
  cat "$log" >/dev/null
  "$tool" </dev/null >/dev/null 2>&1

  tool_us=() wc_us=() awk_us=() tool_wc=() awk_tool=()
  for ((r = 0; r < rounds; ++r)); do
    t=$(micros "$tool")
    w=$(micros wc -l "$log")
    a=$(micros awk_pipeline "$log")
    tool_us+=("$t") wc_us+=("$w") awk_us+=("$a")
    tool_wc+=("$(awk -v t="$t" -v w="$w" 'BEGIN {print t / w}')")
    awk_tool+=("$(awk -v t="$t" -v a="$a" 'BEGIN {print a / t}')")
  done
  wc_ratio[$n]=$(printf '%s\n' "${tool_wc[@]}" | median)
  awk_ratio[$n]=$(printf '%s\n' "${awk_tool[@]}" | median)
  rss[$n]=$(peak_rss /dev/null)
  cd "$dir/stdin"
  rss_stdin[$n]=$(peak_rss <(cat "$log"))
  printf '%-9s %8.1f %9.1f %9.1f %10.1f %8.2f %9.1f %9s %11s\n' "$n" \
    "$(awk -v b="$(stat -c %s "$log")" 'BEGIN {print b / 1048576}')" \
    "$(printf '%s\n' "${tool_us[@]}" | median | awk '{print $1 / 1000}')" \
    "$(printf '%s\n' "${wc_us[@]}" | median | awk '{print $1 / 1000}')" \
    "$(printf '%s\n' "${awk_us[@]}" | median | awk '{print $1 / 1000}')" \
    "${wc_ratio[$n]}" "${awk_ratio[$n]}" "${rss[$n]}" "${rss_stdin[$n]}"
done

echo
verdict() { if awk "BEGIN {exit !($2)}"; then echo "met:     $1"; else echo "NOT MET: $1"; fi; }
# The speed targets are for logs of 10^6 records and more; below that, starting the processes
# takes much of the time.
big=()
for n in "${sizes[@]}"; do ((n >= 1000000)) && big+=("$n"); done
if ((${#big[@]} > 0)); then
  worst_wc=$(for n in "${big[@]}"; do echo "${wc_ratio[$n]}"; done | sort -g | tail -n 1)
  worst_awk=$(for n in "${big[@]}"; do echo "${awk_ratio[$n]}"; done | sort -g | head -n 1)
  verdict "tool/wc at most 3 from 10^6 records on (highest $worst_wc)" "$worst_wc <= 3"
  verdict "awk/tool at least 20 from 10^6 records on (lowest $worst_awk)" "$worst_awk >= 20"
fi
all_rss=$(printf '%s\n' "${rss[@]}" "${rss_stdin[@]}" | sort -n)
low=$(head -n 1 <<<"$all_rss") high=$(tail -n 1 <<<"$all_rss")
verdict "peak RSS at most 8 MiB, named log and standard input (highest $high KiB)" "$high <= 8192"
# Flat means no growth with the log: the largest log may not take more than the smallest one,
# give or take the few pages that one start of a process maps more than another.
first=${sizes[0]} last=${sizes[${#sizes[@]} - 1]}
growth=$((rss[$last] - rss[$first]))
growth_stdin=$((rss_stdin[$last] - rss_stdin[$first]))
verdict "peak RSS flat from the smallest log to the largest (grew $growth KiB named, $growth_stdin KiB from standard input)" \
  "$growth <= 256 && $growth_stdin <= 256"
