#!/usr/bin/env bash
source "$(dirname "$0")/common.bash"

# A short song ("sketch") keeps the renders quick; everything else is a whole write.
app="$scratch/app"
write() { "$svtool" --app-folder "$app" write "$@"; }

check "write on the built-in sounds" 0 write --seed 7 --prompt "sketch 100 bpm"
expect "done, in the Songs folder" '.stage == 4 and (.message | endswith(" is ready. locators: drag the locators button onto any track in ableton")) and (.folder | test("/Songs/"))'
folder=$(printf '%s' "$out" | jq -r .folder)
title=$(basename "$folder")
for f in song.json plan.json stems "$title - full mix.wav" "$title.mid"; do
    [ -e "$folder/$f" ] || { echo "FAIL $f missing from the song folder"; fail=1; }
done
cmp -s "$app/latest-song.json" "$folder/plan.json" || { echo "FAIL latest-song.json differs from plan.json"; fail=1; }
# the song the standalone application reopens in this app folder
[ "$(cat "$app/last-song.txt")" = "$folder" ] || { echo "FAIL last-song.txt doesn't name the song written"; fail=1; }
jq -e '.song.parts | map(select(.kind == 5)) | .[0].remix == "a new groove, played on coded drums"' "$folder/song.json" >/dev/null \
    || { echo "FAIL the drums aren't the coded drums"; fail=1; }
# progress on standard error: (0.02 writing, too brief to be sure to see here), 0.05 recording, ..., 1 done
grep -q "^\[3\] 0.05 recording \"$title\"...$" <<<"$err" || { echo "FAIL no recording line"; fail=1; }
grep -q '^\[4\] 1.00 ' <<<"$err" || { echo "FAIL no done line"; fail=1; }
awk '/^\[3\]/ { p = $2 + 0; if (p < last) bad = 1; last = p } END { exit bad }' <<<"$err" || { echo "FAIL render progress went back"; fail=1; }

check "the same song again" 0 write --seed 7 --prompt "sketch 100 bpm"
expect "lands beside the first" ".folder == \"$folder 2\""
[ "$(cat "$app/last-song.txt")" = "$folder 2" ] || { echo "FAIL last-song.txt doesn't name the newer song"; fail=1; }

# One-shots only: nothing fits a samples-only song, and nothing is written.
mkdir -p "$scratch/shots"
for n in 36 38 42; do "$svtool" drum-hit "$scratch/shots/hit $n.wav" --note $n >/dev/null; done
mv "$scratch/shots/hit 36.wav" "$scratch/shots/kick.wav"; mv "$scratch/shots/hit 38.wav" "$scratch/shots/snare.wav"
mv "$scratch/shots/hit 42.wav" "$scratch/shots/hat.wav"
songs_before=$(ls "$app/Songs" | wc -l)
check "samples only from one-shots" 1 write --library "$scratch/shots" --samples-only --seed 2
expect "no loops sentence" '.stage == 5 and .message == "no loops in your library match this key and tempo. try \"write another\", or turn off samples only." and .folder == null'
[ "$(ls "$app/Songs" | wc -l)" == "$songs_before" ] || { echo "FAIL a folder was written"; fail=1; }

printf 'not audio' >"$scratch/ref.wav"
check "unreadable reference" 1 write --reference "$scratch/ref.wav" --seed 2
expect "can't open" '.stage == 5 and .message == "couldn'"'"'t open that file. try a wav, aiff, flac or mp3."'
[ "$(ls "$app/Songs" | wc -l)" == "$songs_before" ] || { echo "FAIL a song was written after a failed reference"; fail=1; }
[ "$(cat "$app/last-song.txt")" = "$folder 2" ] || { echo "FAIL a failed write changed last-song.txt"; fail=1; }

check "both sample switches" 2 write --samples-only --no-samples
check "bad takes" 2 write --takes 0
check "missing library" 1 write --library "$scratch/nowhere"

# Takes and the real library are slow under the sanitizers; the song job's tests cover takes there.
case "$svtool" in *asan*|*tsan*) exit $fail ;; esac

app="$scratch/app4"
check "daw tempo off the song's" 0 write --seed 7 --prompt "sketch 100 bpm" --daw-tempo 120 --no-samples
expect "tempo sentence" '.stage == 4 and (.message | test(" is at 100 bpm: set your project to 100 \\(the locators helper does it for you\\)$"))'

app="$scratch/app2"
check "three takes" 0 write --seed 9 --takes 3 --prompt "sketch 90 bpm"
expect "takes sentence" '.stage == 4 and .message == "3 takes written: click Take 1, 2, 3 to compare, and mix takes to combine them"'
first=$(printf '%s' "$out" | jq -r .folder)
jq -e '.takes | length == 3' "$first/song.json" >/dev/null || { echo "FAIL the first take doesn't list three takes"; fail=1; }
while IFS= read -r take; do
    [ -f "$take/song.json" ] || { echo "FAIL take folder $take missing"; fail=1; }
done < <(jq -r '.takes[]' "$first/song.json")
[ "$(ls "$app/Songs" | wc -l)" == 3 ] || { echo "FAIL three takes left $(ls "$app/Songs" | wc -l) folders"; fail=1; }

if have_test_library; then
    app="$scratch/app3"
    check "write from the library" 0 write --library "$test_library" --seed 3 --prompt "sketch 100 bpm"
    expect "done" '.stage == 4'
    used=$(jq -r .used "$(printf '%s' "$out" | jq -r .folder)/song.json")
    grep -q "drums: " <<<"$used" || { echo "FAIL the used text names no library kit: $used"; fail=1; }
fi
exit $fail
