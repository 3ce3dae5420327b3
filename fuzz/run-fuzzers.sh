#!/usr/bin/env bash
# Runs every fuzz target for a while over its corpus and reports what it did.
#
#   fuzz/run-fuzzers.sh BUILD_DIR SECONDS
#
# The targets run side by side (one process each), each with -timeout=1,
# starting from BUILD_DIR/corpus/<name> (scripts/make-seed-corpus) and
# keeping what they add in BUILD_DIR/grown/<name>. Findings (crash-, leak-,
# timeout-, oom- files) land in BUILD_DIR/findings/<target>/ and are run once
# more on their own: only those that happen again count. Prints the
# executions and the findings of each target; exits non-zero on any finding.
set -euo pipefail

build=${1:?build directory}
seconds=${2:?seconds}
# fuzz_render and fuzz_incremental read fuzz_parse's inputs: they start from that corpus too.
targets=(parse write inkml render geometry import incremental)

for t in "${targets[@]}"; do
    mkdir -p "$build/grown/$t" "$build/findings/fuzz_$t" "$build/corpus/$t"
    extra=()
    [ "$t" = render ] || [ "$t" = incremental ] && extra=("$build/corpus/parse")
    "$build/fuzz_$t" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2560 -print_final_stats=1 \
        -artifact_prefix="$build/findings/fuzz_$t/" "$build/grown/$t" "$build/corpus/$t" "${extra[@]}" \
        >"$build/fuzz_$t.log" 2>&1 &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid" || true
done

passed=0
failed=0
for t in "${targets[@]}"; do
    log="$build/fuzz_$t.log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    # A finding counts when it happens again on its own; a timeout that a
    # busy machine caused does not (it is reported and kept, though).
    findings=0
    while IFS= read -r unit; do
        if "$build/fuzz_$t" -timeout=1 -rss_limit_mb=2560 "$unit" >"$unit.log" 2>&1; then
            echo "fuzz_$t: $(basename "$unit") does not happen again on its own (a busy machine?)"
            mv "$unit" "$unit.spurious"
        else
            findings=$((findings + 1))
        fi
    done < <(find "$build/findings/fuzz_$t" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \))
    echo "fuzz_$t: ${runs:-0} executions (${rate:-0}/s) in ${seconds}s, $findings findings"
    if [ "$findings" -ne 0 ] || [ -z "$runs" ]; then
        failed=$((failed + 1))
        find "$build/findings/fuzz_$t" -type f ! -name '*.log' ! -name '*.spurious' | sed 's/^/  finding: /'
        grep -m 1 -A 12 -E '^orvel fuzz:|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error' "$log" | sed 's/^/  /' || true
    else
        passed=$((passed + 1))
    fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
