#!/usr/bin/env bash
# Instruction profile of one benchmark with callgrind (counts instructions,
# so it is repeatable on a busy machine). Only the benchmark's own function
# (its warm-up document and its timed documents) is collected.
#
#   bench/profile.sh NAME [BINARY]      NAME: ParseInk, WriteInk, ParseScalars, ...
#
# Writes build/bench/callgrind.NAME.out and prints the functions by self cost.
# Build first with `make bench` (the Release build carries -g).
set -euo pipefail

name=${1:?usage: bench/profile.sh NAME [BINARY]}
binary=${2:-build/bench/bin/orvel_bench}
out=build/bench/callgrind.$name.out

valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="*run${name}(*" \
    "$binary" --benchmark_filter="^BM_${name}/" --benchmark_min_time=0.000001 >/dev/null 2>"$out.log"
callgrind_annotate --inclusive=no "$out" | sed -n '1,60p'
