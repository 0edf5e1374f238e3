#!/usr/bin/env bash
# Key, tone and reference analysis of audio files made here with sox.
source "$(dirname "$0")/common.bash"
if ! command -v sox >/dev/null; then echo "sox not found: analysis checks skipped"; exit 0; fi

sox -n -r 44100 -c 1 -b 16 "$scratch/sine.wav" synth 3 sine 1000 gain -n -0.05
sox -n -r 44100 -c 2 -b 16 "$scratch/chord.wav" synth 4 sine 261.63 sine 329.63 sine 392.00 remix 1,2,3 1,2,3 gain -n -3
sox -n -r 44100 -c 1 -b 16 "$scratch/sharp.wav" synth 4 sine 266.05 sine 335.19 sine 398.62 remix - gain -n -3
sox -n -r 44100 -c 1 -b 16 "$scratch/short.wav" synth 0.2 sine 440
sox -n -r 48000 -c 2 -b 24 "$scratch/silence.flac" trim 0 3
printf 'RIFF....WAVEnot really audio' >"$scratch/broken.wav"
# Headers that lie: an absurd sample rate, and a data chunk claiming far more than the file holds.
patch() { cp "$1" "$2"; printf "$4" | dd of="$2" bs=1 seek="$3" conv=notrunc status=none; }
patch "$scratch/short.wav" "$scratch/rate.wav" 24 '\xff\xff\xff\x7f'
patch "$scratch/chord.wav" "$scratch/long.wav" 40 '\xf0\xff\xff\xff'
head -c 300000 "$scratch/chord.wav" >"$scratch/cut.wav" # its header still claims 4 s

check "key of a C major chord" 0 "$svtool" key "$scratch/chord.wav"
expect "C major" '.key == 0 and .minor == false and .clear == true and (.scores | length) == 24'
check "key of a chord 30 cents sharp" 0 "$svtool" key "$scratch/sharp.wav"
expect "same key, tuning read" '.key == 0 and .cents > 25 and .cents < 35'
check "key of a short file" 0 "$svtool" key "$scratch/short.wav"
expect "no key" '.key == -1 and .clear == false'
check "key of silence" 0 "$svtool" key "$scratch/silence.flac"
expect "no key" '.key == -1 and .clear == false'
check "analyse key is the same" 0 "$svtool" analyse key "$scratch/chord.wav"
expect "C major" '.key == 0'

check "tone of a full-scale sine" 0 "$svtool" tone "$scratch/sine.wav"
expect "rms and crest about 3 dB" '(.tone.rms + 3.01 | fabs) < 0.1 and (.tone.crest - 3.01 | fabs) < 0.1'
expect "rolloff at 1 kHz" '(.tone.rolloff - 1000 | fabs) < 20 and .tone.valid and (.tone.bands | length) == 10'
expect "feel fields" '.valid and .sustain > 0.9 and .onsetRate == 0'
check "tone of silence" 0 "$svtool" tone "$scratch/silence.flac"
expect "invalid defaults" '.valid == false and .tone.valid == false and .tone.rolloff == 8000'

check "absurd sample rate" 1 "$svtool" tone "$scratch/rate.wav"
[[ "$err" == *"unsupported audio format"* ]] || { echo "FAIL absurd rate: $err"; fail=1; }
# a data chunk that claims far more than the file holds reads as a cut-off file
check "absurd length" 0 "$svtool" key "$scratch/long.wav"
expect "reads what the bytes hold" '.key == 0'
check "a cut-off file" 0 "$svtool" key "$scratch/cut.wav"
expect "reads what is there" '.key == 0'

# A beat of noise clicks and a low thump with a C major pad: 120 BPM, 40 s.
sox -n -r 44100 -c 1 "$scratch/click.wav" synth 0.04 whitenoise synth 0.04 sine 80 fade 0 0.04 0.03 pad 0 0.46
sox "$scratch/click.wav" "$scratch/beat.wav" repeat 79
sox -n -r 44100 -c 1 "$scratch/pad.wav" synth 40 sine 261.63 sine 329.63 sine 392 remix - gain -n -20
sox -m "$scratch/beat.wav" "$scratch/pad.wav" "$scratch/take_07.wav" gain -n -1
sox "$scratch/take_07.wav" -c 2 "$scratch/groove 96 BPM.wav"

check "analyse a reference" 0 "$svtool" analyse "$scratch/take_07.wav"
expect "tempo and grid" '.valid and (.bpm - 120 | fabs) <= 1 and .name == "take_07"'
expect "record fields" '[.key, .minor, .hasLevels, .hasVocals, .levels, .layerBands, .groove.swing16, .tone.rms] | all(. != null)'
expect "sections" '(.sections | length) > 0 and (.sections[0] | has("name") and has("startBar") and has("bars") and has("energy") and has("chordRoots") and has("chordMinor") and has("levels") and has("present"))'
expect "mono has no vocals" '.hasVocals == false and .levels[2] == -100'
check "tempo from the file name" 0 "$svtool" analyse "$scratch/groove 96 BPM.wav"
expect "exactly the named tempo" '.bpm == 96'
check "hint over the name" 0 "$svtool" analyse "$scratch/groove 96 BPM.wav" --hint 120
expect "exactly the hint" '.bpm == 120'
check "analyse reference is the same" 0 "$svtool" analyse reference "$scratch/take_07.wav" --hint 128.5
expect "hint unrounded" '.bpm == 128.5'
check "a bad hint" 2 "$svtool" analyse "$scratch/take_07.wav" --hint fast
SV_TIMING=1 check "stage timings" 0 "$svtool" analyse "$scratch/take_07.wav"
[[ "$err" == *"layers"* ]] || { echo "FAIL stage timings: $err"; fail=1; }
check "a short reference" 0 "$svtool" analyse "$scratch/short.wav"
expect "default profile" '.valid == false and .bpm == 90 and .sections == []'

for cmd in key tone analyse; do
    check "$cmd of a missing file" 1 "$svtool" $cmd "$scratch/nothing.wav"
    [[ "$err" == *"no such file"* ]] || { echo "FAIL $cmd missing: $err"; fail=1; }
    check "$cmd of a broken file" 1 "$svtool" $cmd "$scratch/broken.wav"
    [[ "$err" == *"can't read audio"* ]] || { echo "FAIL $cmd broken: $err"; fail=1; }
    check "$cmd without a file" 2 "$svtool" $cmd
done
exit $fail
