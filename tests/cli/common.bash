# Sourced by the cli/*.sh checks: `check NAME EXPECTED_EXIT COMMAND...` runs a command, keeps its
# output in $out and $err, and records a failure when the exit code differs.
svtool=$1
data=$2
fail=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
check() {
    local name=$1 want=$2; shift 2
    "$@" >"$scratch/out" 2>"$scratch/err"
    local got=$?
    out=$(cat "$scratch/out"); err=$(cat "$scratch/err")
    if [ "$got" != "$want" ]; then
        echo "FAIL $name: exit $got, wanted $want"; echo "$err"; fail=1
    fi
}
# expect NAME JQ_FILTER: the last output must make the jq filter true
expect() {
    if ! printf '%s' "$out" | jq -e "$2" >/dev/null 2>&1; then
        echo "FAIL $1: $2 not true of: $out"; fail=1
    fi
}
