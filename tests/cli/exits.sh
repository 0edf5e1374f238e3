#!/usr/bin/env bash
# Exit codes say what happened: a failed or refused edit or rename exits 1 with its status, a
# mistyped command 2 with the usage line, and a song that can't be saved is said before rendering.
source "$(dirname "$0")/common.bash"
example=$(dirname "$0")/../../examples/song.json
export SV_APP_FOLDER="$scratch/app"
song="$scratch/app/Songs/Song One"
mkdir -p "$song/stems"
python3 - "$song/stems" <<'PY'
import struct, sys, wave
for i in range(3):
    w = wave.open(f"{sys.argv[1]}/0{i + 1} part.wav", "wb"); w.setnchannels(2); w.setsampwidth(2); w.setframerate(48000)
    w.writeframes(struct.pack("<hh", 100, 100) * 4800)
    w.close()
PY
jq '{version: 1, song: (.song | .title = "Song One"), stems: [range(3) | "stems/0\(. + 1) part.wav"], editCounter: 3}' "$example" >"$song/song.json"

# a song too long to hold fails at stage 5, and says why
long="$scratch/app/Songs/Long"
cp -r "$song" "$long"
jq '.song.sections[-1][2] = 100000' "$song/song.json" >"$long/song.json"
check "a render too long to hold" 1 "$svtool" edit "$long" --track 0 --op change
expect "stage 5 with its sentence" '.stage == 5 and (.message | startswith("not enough memory for a song this long"))'
check "a tempo too slow to hold" 1 "$svtool" edit "$long" --bpm 40
expect "stage 5 again" '.stage == 5 and (.message | startswith("not enough memory for a song this long"))'
# refusals change nothing and are no success
for edit in "--track 9 --op change" "--track 1 --op add-instrument" "--track 9 --lock on" "--bpm 0.01"; do
    # shellcheck disable=SC2086
    check "a refused edit ($edit)" 1 "$svtool" edit "$song" $edit
    expect "refused ($edit)" '.changed == false and .stage == 4'
    grep -q "the edit changed nothing" <<<"$err" || { echo "FAIL refused edit not said: $err"; fail=1; }
done
# A full disk (files limited to 2 KB, the limit's signal ignored): an edit whose stem or song file
# can't be written says so and fails, and the song on disk stays as it was.
full="$scratch/app/Songs/Full"
cp -r "$song" "$full"
full_disk() { bash -c 'trap "" XFSZ; ulimit -f 2; exec "$@"' full_disk "$@"; }
for edit in "--track 1 --op change" "--track 1 --lock on"; do
    # shellcheck disable=SC2086
    check "a full disk ($edit)" 1 full_disk "$svtool" edit "$full" $edit
    expect "not saved ($edit)" '.saved == false and .stage == 5 and .message == "couldn'"'"'t save the song. is your Music folder writable?"'
    grep -q "couldn't save the song" <<<"$err" || { echo "FAIL the full disk isn't said: $err"; fail=1; }
done
check "the song after a full disk" 0 "$svtool" open "$full"
expect "as it was" '.tracks[1].locked | not'

check "an edit that changes the song" 0 "$svtool" edit "$song" --track 1 --lock on
expect "locked" '.tracks[1].locked and (has("changed") | not)'

# names are taken as they are: "~" is no home folder, "--" ends the options
check "rename to ~" 0 "$svtool" rename "$song" "~"
expect "renamed to ~" '.title == "~" and (.folder | startswith("'"$scratch/app/Songs/"'"))'
moved=$(jq -r .folder <<<"$out")
[ -f "$moved/song.json" ] || { echo "FAIL ~ was not moved into Songs"; fail=1; }
check "rename to --help after --" 0 "$svtool" rename "$moved" -- --help
expect "renamed to --help" '.title == "--help" and (.folder | endswith("/Songs/--help"))'
check "a name that cleans to nothing" 1 "$svtool" rename "$scratch/app/Songs/--help" "  "
expect "the title stays" '.title == "--help"'
check "the same title again" 0 "$svtool" rename "$scratch/app/Songs/--help" "--help" --
check "--help alone still helps" 0 "$svtool" rename "$scratch/app/Songs/--help" --help

# mistakes in the command line: exit 2 with the usage line, nothing written
check "--library with an empty value" 2 "$svtool" write --library ""
grep -q "^usage: svtool write" <<<"$err" && ! grep -q "no such folder" <<<"$err" || { echo "FAIL empty library: $err"; fail=1; }
check "--library= with nothing" 2 "$svtool" write --library=
check "a misspelt edit flag" 2 "$svtool" edit "$scratch/app/Songs/--help" --trak 1 --op change

# an app folder that can't be written is said before anything renders; the prompt's reading is said
touch "$scratch/file"
check "an unwritable app folder" 1 "$svtool" --app-folder "$scratch/file/app" write --no-samples --seed 3 --prompt "dark trap at 140 bpm"
expect "can't save" '.stage == 5 and (.message | startswith("couldn'"'"'t save the song"))'
grep -q "recording" <<<"$err" && { echo "FAIL rendered before saying the folder can't be written: $err"; fail=1; }
grep -q "the prompt read as: trap" <<<"$err" || { echo "FAIL the prompt's reading isn't said: $err"; fail=1; }
check "a prompt of nothing known" 1 "$svtool" --app-folder "$scratch/file/app" write --no-samples --seed 3 --prompt "purple elephants"
grep -q "nothing in the prompt was understood" <<<"$err" || { echo "FAIL a prompt of nothing known is not said: $err"; fail=1; }
exit $fail
