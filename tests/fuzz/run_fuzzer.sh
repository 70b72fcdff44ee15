#!/bin/sh
# run_fuzzer.sh FUZZER CORPUS SECONDS: fuzzes for SECONDS starting from the kept corpus, which
# is only read; what the run finds goes to a scratch folder, and a crashing input is kept in
# the current folder (crash-*) for the report.
set -eu
fuzzer=$1 corpus=$2 seconds=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/carcity-fuzz-run-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/corpus" "$scratch/tmp"
# Not exec: the trap removes the scratch folder, and the target's own files in it, afterwards.
TMPDIR="$scratch/tmp" "$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=65536 -print_final_stats=1 "$scratch/corpus" "$corpus"
