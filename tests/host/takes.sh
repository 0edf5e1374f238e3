#!/usr/bin/env bash
# svhost run with takes and drops: audio dropped onto the opened song, a take recorded from --input
# while the song plays, the MIDI take, and a take cut off by SIGKILL that still reads to its last
# second. `soxi` checks every file; `svtool splice` shows the splice alone.
source "$(dirname "$0")/../cli/common.bash"
svhost=$1
svtool=$3
export HOME=$scratch/home SV_APP_FOLDER=$scratch/app
export SV_WEATHER_SEARCH_BASE=http://127.0.0.1:9 SV_WEATHER_BASE=http://127.0.0.1:9
mkdir -p "$HOME" "$SV_APP_FOLDER"

# A song of three tracks over eight-second stems: drums (a MIDI part), 808 and vocal (lead), at 88 BPM.
song=$scratch/Takes
mkdir -p "$song/stems"
for i in 1 2 3; do sox -D -n -r 48000 -c 2 -b 24 "$song/stems/0$i part.wav" synth 8 sine $((110 * i)) vol 0.2; done
jq --arg s "$song/stems" '.stems = [range(1; 4) | "\($s)/0\(.) part.wav"] | .song.parts[0].midi = true | .song.parts[2].name = "vocal (lead)"' \
    "$(dirname "$0")/../../examples/song.json" >"$song/song.json"
sox -D -n -r 44100 -c 1 -b 16 "$scratch/clip.wav" synth 2 sine 330 vol 0.5
sox -D -n -r 48000 -c 2 -b 24 "$scratch/mic.wav" synth 3 sine 440 vol 0.5
# C4 on at 0 s and off at 0.5 s (480 ticks a beat at the default 120 BPM)
printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk\x00\x00\x00\x0d\x00\x90\x3c\x64\x83\x60\x80\x3c\x00\x00\xff\x2f\x00' > "$scratch/c4.mid"

soxi_is() { # FILE RATE CHANNELS BITS SAMPLES
    local got
    got="$(soxi -r "$1") $(soxi -c "$1") $(soxi -b "$1") $(soxi -s "$1")"
    [ "$got" = "$2 $3 $4 $5" ] || { echo "FAIL soxi $1: $got, wanted $2 $3 $4 $5"; fail=1; }
}

# The splice alone: 2 s at 44.1 kHz into an 8 s stem at 1 s, then past its end.
check splice 0 "$svtool" splice "$scratch/clip.wav" "$scratch/spliced.wav" --into "$song/stems/03 part.wav" --at 48000
expect splice '.resampled and .resampledLength == 96000 and .fade == 240 and .baseLength == 384000 and .outputLength == 384000'
soxi_is "$scratch/spliced.wav" 48000 2 24 384000
check splice-past 0 "$svtool" splice "$scratch/clip.wav" "$scratch/spliced2.wav" --into "$song/stems/03 part.wav" --at 350000
expect splice-past '.outputLength == 446000'
check splice-no-at 2 "$svtool" splice "$scratch/clip.wav" "$scratch/x.wav"
check splice-bad-take 1 "$svtool" splice "$scratch/c4.mid" "$scratch/x.wav" --at 0

cp -r "$song" "$scratch/Rec" # the take checks start from the song as it is now
# Drops: into vocal (lead) at bar 1 (88 BPM: 130909 samples) and onto a new track at bar 0.
check drops 0 "$svhost" run "$scratch/d.wav" --seconds 0.2 --open "$song" --ticks 1 --drop "$scratch/clip.wav@2:1" --drop "$scratch/clip.wav@-1:0"
expect drops-messages '(.takes.messages | sort) == ["Dropped into lead, from bar 2", "New track: clip, from bar 1"]'
expect drops-queued '.takes.queued == [{"track": 0, "op": 30}, {"track": 0, "op": 30}]'
expect drops-files '(.takes.voiceFiles | map(.name)) == ["clip (dropped).wav", "lead (dropped).wav"]'
soxi_is "$song/voice/clip (dropped).wav" 48000 2 24 96000
soxi_is "$song/voice/lead (dropped).wav" 48000 2 24 384000
check bad-drop 2 "$svhost" run "$scratch/x.wav" --seconds 0.1 --drop "$scratch/clip.wav"
check bad-record 2 "$svhost" run "$scratch/x.wav" --seconds 0.1 --record 16
check missing-input 1 "$svhost" run "$scratch/x.wav" --seconds 0.1 --input "$scratch/none.wav"

# A take recorded while the song plays from its start: 2 s of microphone spliced into vocal (lead)
# from sample 0, and the MIDI file's C4 recorded into the drums part.
song=$scratch/Rec
check record 0 "$svhost" run "$scratch/r.wav" --seconds 2 --open "$song" --ticks 1 --input "$scratch/mic.wav" --record 2 --midi-take 0 --midi "$scratch/c4.mid"
expect record-messages '.takes.armed and (.takes.messages | sort) == ["Recorded 1 note into drums", "Recorded into lead"]'
# The MIDI take's notes are set as the take stops, before svhost holds the job still to list the
# queue: the job may have applied them already, so the song file shows them instead.
expect record-queued '(.takes.queued | map(.op) | sort) as $q | $q == [10, 30] or $q == [30]'
jq -e '[.song.parts[0].notes[] | select(.[0] == 0 and .[2] == 60)] | length == 1' "$song/song.json" >/dev/null \
    || { echo "FAIL record: the MIDI take's C4 is not in the drums part"; fail=1; }
expect record-files '(.takes.voiceFiles | map(.name)) == ["lead rec.wav"] and .takes.tracks[2].name == "vocal (lead)"'
[ -e "$(printf '%s' "$out" | jq -r .takes.takeFile)" ] && { echo "FAIL record: the take file was kept after its splice"; fail=1; }
[ -f "$song/voice/lead rec.wav" ] && soxi_is "$song/voice/lead rec.wav" 48000 2 24 384000

# SIGKILL in the middle of a take played at the sound card's pace: the file reads up to about its
# last second.
rm -f "$song"/voice/take*.wav
"$svhost" run "$scratch/k.wav" --seconds 7 --rate 44100 --realtime --open "$song" --ticks 1 --input "$scratch/mic.wav" --record 2 >/dev/null 2>&1 &
pid=$!
take=
for _ in $(seq 1 200); do
    take=$(ls "$song"/voice/take*.wav 2>/dev/null | head -1)
    [ -n "$take" ] && [ "$(soxi -s "$take" 2>/dev/null || echo 0)" -gt 44100 ] && break
    sleep 0.1
done
kill -KILL $pid 2>/dev/null
wait $pid 2>/dev/null
if [ -z "$take" ]; then
    echo "FAIL kill: no take file"; fail=1
else
    frames=$(soxi -s "$take")
    [ "$(soxi -r "$take") $(soxi -c "$take") $(soxi -b "$take")" = "44100 2 24" ] || { echo "FAIL kill: $(soxi "$take")"; fail=1; }
    [ "$frames" -gt 44100 ] || { echo "FAIL kill: $frames samples after a SIGKILL"; fail=1; }
    check kill-read 0 "$svtool" splice "$take" "$scratch/killed.wav" --at 0
    expect kill-read ".takeRate == 44100 and .takeLength == $frames"
fi
exit $fail
