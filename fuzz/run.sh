#!/usr/bin/env bash
# Builds the libFuzzer targets and fuzzes TARGET (default spr2bmp_fuzzer;
# bmp2spr_fuzzer reads pictures) for SECONDS (default 60) from a copy of its
# seeds in CORPUS (default, or empty: a folder of its own, removed
# afterwards), to which libFuzzer adds the inputs it finds. An input that
# makes the target fail is printed in hex, and the script exits non-zero.
#   fuzz/run.sh [SECONDS [CORPUS [TARGET]]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
target=${3:-spr2bmp_fuzzer}
case $target in
  spr2bmp_fuzzer) seeds=fuzz/corpus ;;
  bmp2spr_fuzzer) seeds=fuzz/picture_corpus ;;
  *) echo "unknown target $target" >&2; exit 2 ;;
esac

cmake --workflow --preset fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus=${2:-$work/corpus}
mkdir -p "$corpus" "$work/artifacts"
cp -n "$seeds"/* "$corpus/"
if ! "build/fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$corpus" >"$work/log" 2>&1; then
  tail -n 60 "$work/log"
  for input in "$work"/artifacts/*; do
    [[ -e $input ]] || continue
    echo "Input that failed, $(basename "$input"), in hex:"
    od -An -tx1 -v "$input"
  done
  exit 1
fi
grep -E '^#[0-9]+[[:space:]]+DONE|^stat::' "$work/log"
