#!/usr/bin/env bash
# Whole runs of diz10ova on generated transfer logs of 10^3 to 10^7 records. Logs of 10^3 to
# 10^5 records, a board's usual log, are timed named against `wc -l`, wall and processor time
# (user + system), in 6 x ROUNDS + 1 pairs. Those of 10^6, 2 x 10^6 and 10^7 also in the
# page-cache states a nightly run meets, against the least any reader of the same bytes takes:
#   - large pages: the log dropped from the cache and read once, so the cache holds it in large
#     pieces; the floor is `wc -l` on it, wall and processor time;
#   - the floor: the log mapped once and its CR bytes counted on as many threads as the tool
#     reads it on (bench/line_end_floor.cpp), with the widest vector instructions, nothing else;
#   - from 2 x 10^6 records, one processor: the tool and the floor on one thread, both under
#     `taskset -c 0`; below, two processors against one: the tool under `taskset -c 0,1`
#     against the tool under `taskset -c 0` (on two processors it reads on one thread);
#   - 4 KiB pages: a copy of the log written by many small appends, as a BBS writes it, which
#     the cache holds in 4 KiB pages; the floor is `wc -l` on that copy;
#   - cold: the log dropped from the cache before each run; the floor is `cat LOG >/dev/null`,
#     cold too;
#   - through a pipe, `cat LOG | diz10ova`, against `cat LOG | cat >/dev/null`;
#   - redirected from the file, `diz10ova <LOG`, against the named log;
#   - with the box, where the log is read twice: named against `wc -l`, piped against
#     `cat LOG | cat`, both runs of each pair timed inside the one pseudo-terminal of a
#     script(1) session, so that script's own start and end are in neither;
#   - an awk and sort pipeline that computes the same table (1 to 4 digits, at most 4799, not
#     0, ties to the earlier transfer, the first ten), checked against the tool's bulletin.
# At every size, the private memory of every mode (named, redirected, piped, with the box): the
# peak `RssAnon` of any one process of the run, at most 4 MiB, and no more than 256 KiB more at
# the largest size than at the smallest. The resident size is not the measure: the pages of the
# mapped log belong to the page cache and show in it.
#
#   bench/run.sh [ROUNDS]
#
# ROUNDS (at least 5, default 5) rounds run the commands one after the other; each ratio is the
# median of the rounds' ratios. The machines are shared, so compare ratios, not times.
# BENCH_DIR names where the logs go (default build-release/bench-logs, about 1.6 GB); logs
# already there are reused. BENCH_SIZES="1000000" measures those sizes only. Every target is
# printed with its figure and its floor; the script ends with status 1 when one is missed.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-release
work=${BENCH_DIR:-$build/bench-logs}
rounds=${1:-5}
read -r -a sizes <<<"${BENCH_SIZES:-1000 10000 100000 1000000 2000000 10000000}"
seed=1995

if ((rounds < 5)); then
  echo "run.sh: at least 5 rounds, for a median worth quoting" >&2
  exit 2
fi
for tool in cmake mawk sort wc cat dd script taskset; do
  command -v "$tool" >/dev/null || { echo "run.sh: needs $tool" >&2; exit 2; }
done

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDIZ10OVA_BENCH=ON -DDIZ10OVA_TESTS=OFF \
  >/dev/null
cmake --build "$build" -j4 --target diz10ova diz10ova_generate_log diz10ova_run_times \
  diz10ova_line_end_floor >/dev/null
tool=$build/diz10ova
mkdir -p "$work"
# The configuration keeps 79 bytes of a path, so a deeper BENCH_DIR would name other files.
deepest=$work/run-10000000/appended/TOP10.BBS
if ((${#deepest} > 79)); then
  echo "run.sh: BENCH_DIR $work is too long: the tool keeps 79 bytes of a path" >&2
  exit 2
fi

# Wall time of one command in microseconds; its output is thrown away.
micros() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || true
  local stop=$EPOCHREALTIME
  echo $((${stop//[.,]/} - ${start//[.,]/}))
}

# Wall and processor time of one command in microseconds and its peak resident memory in KiB,
# "WALL CPU PEAK"; with --private first also its peak private memory in KiB (then its times are
# not worth quoting); its output thrown away.
times_of() { "$build/bench/diz10ova_run_times" "$@"; }
# The threads the tool reads a named log of $1 bytes on (rank/record_pass.h).
tool_threads() {
  local processors
  processors=$(nproc)
  ((processors > 8)) && processors=8
  if (($1 >= 8388608 && processors >= 3)); then echo "$processors"; else echo 1; fi
}

drop_cache() { dd if="$1" iflag=nocache count=0 status=none 2>/dev/null || true; }
# The log in the cache as one sequential read from disk leaves it: in large pieces.
large_pages() {
  drop_cache "$1"
  cat "$1" >/dev/null
}
# A copy of the log made the way a BBS makes it, 4 KiB at a time, appended.
appended_copy() {
  rm -f "$2"
  dd if="$1" of="$2" bs=4096 oflag=append conv=notrunc status=none
}

tool_named() { "$tool" </dev/null; }
tool_redirected() { "$tool" <"$1"; }
tool_piped() { cat "$1" | "$tool"; }
pipe_alone() { cat "$1" | cat >/dev/null; }
cat_once() { cat "$1" >/dev/null; }
cold_tool() { "$tool" </dev/null; }
boxed_named() { TERM=xterm script -qec "'$tool' </dev/null" /dev/null </dev/null; }
boxed_piped() { TERM=xterm script -qec "cat '$1' | '$tool'" /dev/null </dev/null; }
# Wall time in microseconds of one command whose output goes to the terminal.
on_terminal() {
  local start=$EPOCHREALTIME
  "$@" </dev/null >/dev/tty 2>&1 || true
  local stop=$EPOCHREALTIME
  echo $((${stop//[.,]/} - ${start//[.,]/}))
}
# The pairs with the box, in a script(1) session, from the run folder $1 on the log $2: the
# tool named and piped, each beside its floor on the same terminal. Writes "BOXED WC PIPED
# PIPE" to $3.
box_pairs() {
  local b w p q
  cd "$1/named"
  b=$(on_terminal "$tool")
  w=$(on_terminal wc -l "$2")
  cd "$1/stdin"
  p=$(on_terminal tool_piped "$2")
  q=$(on_terminal pipe_alone "$2")
  echo "$b $w $p $q" >"$3"
}
export tool
export -f on_terminal box_pairs tool_piped pipe_alone

# The same table by awk and sort: the CPS field of a line of eight fields, its CR taken off,
# 1 to 4 digits, 1 to 4799; by speed, then by line number; the first ten.
exact_awk() {
  mawk -F, '{ c = $NF; sub(/\r$/, "", c)
    if (NF == 8 && c ~ /^[0-9][0-9]?[0-9]?[0-9]?$/ && c + 0 >= 1 && c + 0 <= 4799) print c + 0, NR, $2 }' \
    "$1" | sort -t' ' -k1,1nr -k2,2n | head -n 10
}
# The rows of a bulletin as speed and alias.
bulletin_rows() {
  sed -n 's/.*@X06@POS:8@\(.*\)@POS:34@@X04.*@X02\([0-9]*\)@POS:78@.*/\2 \1/p' "$1"
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {print a / b}'; }

# Peak private memory in KiB of a command run in the current directory: the largest of three
# runs, as the looks at /proc may miss a short peak.
peak_private() {
  local peak=0 kib
  for _ in 1 2 3; do
    kib=$(times_of --private "$@" </dev/null | awk '{print $4}')
    ((kib > peak)) && peak=$kib
  done
  echo "$peak"
}
# The private memory of every mode at the size $1, from its run folder $2 on the log $3.
private_peaks() {
  large_pages "$3"
  cd "$2/named"
  figure[$1-private-named]=$(peak_private "$tool")
  figure[$1-private-boxed]=$(peak_private env TERM=xterm script -qec "'$tool' </dev/null" /dev/null)
  cd "$2/stdin"
  figure[$1-private-file]=$(peak_private sh -c "'$tool' <'$3'")
  figure[$1-private-pipe]=$(peak_private sh -c "cat '$3' | '$tool'")
}

declare -A figure
missed=0
# target NAME FIGURE OP LIMIT FLOOR: prints a target with its figure and what it is measured
# against, and notes a miss.
target() {
  local verdict="met    "
  if ! awk "BEGIN {exit !($2 $3 $4)}"; then
    verdict="NOT MET"
    missed=1
  fi
  printf '%s  %-62s %8s %s %-5s  floor: %s\n' "$verdict" "$1" "$2" "$3" "$4" "$5"
}

for n in "${sizes[@]}"; do
  log=$work/xfer-$n-crlf.log
  [[ -s $log ]] || "$build/bench/diz10ova_generate_log" "$n" "$seed" "$log" crlf
  if ((n < 1000000)); then
    dir=$work/run-$n
    mkdir -p "$dir/named" "$dir/stdin"
    printf '%s\r\n%s\r\n' "$log" "$dir/named/TOP10.BBS" >"$dir/named/diz10ova.CNF"
    printf '\r\n%s\r\n' "$dir/stdin/TOP10.BBS" >"$dir/stdin/diz10ova.CNF"
    large_pages "$log"
    cd "$dir/named"
    r_wall=() r_cpu=()
    for ((r = 0; r < 6 * rounds + 1; ++r)); do
      read -r tw tc _ < <(times_of "$tool")
      read -r ww wc_cpu _ < <(times_of wc -l "$log")
      r_wall+=("$(ratio "$tw" "$ww")")
      # A run of well under a millisecond may be charged no processor time at all.
      ((wc_cpu > 0)) && r_cpu+=("$(ratio "$tc" "$wc_cpu")")
    done
    figure[$n-wc]=$(printf '%s\n' "${r_wall[@]}" | median)
    figure[$n-cpu]=$(printf '%s\n' "${r_cpu[@]}" | median)
    private_peaks "$n" "$dir" "$log"
    echo "$n records, $(awk -v b="$(stat -c %s "$log")" 'BEGIN {printf "%.2f", b / 1e6}') MB:" \
      "$((6 * rounds + 1)) pairs"
    continue
  fi
  appended=$work/xfer-$n-appended.log
  appended_copy "$log" "$appended"
  dir=$work/run-$n
  mkdir -p "$dir/named" "$dir/appended" "$dir/stdin"
  printf '%s\r\n%s\r\n' "$log" "$dir/named/TOP10.BBS" >"$dir/named/diz10ova.CNF"
  printf '%s\r\n%s\r\n' "$appended" "$dir/appended/TOP10.BBS" >"$dir/appended/diz10ova.CNF"
  printf '\r\n%s\r\n' "$dir/stdin/TOP10.BBS" >"$dir/stdin/diz10ova.CNF"

  # The bulletin of every mode is the same, and the awk pipeline's table is the tool's.
  large_pages "$log"
  (cd "$dir/named" && tool_named >/dev/null 2>&1 && cp TOP10.BBS once.BBS)
  (cd "$dir/named" && boxed_named >/dev/null 2>&1 && cp TOP10.BBS twice.BBS)
  (cd "$dir/stdin" && tool_piped "$log" >/dev/null 2>&1 && cp TOP10.BBS piped.BBS)
  (cd "$dir/stdin" && boxed_piped "$log" >/dev/null 2>&1 && cp TOP10.BBS boxed-piped.BBS)
  for other in "$dir/named/twice.BBS" "$dir/stdin/piped.BBS" "$dir/stdin/boxed-piped.BBS"; do
    if ! cmp -s "$dir/named/once.BBS" "$other"; then
      echo "run.sh: $n records: $(basename "$other") differs from the named log's bulletin" >&2
      exit 1
    fi
  done
  if ! diff <(exact_awk "$log" | cut -d' ' -f1,3-) <(bulletin_rows "$dir/named/once.BBS") >&2; then
    echo "run.sh: $n records: the awk pipeline's table is not the tool's" >&2
    exit 1
  fi

  threads=$(tool_threads "$(stat -c %s "$log")")
  r_wc=() r_cpu=() r_floor=() r_small=() r_cold=() r_pipe=() r_file=() r_awk=() r_box=()
  r_boxpipe=() r_one=() r_two=() tool_us=()
  for ((r = 0; r < rounds; ++r)); do
    large_pages "$log"
    cd "$dir/named"
    read -r t tc _ < <(times_of "$tool")
    read -r w wc_cpu _ < <(times_of wc -l "$log")
    read -r l _ _ < <(times_of "$build/bench/diz10ova_line_end_floor" "$log" "$threads")
    tool_us+=("$t")
    r_wc+=("$(ratio "$t" "$w")")
    r_cpu+=("$(ratio "$tc" "$wc_cpu")")
    r_floor+=("$(ratio "$t" "$l")")
    # Six pairs a round on fewer processors, each command first in turn: from 2 x 10^6 records
    # the tool and the floor on one, below the tool on two and on one.
    for ((k = 0; k < 6; ++k)); do
      if ((n >= 2000000)); then
        fewer=(taskset -c 0 "$tool")
        against=(taskset -c 0 "$build/bench/diz10ova_line_end_floor" "$log" 1)
      else
        fewer=(taskset -c "0,1" "$tool")
        against=(taskset -c 0 "$tool")
      fi
      if ((k % 2 == 0)); then
        read -r x _ < <(times_of "${fewer[@]}")
        read -r y _ < <(times_of "${against[@]}")
      else
        read -r y _ < <(times_of "${against[@]}")
        read -r x _ < <(times_of "${fewer[@]}")
      fi
      if ((n >= 2000000)); then
        r_one+=("$(ratio "$x" "$y")")
      else
        r_two+=("$(ratio "$x" "$y")")
      fi
    done
    # The redirected run against a named run beside it, each first in turn.
    if ((r % 2 == 0)); then
      u=$(micros tool_named)
      f=$(cd "$dir/stdin" && micros tool_redirected "$log")
    else
      f=$(cd "$dir/stdin" && micros tool_redirected "$log")
      u=$(micros tool_named)
    fi
    r_file+=("$(ratio "$f" "$u")")
    cd "$dir/stdin"
    p=$(micros tool_piped "$log")
    q=$(micros pipe_alone "$log")
    r_pipe+=("$(ratio "$p" "$q")")
    rm -f "$dir/box-pairs"
    TERM=xterm SHELL=$BASH script -qec "box_pairs '$dir' '$log' '$dir/box-pairs'" /dev/null \
      </dev/null >/dev/null
    read -r b w p q <"$dir/box-pairs"
    r_box+=("$(ratio "$b" "$w")")
    r_boxpipe+=("$(ratio "$p" "$q")")
    a=$(micros exact_awk "$log")
    r_awk+=("$(ratio "$a" "$t")")
    cd "$dir/appended"
    t=$(micros tool_named)
    w=$(micros wc -l "$appended")
    r_small+=("$(ratio "$t" "$w")")
    # Whichever reads the log first after the runs above pays more for the memory it takes, so
    # the tool and cat take turns at going first.
    cd "$dir/named"
    drop_cache "$log"
    if ((r % 2 == 0)); then
      t=$(micros cold_tool)
      drop_cache "$log"
      c=$(micros cat_once "$log")
    else
      c=$(micros cat_once "$log")
      drop_cache "$log"
      t=$(micros cold_tool)
    fi
    r_cold+=("$(ratio "$t" "$c")")
  done
  for name in wc cpu floor small cold pipe file awk box boxpipe one two; do
    declare -n values="r_$name"
    ((${#values[@]})) || continue
    figure[$n-$name]=$(printf '%s\n' "${values[@]}" | median)
    unset -n values
  done
  figure[$n-ms]=$(printf '%s\n' "${tool_us[@]}" | median | awk '{print $1 / 1000}')
  private_peaks "$n" "$dir" "$log"
  echo "$n records, $(awk -v b="$(stat -c %s "$log")" 'BEGIN {printf "%.0f", b / 1e6}') MB:" \
    "a named run ${figure[$n-ms]} ms (median of $rounds)"
done

threads=$(nproc)
((threads <= 8)) || threads=8
echo
echo "$(date -u +%Y-%m-%d), $(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1)," \
  "$(nproc) processors, $threads threads; medians of ratios, standard error not a terminal" \
  "unless said"
for n in "${sizes[@]}"; do
  if ((n < 1000000)); then
    small=$((n < 100000))
    target "$n: named / wc -l, wall" "${figure[$n-wc]}" "<=" "$( ((small)) && echo 1.05 ||
      echo 1.2)" "wc -l LOG"
    target "$n: named / wc -l, processor time" "${figure[$n-cpu]}" "<=" "$( ((small)) &&
      echo 1.2 || echo 1.3)" "wc -l LOG, user + system"
  else
    big=$((n >= 2000000)) wide=$((n >= 10000000))
    limit() { if ((wide)); then echo "$2"; else echo "$1"; fi; }
    target "$n: named, large pages / wc -l" "${figure[$n-wc]}" "<=" "$(limit 0.8 0.5)" "wc -l LOG"
    target "$n: named / wc -l, processor time" "${figure[$n-cpu]}" "<=" "$( ((big)) && echo 1.3 ||
      echo 1.5)" "wc -l LOG, user + system"
    target "$n: named / the floor" "${figure[$n-floor]}" "<=" "$( ((big)) && echo 1.3 ||
      echo 1.5)" "CR bytes counted on the tool's threads"
    if ((big)); then
      target "$n: one processor (taskset -c 0) / the one-thread floor" "${figure[$n-one]}" "<=" \
        1.6 "CR bytes counted on one thread, taskset -c 0"
    else
      target "$n: two processors / one (taskset -c 0,1 / -c 0)" "${figure[$n-two]}" "<=" 1.02 \
        "the tool under taskset -c 0"
    fi
    target "$n: named, 4 KiB pages (appended) / wc -l" "${figure[$n-small]}" "<=" \
      "$(limit 1.1 1.0)" "wc -l on the appended log"
    target "$n: named, cold / cat, cold" "${figure[$n-cold]}" "<=" "$(limit 1.1 1.05)" \
      "cat LOG >/dev/null, cold"
    target "$n: cat LOG | diz10ova / cat LOG | cat" "${figure[$n-pipe]}" "<=" \
      "$(limit 0.9 0.8)" "cat LOG | cat >/dev/null"
    target "$n: redirected from the file / named" "${figure[$n-file]}" "<=" 1.05 "the named run"
    target "$n: exact awk pipeline / named" "${figure[$n-awk]}" ">=" "$(limit 150 200)" \
      "the named run"
    target "$n: with the box, named / wc -l" "${figure[$n-box]}" "<=" 1.0 \
      "wc -l LOG, in the same terminal"
    target "$n: with the box, cat LOG | diz10ova / cat LOG | cat" "${figure[$n-boxpipe]}" "<=" \
      1.6 "cat LOG | cat >/dev/null"
  fi
  for mode in named file boxed pipe; do
    target "$n: peak private KiB, $mode" "${figure[$n-private-$mode]}" "<=" 4096 \
      "4 MiB: RssAnon of any one process"
  done
done
smallest=${sizes[0]} largest=${sizes[${#sizes[@]} - 1]}
if [[ $smallest != "$largest" ]]; then
  for mode in named file boxed pipe; do
    target "peak private KiB growth $smallest to $largest, $mode" \
      "$((figure[$largest-private-$mode] - figure[$smallest-private-$mode]))" "<=" 256 "no growth"
  done
fi
exit "$missed"
