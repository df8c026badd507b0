#!/usr/bin/env bash
# Builds the benchmarks in Release, runs each of them several times, interleaved, and prints one
# table: our figure (the median of the runs), the reference measured in the same runs, the ratio,
# the goal and whether it is met. BENCH_RUNS sets the number of runs (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."

BEIAN_SETUP_EXTRA="curl ${BEIAN_SETUP_EXTRA:-}" bash scripts/setup.sh

build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DBEIAN_BUILD_BENCH=ON >/dev/null
cmake --build "$build" >/dev/null

runs=${BENCH_RUNS:-5}
bin=$build/bench
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results=$work/results
log=$work/log

"$bin/bench_list" prepare "$work"
load_start=$(cut -d ' ' -f 1-3 /proc/loadavg)
# Each benchmark's status is checked on its own: a failing one ends the script with its log,
# rather than leaving its row "not measured" behind a later one's success.
measure() {
    "$@" >>"$results" 2>>"$log" || {
        local status=$?
        cat "$log" >&2
        echo "bench: failed with status $status: $*" >&2
        exit 1
    }
}

for ((run = 1; run <= runs; run++)); do
    echo "bench: run $run of $runs" >&2
    measure "$bin/bench_list" import "$work"
    measure "$bin/bench_list" export "$work"
    measure "$bin/bench_list" memory "$work"
    measure "$bin/bench_list" delete
    measure "$bin/bench_list" clear
    measure "$bin/bench_lookup" fetch
    measure "$bin/bench_batch" run
    measure "$bin/bench_batch" wait
    measure "$bin/bench_batch" click
    measure "$bin/bench_headless" jobs1 "$build/app/beian-batch-cli"
    measure "$bin/bench_headless" jobs16 "$build/app/beian-batch"
    measure "$bin/bench_headless" memory "$work"
    measure "$bin/bench_headless" write "$work"
    measure "$bin/bench_headless" jobs64 "$build/app/beian-batch-cli"
    measure "$bin/bench_headless" killed "$build/app/beian-batch-cli"
    measure "$bin/bench_headless" killed-hanging "$build/app/beian-batch-cli"
    measure xvfb-run -a "$bin/bench_startup" "$build/app/beian-batch"
done

load_end=$(cut -d ' ' -f 1-3 /proc/loadavg)
cores=$(nproc)
model=$(sed -n 's/^model name[[:space:]]*:[[:space:]]*//p' /proc/cpuinfo | head -n 1)

# Rows: number|what|our key|reference key (or -)|unit|goal: "ratio N" or "max N". A row that
# no benchmark reported fails the script too, after the table.
if ! awk -v cores="$cores" -v model="$model" -v runs="$runs" -v load="$load_start / $load_end" '
function median(key,    n, i, j, t, v) {
    n = count[key]
    if (n == 0) return ""
    for (i = 1; i <= n; i++) v[i] = values[key, i]
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) {
        t = v[j]; v[j] = v[j - 1]; v[j - 1] = t
    }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
FNR == NR { values[$1, ++count[$1]] = $2; next }
BEGIN { FS = " " }
{
    split($0, f, "|")
    ours = median(f[3]); ref = f[4] == "-" ? "" : median(f[4])
    split(f[6], goal, " ")
    goaltext = goal[1] == "ratio" ? "at most " goal[2] " x" : "at most " goal[2] " " f[5]
    if (ours == "") {
        printf "| %s | %s | not measured | | | %s | |\n", f[1], f[2], goaltext
        missing = missing " " f[1]
        next
    }
    if (goal[1] == "ratio") {
        ratio = ref > 0 ? ours / ref : 0
        verdict = ratio <= goal[2] ? "pass" : "FAIL"
        reftext = sprintf("%.1f %s", ref, f[5])
        ratiotext = sprintf("%.2f", ratio)
    } else {
        verdict = ours <= goal[2] ? "pass" : "FAIL"
        reftext = "none"; ratiotext = ""
    }
    printf "| %s | %s | %.1f %s | %s | %s | %s | %s |\n", f[1], f[2], ours, f[5], reftext,
           ratiotext, goaltext, verdict
}
END {
    printf "\n%s cores, %s; each figure the median of %s runs\n", cores, model, runs
    printf "load average (1, 5, 15 min) at the start / at the end: %s\n", load
    if (missing != "") {
        printf "bench: rows not measured:%s\n", missing > "/dev/stderr"
        exit 1
    }
}
' "$results" - <<'ROWS' | { printf '| # | what | ours | reference | ratio | goal | result |\n|---|---|---|---|---|---|---|\n'; cat; }
1|import of 1,000,000 lines until they are in the list (reference: iconv GB18030 to UTF-8)|import_ms|import_iconv_ms|ms|ratio 5
2|export of 1,000,000 rows until the file is closed (reference: iconv UTF-8 to GB18030)|export_ms|export_iconv_ms|ms|ratio 5
3|resident memory that 1,000,000 imported and looked-up rows add|memory_bytes_per_row|-|bytes/row|max 150
4a|delete a middle row of 1,000,000, until the view has settled|delete_ms|-|ms|max 5
4b|clear 1,000,000 rows, until the view has settled|clear_ms|-|ms|max 100
5|the window's batch query over 2,000 rows, site answering at once (reference: curl, one process, one connection)|batch_ms|batch_curl_ms|ms|ratio 2
5'|the page fetch alone, 2,000 fetches one after another (reference: curl, same addresses)|fetch_ms|fetch_curl_ms|ms|ratio 2
6|CPU while waiting: batch run over 5 rows, each page after 1 s|wait_cpu_percent|-|%|max 2
7|delay from a click on the batch button during a run (pages after 200 ms) to its handling|click_delay_ms|-|ms|max 20
8|start-up of the real program until its window is mapped (local update server)|startup_ms|-|ms|max 300
9|beian-batch-cli --jobs 1 over 2,000 rows, site answering at once (reference: curl, one process, one connection)|headless_jobs1_ms|headless_jobs1_curl_ms|ms|ratio 1.1
10a|beian-batch --batch --jobs 16 over 2,000 rows, pages after 50 ms (reference: curl --parallel --parallel-max 16)|headless_jobs16_ms|headless_jobs16_curl_ms|ms|ratio 1.15
10b|the same run (reference: the ideal, 2,000 x 50 ms / 16)|headless_jobs16_ms|headless_jobs16_ideal_ms|ms|ratio 1.2
11|peak resident memory of 1,000,000 rows read, given results and written as a block by the batch mode|headless_memory_bytes_per_row|-|bytes/row|max 150
12|1,000,000 csv rows written as they come, synced once a second (reference: all written at the end)|headless_write_as_rows_come_ms|headless_write_at_end_ms|ms|ratio 1.2
13|peak resident memory of beian-batch-cli --jobs 64 against 128 pages that unpack to 1 GiB each|headless_jobs64_bomb_peak_bytes|-|bytes|max 1073741824
14|rows a SIGKILL at a random moment loses, site answering in 50 ms, --jobs 4 (reference: the rows of the last second and those in flight)|headless_kill_lost_rows|headless_kill_bound_rows|rows|ratio 1
15|the same with one row the site never answers (reference: as row 14)|headless_kill_hang_lost_rows|headless_kill_hang_bound_rows|rows|ratio 1
ROWS
then
    cat "$log" >&2
    exit 1
fi
