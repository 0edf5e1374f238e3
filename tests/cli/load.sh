#!/usr/bin/env bash
# The sound page's loaders as svtool prints them: a sample, an instrument of velocity layers, vocal
# chops and base names, on files made here with sox (and ffmpeg for an MP3) and the test library.
source "$(dirname "$0")/common.bash"

check "base names" 0 "$svtool" load base "Piano C4 Soft" piano-c4.hard soft Kick_01 "pad vel v5 P FF"
expect "velocity words dropped" '[.[].base] == ["piano_c4", "piano_c4", "", "kick_01", "pad_vel_v5"]'
check "base needs a name" 2 "$svtool" load base

printf 'RIFF....WAVEnot really audio' >"$scratch/broken.wav"
check "broken sample" 1 "$svtool" load sample "$scratch/broken.wav"
check "missing instrument" 1 "$svtool" load instrument "$scratch/none.wav"
check "broken chops" 1 "$svtool" load chops "$scratch/broken.wav"
check "a key out of range" 2 "$svtool" load chops "$scratch/broken.wav" --key 12
check "minor without a key" 2 "$svtool" load chops "$scratch/broken.wav" --minor

if command -v sox >/dev/null; then
    sox -D -n -r 48000 -c 1 -b 16 "$scratch/a4.wav" synth 1 sine 440 gain -n -6
    check "a pitched sample" 0 "$svtool" load sample "$scratch/a4.wav"
    expect "A4, fold 8, 10 ms fades" '.info == "pitch A4" and .foldRange == 8 and .fade == 480 and (.rootHz - 440 | fabs) < 2 and (.peaks | length) == 400'

    mkdir -p "$scratch/piano"
    sox -D -n -r 48000 -c 2 -b 16 "$scratch/piano/Piano C4 soft.wav" synth 1 sine 261.63 gain -n -3
    sox -D -n -r 48000 -c 2 -b 16 "$scratch/piano/Piano C4 hard.wav" synth 1 sine 261.63 gain -n -20
    sox -D -n -r 48000 -c 2 -b 16 "$scratch/piano/piano-c4.medium.flac" synth 1 sine 261.63 gain -n -10
    sox -D -n -r 48000 -c 2 -b 16 "$scratch/piano/Piano C5.wav" synth 1 sine 523.25 gain -n -3
    check "an instrument of three layers" 0 "$svtool" load instrument "$scratch/piano/Piano C4 soft.wav"
    expect "quietest first, even velocity ranges" '(.layers | length) == 3 and (.layers[0].file | endswith("hard.wav")) and (.layers[2].file | endswith("soft.wav")) and .layers[1].velocityLow > 0.33 and .layers[1].velocityHigh < 0.67'
    expect "texts" '.info == "3 velocity layers, recorded at C4" and .base == "piano_c4" and (.peaks | length) == 240'

    if command -v ffmpeg >/dev/null; then
        ffmpeg -nostdin -v error -i "$scratch/a4.wav" -b:a 128k "$scratch/piano/Piano C4 loud.mp3"
        cp "$scratch/piano/Piano C4 loud.mp3" "$scratch/piano/Piano C4 v2.mp3"
        check "an MP3 is its own first layer" 0 "$svtool" load instrument "$scratch/piano/Piano C4 loud.mp3"
        expect "siblings only WAV, AIFF and FLAC" '(.layers | length) == 4 and ([.layers[].file | select(endswith(".mp3"))] | length) == 1 and (.root - 69 | fabs) < 0.2'
    fi

    # Syllables: 0.15 s of tone, 0.15 s of silence, five times.
    for i in 1 2 3 4 5; do sox -D -n -r 48000 -c 1 -b 16 "$scratch/s$i.wav" synth 0.15 sine 415.3 pad 0 0.15; done
    sox -D "$scratch"/s[1-5].wav "$scratch/phrase.wav" pad 0.1 0
    check "chops of a phrase" 0 "$svtool" load chops "$scratch/phrase.wav"
    expect "one chop a syllable" '(.chops | length) == 5 and .grid == false and .tuned == false and .info == "5 chops on C3 to E3: play them in Play mode" and .chops[0].start == 3840'
    check "chops tuned to D minor" 0 "$svtool" load chops "$scratch/phrase.wav" --key 2 --minor
    expect "tuned first" '.tuned == true and (.chops | length) == 5'
    sox -D -n -r 48000 -c 1 -b 16 "$scratch/silence.wav" trim 0 2
    check "chops of silence" 1 "$svtool" load chops "$scratch/silence.wav"
fi

if have_test_library; then
    check "a library bass as the sample" 0 "$svtool" load sample "$test_library/lmms/basses/bass01.wav"
    expect "prepared" '.samples >= 4096 and (.info | startswith("pitch ") or . == "texture (no clear pitch)")'
    check "a library beat as chops" 0 "$svtool" load chops "$test_library/lmms/beats/break01.wav"
    expect "some chops" '(.chops | length) > 1 and (.chops | length) <= 24'
fi
exit $fail
