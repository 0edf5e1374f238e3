#!/usr/bin/env bash
source "$(dirname "$0")/common.bash"
check "help" 0 "$svtool" help
check "no command is a usage error" 2 "$svtool"
check "unknown command is a usage error" 2 "$svtool" no-such-command
check "version" 0 "$svtool" version
expect "version" '.name == "Brakkensol" and (.version | test("^[0-9]+\\.[0-9]+\\.[0-9]+$"))'
exit $fail
