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
# The test sample library (support/TestLibrary.h): SV_TEST_LIBRARY, else the one CTest names.
test_library=${SV_TEST_LIBRARY:-${SV_TEST_LIBRARY_DEFAULT:-}}
# have_test_library: true when the library is there; false when none is named (a check run by hand), and
# then a failure too when the named one is missing, so a CTest run never skips the checks that read it.
have_test_library() {
    [ -n "$test_library" ] || return 1
    [ -d "$test_library/lmms" ] && return 0
    echo "FAIL the test sample library $test_library is missing: scripts/make-test-library makes it"; fail=1; return 1
}
# expect NAME JQ_FILTER: the last output must make the jq filter true
expect() {
    if ! printf '%s' "$out" | jq -e "$2" >/dev/null 2>&1; then
        echo "FAIL $1: $2 not true of: $out"; fail=1
    fi
}

# A silent 16-bit mono WAV of N samples at 8000 Hz (the bar rule reads only the header).
mkwav() {
    local file=$1 n=$2 bytes=$(($2 * 2))
    mkdir -p "$(dirname "$file")"
    {
        printf 'RIFF'; printf "%08x" $((36 + bytes)) | sed 's/\(..\)\(..\)\(..\)\(..\)/\\x\4\\x\3\\x\2\\x\1/' | xargs -0 printf
        printf 'WAVEfmt '; printf '\x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00'
        printf 'data'; printf "%08x" $bytes | sed 's/\(..\)\(..\)\(..\)\(..\)/\\x\4\\x\3\\x\2\\x\1/' | xargs -0 printf
        head -c $bytes /dev/zero
    } > "$file"
}
