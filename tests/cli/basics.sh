#!/usr/bin/env bash
source "$(dirname "$0")/common.bash"
check "help" 0 "$svtool" help
check "no command is a usage error" 2 "$svtool"
check "unknown command is a usage error" 2 "$svtool" no-such-command
# a typo never runs a command with a default in its place
check "unknown option" 2 "$svtool" --app-folder "$scratch/app" write --bogus-flag
grep -q "unknown option --bogus-flag" <<<"$err" && grep -q "^usage: svtool write" <<<"$err" || { echo "FAIL unknown option: $err"; fail=1; }
check "misspelt option" 2 "$svtool" --app-folder "$scratch/app" write --sed 5 --no-sample
check "option without its value" 2 "$svtool" --app-folder "$scratch/app" write --library
grep -q -- "--library needs a value" <<<"$err" || { echo "FAIL missing value: $err"; fail=1; }
[ ! -e "$scratch/app/Songs" ] || { echo "FAIL a song was written for a mistyped command"; fail=1; }
check "flags of the command's usage" 0 "$svtool" compose target --seed 3 --minor --key 2
check "version" 0 "$svtool" version
expect "version" '.name == "Brakkensol" and (.version | test("^[0-9]+\\.[0-9]+\\.[0-9]+$"))'
exit $fail
