#!/usr/bin/env bash
# svhost and what the processor hands to a DAW: the 30 programs, a program change as a host makes
# it, the recent-notes file after the live instrument played, and the helper files.
source "$(dirname "$0")/../cli/common.bash"
svhost=$1
export HOME=$scratch/home SV_APP_FOLDER=$scratch/app TMPDIR=$scratch/tmp SV_DOCUMENTS_FOLDER=$scratch/documents
export SV_WEATHER_SEARCH_BASE=http://127.0.0.1:9 SV_WEATHER_BASE=http://127.0.0.1:9
mkdir -p "$HOME" "$SV_APP_FOLDER" "$TMPDIR"

check info 0 "$svhost" info
expect programs '(.programs | length) == 30 and .programs[0] == "pure weather" and .programs[19] == "lullaby" and .programs[29] == "rain on tin roof"'

check "program 99" 0 "$svhost" run "$scratch/p.wav" --seconds 0.1 --program 99
expect "program 99" '.program.current == 29 and .program.gestures == 16 and .program.gesturesEnded == 16 and .program.values.atmos > 0.69 and .program.values.atmos < 0.71 and .program.values.sound == 0 and (.program.values | length) == 16'
check "program -5" 0 "$svhost" run "$scratch/p.wav" --seconds 0.1 --program -5 --set key=5
expect "program -5" '.program.current == 0 and .program.values.key == 0 and .program.values.grain == 140 and .program.name == "pure weather"'
check "program bloom" 0 "$svhost" run "$scratch/p.wav" --seconds 0.1 --program 24
expect "program bloom" '.program.values.grain == 300 and .program.values.sound == 3 and (.program.parametersTouched | length) == 16'
check "no program" 0 "$svhost" run "$scratch/p.wav" --seconds 0.1
expect "no program" '.program == null and .recentNotes == null'

check "export notes" 0 "$svhost" run "$scratch/live.wav" --seconds 4 --set play=1 --export-notes
expect "export notes" '.recentNotes.bytes > 0 and .recentNotes.notesHeld > 0 and (.recentNotes.file | startswith(env.TMPDIR + "/Brakkensol/Brakkensol - Tokyo - ")) and (.recentNotes.file | endswith(".mid"))'
mid=$(printf '%s' "$out" | jq -r .recentNotes.file)
if ! midicsv "$mid" 2>/dev/null | grep -q 'Title_t, "Brakkensol"'; then echo "FAIL midicsv can't read the exported notes $mid"; fail=1; fi
check "export nothing" 0 "$svhost" run "$scratch/quiet.wav" --seconds 0.1 --set live=0 --export-notes
expect "export nothing" '.recentNotes.file == "" and .recentNotes.bytes == 0'

export scratch_helper="$scratch/helper app"
check helper 0 "$svhost" helper "$scratch/helper app"
expect helper '(.device == env.scratch_helper + "/Ableton Helper/Brakkensol Song Helper.amxd") and .deviceBytes > 33 and (.scripts | length) == 3'
[ -z "$(ls -A "$HOME")" ] || { echo "FAIL svhost wrote into HOME: $(ls -A "$HOME")"; fail=1; }
check "helper usage" 2 "$svhost" helper
exit $fail
