#!/usr/bin/env bash
# The same seed writes the same bytes: the seed-7 songs, on the built-in sounds and on the test sample
# library, must hash as recorded in data/golden-songs.txt. After a deliberate change to what songs sound
# like, GOLDEN_RECORD=1 rewrites that file's hashes.
source "$(dirname "$0")/common.bash"
expected=$data/golden-songs.txt

literal() { printf '%s' "$1" | sed 's/[][\\.*^$|]/\\&/g'; } # a path as a sed pattern that matches only itself

# hashes SONG APP: "SONG MD5  FILE" for every file of the app folder's songs; JSON is hashed with the app
# folder's path as APP and the library's as LIB, the only things in them that vary from run to run
hashes() {
    local paths="s|$(literal "$library")|LIB|g; s|$(literal "$2")|APP|g"
    (cd "$2/Songs" && find . -type f -print0 | sort -z | while IFS= read -r -d '' f; do
        case "$f" in
            *.json) h=$(sed "$paths" "$f" | md5sum | cut -c1-32) ;;
            *) h=$(md5sum <"$f" | cut -c1-32) ;;
        esac
        echo "$1 $h  $f"
    done)
}

check "write on the built-in sounds" 0 "$svtool" --app-folder "$scratch/builtin" write --no-samples --seed 7
have_test_library || { echo "FAIL no test sample library: set SV_TEST_LIBRARY"; exit 1; }
library=$(realpath -s "$test_library") # as the songs name it: absolute, no trailing slash
check "write on the test library" 0 "$svtool" --app-folder "$scratch/library" write --library "$library" --seed 7
{ hashes builtin "$scratch/builtin"; hashes library "$scratch/library"; } >"$scratch/got.txt"

if [ "${GOLDEN_RECORD:-}" = 1 ]; then
    { grep '^#' "$expected"; cat "$scratch/got.txt"; } >"$scratch/new.txt" && mv "$scratch/new.txt" "$expected"
    echo "recorded $expected"; exit $fail
fi
if ! diff <(grep -v '^#' "$expected") "$scratch/got.txt"; then
    echo "FAIL the seed-7 songs differ from $expected (lines with < are the recorded hashes)"; fail=1
fi
exit $fail
