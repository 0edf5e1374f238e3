#!/usr/bin/env bash
# Runs a GoogleTest program on a display of its own (with-display.sh): gtest-on-display.sh PROGRAM [ARGS...]
# Its status is the program's, except that a run whose every test passed and whose only sanitizer report
# is a leak in libraries unloaded by exit (foreign_leaks.py) passes: the X libraries sometimes leave
# their locale state behind when the display closes under load, and none of it is ours.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
"$here/with-display.sh" "$@" --gtest_output="json:$scratch/result.json" 2> >(tee "$scratch/stderr.log" >&2) || status=$?
wait
if [ "$status" -ne 0 ] && [ -s "$scratch/result.json" ] &&
    python3 -c 'import json, sys; r = json.load(open(sys.argv[1])); sys.exit(0 if r["tests"] > 0 and r["failures"] == 0 and r["errors"] == 0 else 1)' "$scratch/result.json" &&
    python3 "$here/foreign_leaks.py" "$scratch/stderr.log"; then
    echo "gtest-on-display: every test passed; the only leaks are in libraries unloaded at exit (not ours)"
    status=0
fi
exit "$status"
