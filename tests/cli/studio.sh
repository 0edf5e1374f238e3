#!/usr/bin/env bash
source "$(dirname "$0")/common.bash"
song="$scratch/song.json"
echo '{"title": "t", "bpm": 120, "sections": [["verse", 0, 2, 0.5]], "parts": [{"name": "keys", "kind": 0}, {"name": "lead vox", "kind": 1}, {"name": "bass", "kind": 4}]}' > "$song"
mkdir -p "$scratch/stems"
check "play needs --seconds" 2 "$svtool" play --song "$song" --stems "$scratch/stems" "$scratch/x.wav"
check "play without stems folder" 1 "$svtool" play --song "$song" --stems "$scratch/nowhere" --seconds 1 "$scratch/x.wav"
check "play with no readable stem" 1 "$svtool" play --song "$song" --stems "$scratch/stems" --seconds 1 "$scratch/x.wav"
if command -v sox >/dev/null; then
    sox -n -r 48000 -c 2 -b 24 "$scratch/stems/01 keys.wav" synth 4 sine 300 gain -12
    sox -n -r 48000 -c 1 -b 24 "$scratch/stems/02 lead vox.wav" synth 4 sine 500 gain -12
    # track 3 has no stem: it plays silence
    check "play" 0 "$svtool" play --song "$song" --stems "$scratch/stems" --seconds 2 --block 256 "$scratch/mix.wav"
    expect "two seconds of both stems" '.frames == 96000 and .stemFrames == 192000 and .stems[2] == null and .peaks[0].left > 0.2 and .peaks[1].left > 0.2 and .levels.peakDb > -12'
    echo '[{"mute": true}, {"gain": -100}]' > "$scratch/mute.json"
    check "play muted" 0 "$svtool" play --song "$song" --stems "$scratch/stems" --mix "$scratch/mute.json" --seconds 1 "$scratch/muted.wav"
    expect "muted and silenced tracks add nothing" '.levels.peakDb < -99'
    echo '{"studioMix": [{"echo": 1, "pan": 7}], "pump": 1}' > "$scratch/echo.json"
    check "play with a studioMix object" 0 "$svtool" play --song "$song" --stems "$scratch/stems" --mix "$scratch/echo.json" --seconds 1 "$scratch/echo.wav"
    echo '{"studioMix": "no"}' > "$scratch/bad.json"
    check "play with a broken mix file" 1 "$svtool" play --song "$song" --stems "$scratch/stems" --mix "$scratch/bad.json" --seconds 1 "$scratch/bad.wav"
    check "print" 0 "$svtool" print --song "$song" --stems "$scratch/stems" --track 1 "$scratch/print.wav"
    expect "printed" '.stem == "02 lead vox.wav" and .frames == 192000'
    check "print a track without a stem" 1 "$svtool" print --song "$song" --stems "$scratch/stems" --track 2 "$scratch/print.wav"
    check "print a track the song lacks" 1 "$svtool" print --song "$song" --stems "$scratch/stems" --track 5 "$scratch/print.wav"
fi
check "print needs --track" 2 "$svtool" print --song "$song" --stems "$scratch/stems" "$scratch/print.wav"
exit $fail
