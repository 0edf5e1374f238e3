#!/usr/bin/env bash
# svhost run --open: a song written by svtool opened through the processor's own song job and
# handed over by its housekeeping tick; a rename keeps the mix and moves "last-song.txt".
source "$(dirname "$0")/../cli/common.bash"
svhost=$1
svtool=$3
export HOME=$scratch/home SV_APP_FOLDER=$scratch/app
export SV_WEATHER_SEARCH_BASE=http://127.0.0.1:9 SV_WEATHER_BASE=http://127.0.0.1:9
mkdir -p "$HOME" "$SV_APP_FOLDER"

check write 0 "$svtool" --app-folder "$SV_APP_FOLDER" write --seed 5 --prompt "sketch 100 bpm"
folder=$(printf '%s' "$out" | jq -r .folder)
tracks=$(jq '.song.parts | length' "$folder/song.json")

check open 0 "$svhost" run "$scratch/open.wav" --seconds 0.5 --open "$folder" --ticks 2
expect rows ".song.rows | length == $tracks and all(.[]; .gain == 0 and .pan == 0 and (.mute | not))"
expect master '.song.master.preset == -1 and .song.master.gain == 0 and (.song.master.bypass | not) and .song.master.chain.on and .song.master.chain.limit[0] and (.song.master.chain.mods | all(. == false)) and .song.newSongCount == 1'
expect song ".song.songBpm == 100 and .song.songLength > 48000 and .song.readers == $tracks and (.song.barMasks | length) == $tracks and .song.pumpBeats > 0"
expect last-song ".song.lastSong == \"$folder\" and .song.folder == \"$folder\""
[ "$(cat "$SV_APP_FOLDER/last-song.txt")" = "$folder" ] || { echo "FAIL last-song.txt holds more than the path"; fail=1; }

check rename 0 "$svtool" --app-folder "$SV_APP_FOLDER" rename "$folder" "Renamed Sketch"
renamed=$(dirname "$folder")/"Renamed Sketch"
check open-renamed 0 "$svhost" run "$scratch/open2.wav" --seconds 0.1 --open "$renamed" --ticks 1
expect renamed ".song.lastSong == \"$renamed\" and (.song.rows | length) == $tracks"

# Effects switched in order after the song opened: the master keeps chain effects only, a track's chain
# comes on with its first module and goes off with its last, a track beyond the song waits unsaved.
check effects 0 "$svhost" run "$scratch/fx.wav" --seconds 0.1 --open "$renamed" --fx 1000:reverb --fx 1000:warmth \
    --fx 0:eq --fx 0:reverb --fx-off 0:eq --fx 0:room --fx 15:delay --fx-off 1:warmth
expect fx-master '.effects[0].track == 1000 and .effects[0].isOn.reverb and (.effects[0].isOn.warmth | not) and .effects[0].saved.mods[6]'
expect fx-track '.effects[1].track == 0 and .effects[1].isOn.reverb and (.effects[1].isOn.eq | not) and .effects[1].isOn.room and .effects[1].saved.on and .effects[1].saved.mods == [false,false,false,false,false,false,true] and (.effects[1].pending | not)'
expect fx-beyond '.effects[2].track == 15 and .effects[2].isOn.delay and (.effects[2].saved.on | not) and .effects[2].pending'
[ "$(jq -c '.song.parts[0].vocal.mods' "$renamed/song.json")" = "[false,false,false,false,false,false,true]" ] || { echo "FAIL the song file lacks track 0's chain"; fail=1; }
check fx-malformed 2 "$svhost" run "$scratch/x.wav" --seconds 0.1 --open "$renamed" --fx reverb
check fx-alone 2 "$svhost" run "$scratch/x.wav" --seconds 0.1 --fx 0:eq

check open-missing 1 "$svhost" run "$scratch/x.wav" --seconds 0.1 --open "$scratch/nothing"
check ticks-alone 2 "$svhost" run "$scratch/x.wav" --seconds 0.1 --ticks 3
exit $fail
