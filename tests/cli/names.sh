#!/usr/bin/env bash
# Display names, the direct track setters of `svtool edit`, the pack rows and switches, and the
# song form of the one-shot picker.
source "$(dirname "$0")/common.bash"
example=$(dirname "$0")/../../examples/song.json
export SV_APP_FOLDER="$scratch/app"

check "nice names" 0 "$svtool" nice Pad_Dark_Am Bass_Eb Csus_loop
expect "keys read as keys" '[.[].nice] == ["Pad Dark · A minor", "Bass Eb", "Csus loop"] and .[0].text == "Pad_Dark_Am"'
check "nice sources" 0 "$svtool" nice "splice: Guitar_Cmaj" plain_Am --source
expect "after the source name" '[.[].nice] == ["splice: Guitar · C major", "plain_Am"]'
check "nice needs a name" 2 "$svtool" nice

# A saved song of three tracks with stems, as the track edits check builds one.
song="$scratch/Direct"
mkdir -p "$song/stems"
python3 - "$song/stems" <<'PY'
import struct, sys, wave
for i in range(3):
    w = wave.open(f"{sys.argv[1]}/0{i + 1} part.wav", "wb"); w.setnchannels(2); w.setsampwidth(2); w.setframerate(48000)
    w.writeframes(struct.pack("<hh", 0, 0) * 4800); w.close()
PY
jq --arg d "$song/stems" '{version: 1, song: (.song | .sections = [["verse", 0, 2, 0.6]] | .parts = .parts[0:3]),
  stems: [range(3) | "\($d)/0\(. + 1) part.wav"]}' "$example" >"$song/song.json"
part() { jq -c ".song.parts[$1]$2" "$song/song.json"; }

check "lock" 0 "$svtool" edit "$song" --track 1 --lock on
expect "locked, no new version" '.tracks[1].locked == true and .tracks[0].locked == false and .songVersion == 1'
[ "$(part 1 .locked)" = true ] || { echo "FAIL lock saved: $(part 1 .locked)"; fail=1; }
check "lock takes on or off" 2 "$svtool" edit "$song" --track 1 --lock maybe

check "colour" 0 "$svtool" edit "$song" --track 2 --colour FF3366CC
expect "colour shown" '.tracks[2].colour == "FF3366CC"'
[ "$(part 2 .colour)" = 4281558732 ] || { echo "FAIL colour saved: $(part 2 .colour)"; fail=1; }
check "colour takes hex" 2 "$svtool" edit "$song" --track 2 --colour blue

check "split" 0 "$svtool" edit "$song" --track 0 --split 2048
check "another split" 0 "$svtool" edit "$song" --track 0 --split 4096
check "split off" 0 "$svtool" edit "$song" --track 0 --split 2048 --off
expect "one split left" '.tracks[0].splits == [4096]'

check "group" 0 "$svtool" edit "$song" --tracks -1,2,40 --group keys
expect "only the valid track" '[.tracks[].group] == ["drums", "", "keys"]'
check "group needs tracks" 2 "$svtool" edit "$song" --group keys

echo '{"on": true}' >"$scratch/chain.json"
check "chain" 0 "$svtool" edit "$song" --track 1 --chain "$scratch/chain.json"
expect "applied" '.applied == true and .chainChanges == 1 and .songVersion == 1'
[ "$(part 1 .vocal.on)" = true ] || { echo "FAIL chain saved: $(part 1 .vocal)"; fail=1; }
check "chain on no track is refused" 1 "$svtool" edit "$song" --track 9 --chain "$scratch/chain.json"
expect "not applied" '.applied == false and .chainChanges == 0'
echo '[1]' >"$scratch/notchain.json"
check "a chain file holds an object" 1 "$svtool" edit "$song" --track 1 --chain "$scratch/notchain.json"

check "rename" 0 "$svtool" edit "$song" --track 1 --rename "  Lead line "
expect "renamed, a new version" '.tracks[1].name == "Lead line" and .applied == true and .songVersion == 2'
[ "$(part 1 .name)" = '"Lead line"' ] || { echo "FAIL rename saved: $(part 1 .name)"; fail=1; }
check "rename of no track is refused" 1 "$svtool" edit "$song" --track 9 --rename x
check "rename takes a name" 2 "$svtool" edit "$song" --track 1 --rename "  "
check "rename group" 0 "$svtool" edit "$song" --rename-group keys "Soft keys"
expect "the group renamed, no new version" '[.tracks[].group] == ["drums", "", "Soft keys"] and .songVersion == 1'
check "rename of no group is refused" 1 "$svtool" edit "$song" --rename-group nothing else
check "rename group takes two names" 2 "$svtool" edit "$song" --rename-group keys

# Pack rows of a scanned library: the WAVS pack starts off, folders on.
lib="$scratch/lib"
mkwav "$lib/WAVS/Samples/Soul Kit/kick_01.wav" 800
mkwav "$lib/WAVS/Samples/Soul Kit/snare_01.wav" 800
mkwav "$lib/mine/Keys/clap_01.wav" 800
check "packs before a scan" 1 "$svtool" packs
check "scan" 0 "$svtool" scan "$lib"
check "packs" 0 "$svtool" packs
expect "rows by source" '[.[] | [.kind, .pack, .count, .on]] == [[1, "WAVS", 2, false], [2, "mine", 1, true]] and (.[0].names | sort) == ["kick_01", "snare_01"]'
check "switch a pack on" 0 "$svtool" packs set 1 WAVS on
expect "on" '.on == true'
check "switch a pack off" 0 "$svtool" packs set 2 mine off
check "packs again" 0 "$svtool" packs
expect "switched" '[.[].on] == [true, false]'
[ "$(cat "$SV_APP_FOLDER/sources.json")" = $'{"on": ["1|WAVS"], "off": ["2|mine"]}\r' ] || { echo "FAIL sources.json: $(cat -A "$SV_APP_FOLDER/sources.json")"; fail=1; }
check "a source is 0 to 2" 2 "$svtool" packs set 3 Keys on

# The song form on the test library: the same seed gives the same picks.
if have_test_library; then
    export SV_APP_FOLDER="$scratch/app2"
    check "listen to the test library" 0 "$svtool" scan "$test_library" --listen
    check "hook shots" 0 "$svtool" oneshots --song "$example" --seed 3
    first=$(printf '%s' "$out" | jq -c .paths)
    expect "at most 8" '(.paths | length) <= 8 and .bass == false'
    check "hook shots again" 0 "$svtool" oneshots --song "$example" --seed 3
    [ "$(printf '%s' "$out" | jq -c .paths)" = "$first" ] || { echo "FAIL the same seed picked other shots"; fail=1; }
    check "808 shots" 0 "$svtool" oneshots --song "$example" --bass --seed 3
    expect "at most 8" '(.paths | length) <= 8 and .bass == true'
fi
check "oneshots needs a song" 2 "$svtool" oneshots
check "seed is whole" 2 "$svtool" oneshots --song "$example" --seed 1.5
exit $fail
