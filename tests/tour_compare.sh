#!/usr/bin/env bash
# tour_compare.sh: runs the tour host of one or more builds, each on its own copy of a
# dictionary, and checks that every run printed the same and wrote the same files (the
# committed Veltra.idx, Veltra.txt, the tree drawing) byte for byte as the first.
#
#   tour_compare.sh DICTIONARY WORK COMMAND... [-- COMMAND...]...
#
# Each COMMAND gets the folder of its copy as its last argument and runs inside it.
set -euo pipefail
dictionary=$1 work=$2
shift 2
rm -rf "$work"
mkdir -p "$work"

runs=0
declare -a command=()
run() {
  local dir="$work/run$runs"
  mkdir "$dir"
  cp "$dictionary/Veltra.idx" "$dictionary/VeltraCDR.idx" "$dir/"
  echo "run $runs: ${command[*]}"
  if ! (cd "$dir" && "${command[@]}" . >"$work/run$runs.out" 2>"$work/run$runs.err"); then
    echo "run $runs failed:"
    cat "$work/run$runs.err" "$work/run$runs.out"
    exit 1
  fi
  if cmp -s "$dictionary/Veltra.idx" "$dir/Veltra.idx"; then
    echo "run $runs did not commit: Veltra.idx is unchanged"
    exit 1
  fi
  runs=$((runs + 1))
  command=()
}
for arg in "$@"; do
  if [ "$arg" = "--" ]; then
    run
  else
    command+=("$arg")
  fi
done
run

status=0
for ((i = 1; i < runs; i++)); do
  for file in run.out Veltra.idx Veltra.txt tree.txt; do
    if [ "$file" = run.out ]; then
      first="$work/run0.out" other="$work/run$i.out"
    else
      first="$work/run0/$file" other="$work/run$i/$file"
    fi
    if cmp "$first" "$other"; then
      echo "run $i: $file is the same"
    else
      status=1
      [ "$file" = run.out ] && diff "$first" "$other" | head -20
    fi
  done
done
exit $status
