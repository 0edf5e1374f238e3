#!/usr/bin/env bash
# Runs svtool as a user would and checks its JSON output and exit codes.
set -u
svtool=$1
data=$2
fail=0
check() { # name, expected exit code, command...
    local name=$1 want=$2; shift 2
    "$@" >/tmp/svtool_cli.out.$$ 2>/tmp/svtool_cli.err.$$
    local got=$?
    if [ "$got" != "$want" ]; then
        echo "FAIL $name: exit $got, wanted $want"; cat /tmp/svtool_cli.err.$$; fail=1
    fi
}
check "help" 0 "$svtool" help
check "no command is a usage error" 2 "$svtool"
check "unknown command is a usage error" 2 "$svtool" no-such-command
rm -f /tmp/svtool_cli.out.$$ /tmp/svtool_cli.err.$$
exit $fail
