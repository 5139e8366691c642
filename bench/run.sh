#!/usr/bin/env bash
# Whole runs of diz10ova on generated transfer logs of 10^4 to 10^7 records, against the floor
# of any two-pass reader and what a sysop would use instead: `wc -l` on the same file (one pass
# at memory speed), `cat LOG LOG >/dev/null` (two plain reads through the page cache) and a
# mawk/sort pipeline; then the tool with the log on standard input, redirected from the file
# and through a pipe, against the named log, and the pipe alone (`cat LOG | cat >/dev/null`),
# the least any reader of a pipe takes; and its peak resident memory. Each round starts with
# the log read once from disk into the page cache.
#
#   bench/run.sh [ROUNDS]
#
# ROUNDS (at least 5, default 7) rounds run the commands one after the other on a warm file;
# each ratio is the median of the rounds' ratios. The machines are shared, so compare ratios,
# not times. BENCH_DIR names where the logs go (default build-release/bench-logs, about 760 MB);
# logs already there are reused. BENCH_SIZES="1000000 1000000:lf" measures those sizes only;
# ":lf" gives a log with Unix line ends. Ends with status 1 when a target is missed.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-release
work=${BENCH_DIR:-$build/bench-logs}
rounds=${1:-7}
read -r -a sizes <<<"${BENCH_SIZES:-10000 100000 1000000 1000000:lf 10000000}"
seed=1995

if ((rounds < 5)); then
  echo "run.sh: at least 5 rounds, for a median worth quoting" >&2
  exit 2
fi
for tool in cmake mawk sort wc cat; do
  command -v "$tool" >/dev/null || { echo "run.sh: needs $tool" >&2; exit 2; }
done

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDIZ10OVA_BENCH=ON -DDIZ10OVA_TESTS=OFF \
  >/dev/null
cmake --build "$build" -j4 --target diz10ova diz10ova_generate_log diz10ova_peak_rss >/dev/null
tool=$build/diz10ova
mkdir -p "$work"

# Wall time of one command in microseconds; its output is thrown away.
micros() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || true
  local stop=$EPOCHREALTIME
  echo $((${stop//[.,]/} - ${start//[.,]/}))
}

# Puts the log in the page cache as one sequential read from disk leaves it. A file in the
# cache for a while can lose pages to the system's reclaim and get them back a few at a time,
# which makes mapping it (the tool) several times slower than reading it (wc, cat) and varies
# from run to run; starting each round from the same state compares like with like.
settle_cache() {
  dd if="$1" iflag=nocache count=0 status=none 2>/dev/null || true
  cat "$1" >/dev/null
}

awk_pipeline() { mawk -F, '{print $NF+0, $2}' "$1" | sort -rn | head; }
cat_twice() { cat "$1" "$1" >/dev/null; }
tool_redirected() { "$tool" <"$1"; }
tool_piped() { cat "$1" | "$tool"; }
# The least any reader of `cat LOG |` takes: the bytes through the pipe and nothing done.
pipe_alone() { cat "$1" | cat >/dev/null; }

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {print a / b}'; }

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

printf '%-12s %7s %8s %7s %7s %8s %8s %8s %8s %8s %8s %8s\n' log MiB "tool ms" tool/wc \
  tool/cat awk/tool file/nam pipe/nam "cat|/nam" "RSS KiB" "RSS file" "RSS pipe"
declare -A wc_ratio cat_ratio awk_ratio file_ratio pipe_ratio alone_ratio rss rss_file rss_pipe
for size in "${sizes[@]}"; do
  n=${size%%:*} ends=crlf
  [[ $size != *:lf ]] || ends=lf
  log=$work/xfer-$n-$ends.log
  [[ -s $log ]] || "$build/bench/diz10ova_generate_log" "$n" "$seed" "$log" "$ends"
  dir=$work/run-$n-$ends
  mkdir -p "$dir/named" "$dir/stdin"
  printf '%s\r\n%s\r\n' "$log" "$dir/named/TOP10.BBS" >"$dir/named/diz10ova.CNF"
  printf '\r\n%s\r\n' "$dir/stdin/TOP10.BBS" >"$dir/stdin/diz10ova.CNF"
  settle_cache "$log"
  (cd "$dir/named" && "$tool" </dev/null >/dev/null 2>&1)
  if ! cmp -s "$dir/named/TOP10.BBS" <(cd "$dir/stdin" && "$tool" <"$log" >/dev/null 2>&1 &&
    cat TOP10.BBS); then
    echo "run.sh: the log on standard input gave another bulletin than the named log" >&2
    exit 1
  fi

  tool_us=() r_wc=() r_cat=() r_awk=() r_file=() r_pipe=() r_alone=()
  for ((r = 0; r < rounds; ++r)); do
    settle_cache "$log"
    cd "$dir/named"
    t=$(micros "$tool")
    w=$(micros wc -l "$log")
    c=$(micros cat_twice "$log")
    a=$(micros awk_pipeline "$log")
    cd "$dir/stdin"
    f=$(micros tool_redirected "$log")
    p=$(micros tool_piped "$log")
    q=$(micros pipe_alone "$log")
    tool_us+=("$t")
    r_wc+=("$(ratio "$t" "$w")") r_cat+=("$(ratio "$t" "$c")") r_awk+=("$(ratio "$a" "$t")")
    r_file+=("$(ratio "$f" "$t")") r_pipe+=("$(ratio "$p" "$t")") r_alone+=("$(ratio "$q" "$t")")
  done
  wc_ratio[$size]=$(printf '%s\n' "${r_wc[@]}" | median)
  cat_ratio[$size]=$(printf '%s\n' "${r_cat[@]}" | median)
  awk_ratio[$size]=$(printf '%s\n' "${r_awk[@]}" | median)
  file_ratio[$size]=$(printf '%s\n' "${r_file[@]}" | median)
  pipe_ratio[$size]=$(printf '%s\n' "${r_pipe[@]}" | median)
  alone_ratio[$size]=$(printf '%s\n' "${r_alone[@]}" | median)
  cd "$dir/named"
  rss[$size]=$(peak_rss /dev/null)
  cd "$dir/stdin"
  rss_file[$size]=$(peak_rss "$log")
  rss_pipe[$size]=$(peak_rss <(cat "$log"))
  printf '%-12s %7.1f %8.1f %7.2f %8.2f %8.1f %8.2f %8.2f %8.2f %8s %8s %8s\n' "$n-$ends" \
    "$(awk -v b="$(stat -c %s "$log")" 'BEGIN {print b / 1048576}')" \
    "$(printf '%s\n' "${tool_us[@]}" | median | awk '{print $1 / 1000}')" \
    "${wc_ratio[$size]}" "${cat_ratio[$size]}" "${awk_ratio[$size]}" "${file_ratio[$size]}" \
    "${pipe_ratio[$size]}" "${alone_ratio[$size]}" "${rss[$size]}" "${rss_file[$size]}" \
    "${rss_pipe[$size]}"
done

echo
missed=0
verdict() {
  if awk "BEGIN {exit !($2)}"; then
    echo "met:     $1"
  else
    echo "NOT MET: $1"
    missed=1
  fi
}
# The speed targets are for logs of 10^6 records and more, tighter from 10^7 on; below that,
# starting the processes takes much of the time.
for size in "${sizes[@]}"; do
  n=${size%%:*}
  ((n >= 1000000)) || continue
  if ((n >= 10000000)); then
    wc_max=1.6 cat_max=1.35 awk_min=60 pipe_max=1.6
  else
    wc_max=1.8 cat_max=1.45 awk_min=40 pipe_max=1.8
  fi
  verdict "$size: tool/wc ${wc_ratio[$size]} <= $wc_max" "${wc_ratio[$size]} <= $wc_max"
  verdict "$size: tool/cat-twice ${cat_ratio[$size]} <= $cat_max" "${cat_ratio[$size]} <= $cat_max"
  verdict "$size: awk/tool ${awk_ratio[$size]} >= $awk_min" "${awk_ratio[$size]} >= $awk_min"
  verdict "$size: standard input from the file/named ${file_ratio[$size]} <= 1.1" \
    "${file_ratio[$size]} <= 1.1"
  verdict "$size: standard input from a pipe/named ${pipe_ratio[$size]} <= $pipe_max" \
    "${pipe_ratio[$size]} <= $pipe_max"
  echo "         $size: the pipe alone (cat LOG | cat >/dev/null)/named ${alone_ratio[$size]}," \
    "the least the line above can be"
done
all_rss=$(printf '%s\n' "${rss[@]}" "${rss_file[@]}" "${rss_pipe[@]}" | sort -n)
high=$(tail -n 1 <<<"$all_rss")
verdict "peak RSS at most 8 MiB, named log and standard input (highest $high KiB)" "$high <= 8192"
# Flat means no growth with the log: the largest log may not take more than the smallest one
# of 10^6 records and more, give or take the few pages that one start of a process maps more
# than another. A smaller log can fit in less than one mapped window, and takes less.
first=${sizes[0]} last=${sizes[${#sizes[@]} - 1]}
for size in "${sizes[@]}"; do
  if ((${size%%:*} >= 1000000)); then
    first=$size
    break
  fi
done
growth=$((rss[$last] - rss[$first]))
growth_file=$((rss_file[$last] - rss_file[$first]))
growth_pipe=$((rss_pipe[$last] - rss_pipe[$first]))
verdict "peak RSS flat from $first records to $last (grew $growth KiB named, $growth_file KiB from the file on standard input, $growth_pipe KiB through a pipe)" \
  "$growth <= 256 && $growth_file <= 256 && $growth_pipe <= 256"
exit "$missed"
