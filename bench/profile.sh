#!/usr/bin/env bash
# Instruction profile of one benchmark with callgrind (counts instructions,
# so it is repeatable on a busy machine). Only the function that handles one
# whole document is collected. Two runs: one whose counts are zeroed when the
# timed loop starts gives the instructions per document in steady state (the
# warm-up document, which sizes the buffers, left out); one without zeroing
# gives the functions by self cost, over the warm-up and the timed documents
# (callgrind's per-function figures do not survive the zeroing).
#
#   bench/profile.sh NAME [BINARY]
#   NAME: a benchmark of orvel_bench, e.g. Ink/Parse Ink/Write Ink/ProtobufParse
#         Ink/ProtobufWrite Ink/Floor Short/Parse Hershey/Write Sweep/Parse/16
#         Scalars/Parse Scalars/Write Growth/Transforms/10000
#
# Writes build/bench/callgrind.NAME.out (and .steady.out), with the slashes
# of NAME as dashes. Build first with `make bench` (the Release build
# carries -g).
set -euo pipefail

name=${1:?usage: bench/profile.sh NAME [BINARY]}
binary=${2:-build/bench/bin/orvel_bench}
out=build/bench/callgrind.${name//\//-}.out

case "$name" in
    Scalars/Parse) fn='readScalarDocument(' ;;
    Scalars/Write) fn='writeScalarDocument(' ;;
    Growth/*) fn='writeGrowthDocument(' ;;
    */ProtobufParse) fn='readProtobufPage<orvel_bench::Tally>(' ;;
    */ProtobufWrite) fn='writeProtobufPage(' ;;
    */Floor) fn='decodeFloorBlocks(' ;;
    */Parse | Sweep/Parse/*) fn='readInkDocument<orvel_bench::Tally>(' ;;
    */Write | Sweep/Write/*) fn='writeInkDocument(' ;;
    *)
        echo "profile.sh: unknown benchmark '$name'" >&2
        exit 2
        ;;
esac

profile() {
    valgrind --tool=callgrind --callgrind-out-file="$1" --toggle-collect="*orvel_bench::${fn}*" "${@:2}" \
        "$binary" --benchmark_filter="^${name}(/real_time)?\$" --rounds=1 --benchmark_min_time=0.000001 \
        >/dev/null 2>"$1.log"
}

# Calls of the per-document function: the calls= lines that follow a cfn= of
# it (names are given once, on the first fn= or cfn= of an id).
documents() {
    awk -v fn="orvel_bench::${fn}" '
        /^c?fn=/ {
            called = ($0 ~ /^cfn=/)
            id = $0; sub(/^c?fn=/, "", id); sub(/ .*/, "", id)
            rest = $0; sub(/^c?fn=\([0-9]+\) ?/, "", rest)
            if (rest != "") names[id] = rest
            current = (called && (id in names)) ? names[id] : ""
            next
        }
        /^calls=/ && index(current, fn) > 0 { split($0, a, /[= ]/); n += a[2] }
        END { print n + 0 }' "$1"
}

total() {
    awk '/^summary:/ { print $2 }' "$1"
}

steady=${out%.out}.steady.out
profile "$steady" --zero-before="benchmark::State::StartKeepRunning()"
profile "$out"
n=$(documents "$steady")
echo "$name: $(($(total "$steady") / (n > 0 ? n : 1))) instructions per document in steady state ($n timed)"
echo "Functions by self cost over $(documents "$out") documents (warm-up included):"
callgrind_annotate --inclusive=no "$out" | sed -n '/^Ir /,$p' | sed -n '1,40p'
