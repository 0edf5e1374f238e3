#!/usr/bin/env bash
source "$(dirname "$0")/common.bash"
example=$(dirname "$0")/../../examples/song.json

check "check the example" 0 "$svtool" song check "$example"
expect "example summary" '.ok == true and .parts == 3 and .sections == 4 and .bpm == 88'

# wrapped form: written into a song folder, read back from the folder
check "roundtrip wrapped" 0 "$svtool" song roundtrip "$example" "$scratch/one/song.json"
expect "roundtrip says wrapped" '.wrapped == true'
jq -e '.song.parts | length == 3' "$scratch/one/song.json" >/dev/null || { echo "FAIL wrapped file is not JSON with the song under song"; fail=1; }
check "check a song folder" 0 "$svtool" song check "$scratch/one"
check "second roundtrip" 0 "$svtool" song roundtrip "$scratch/one" "$scratch/two.json"
cmp -s "$scratch/one/song.json" "$scratch/two.json" || { echo "FAIL second roundtrip is not byte-identical"; fail=1; }

# bare form stays bare
jq '.song' "$example" >"$scratch/bare.json"
check "roundtrip bare" 0 "$svtool" song roundtrip "$scratch/bare.json" "$scratch/bare-out.json"
expect "roundtrip says bare" '.wrapped == false'
jq -e '.parts | length == 3' "$scratch/bare-out.json" >/dev/null || { echo "FAIL bare file lost its form"; fail=1; }

# refusals: one clear line, exit 1
refuse() { # NAME JSON WORD
    printf '%s' "$2" >"$scratch/bad.json"
    check "$1" 1 "$svtool" song check "$scratch/bad.json"
    if [ "$(printf '%s\n' "$err" | wc -l)" != 1 ] || ! grep -qi "$3" <<<"$err"; then
        echo "FAIL $1: wanted one line about $3, got: $err"; fail=1
    fi
}
refuse "zero bpm" '{"bpm": 0, "parts": [], "sections": [["a", 0, 4, 1]]}' bpm
refuse "no sections" '{"bpm": 90, "parts": []}' sections
refuse "not an object" '[1, 2]' object
refuse "no parts" '{"bpm": 90, "sections": [["a", 0, 4, 1]]}' parts
refuse "broken JSON" '{"bpm": ' "JSON"
check "missing file" 1 "$svtool" song check "$scratch/nothing-here.json"
check "roundtrip of a refused song" 1 "$svtool" song roundtrip "$scratch/bad.json" "$scratch/never.json"
[ -e "$scratch/never.json" ] && { echo "FAIL refused song was written"; fail=1; }
check "missing argument" 2 "$svtool" song roundtrip "$example"

# settings, in an app folder given on the command line
app="$scratch/app"
check "set a number" 0 "$svtool" --app-folder "$app" setting set uiScale 1.25
check "set a bool" 0 "$svtool" --app-folder "$app" setting set tourDone true
check "set an array" 0 "$svtool" --app-folder "$app" setting set hiddenVoices '[1,2]'
check "set text" 0 "$svtool" --app-folder "$app" setting set voice 'warm alto'
check "get a number" 0 "$svtool" --app-folder "$app" setting get uiScale
expect "number kept" '.value == 1.25'
check "get an array" 0 "$svtool" --app-folder "$app" setting get hiddenVoices
expect "array kept" '.value == [1,2]'
check "get text" 0 "$svtool" --app-folder "$app" setting get voice
expect "text kept" '.value == "warm alto"'
check "get a missing key" 0 "$svtool" --app-folder "$app" setting get nope
expect "missing key" '.set == false and .value == null'
jq -e '.uiScale == 1.25 and .tourDone == true' "$app/settings.json" >/dev/null || { echo "FAIL settings.json is not the JSON written"; fail=1; }
SV_APP_FOLDER="$app" check "environment names the app folder" 0 "$svtool" setting get tourDone
expect "environment app folder" '.value == true'
exit $fail
