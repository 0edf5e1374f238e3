#!/usr/bin/env bash
# svtool voice variants: the recording's mono voice and its five variants, read back with soxi and
# their pitch with aubio's tracker.
source "$(dirname "$0")/common.bash"

# The sung take the UI check uses (2 s of an A3 in stereo at 22.05 kHz), under a 50-character name.
name="A very long name for a recording of me singing abc"
cp "$data/sung-take.wav" "$scratch/$name.wav"
base=${name:0:40}

check "variants" 0 "$svtool" voice variants "$scratch/$name.wav" --out "$scratch/voices"
expect "variants" "(.files | length) == 6 and .base == \"$base\""
expect "variants" '[.files[] | select(.rate == 22050 and .channels == 1 and .bits == 16 and .peakDb <= -0.17)] | length == 6'
i=0
for suffix in "" " - Deep" " - Warm" " - Raspy" " - Bright" " - Airy"; do
    file="$scratch/voices/$base$suffix.wav"
    expect "variant $i" ".files[$i].file | endswith(\"/$base$suffix.wav\")"
    [ "$(soxi -r "$file")" = 22050 ] && [ "$(soxi -c "$file")" = 1 ] && [ "$(soxi -b "$file")" = 16 ] \
        || { echo "FAIL $file is not 16-bit mono at 22.05 kHz"; fail=1; }
    [ "$(soxi -s "$file")" = 44100 ] || { echo "FAIL $file is $(soxi -s "$file") samples long"; fail=1; }
    i=$((i + 1))
done
[ "$(ls "$scratch/voices" | wc -l)" = 6 ] || { echo "FAIL the voices folder holds: $(ls -A "$scratch/voices")"; fail=1; }

# aubio's median pitch of each, in MIDI notes, against the recording's own voice.
median() {
    aubiopitch -u midi -i "$1" 2>/dev/null | awk '$2 > 0 {print $2}' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}
if command -v aubiopitch >/dev/null; then
    own=$(median "$scratch/voices/$base.wav")
    for pair in "Deep -2" "Raspy 0" "Bright 2" "Airy 3"; do
        set -- $pair
        got=$(median "$scratch/voices/$base - $1.wav")
        awk -v o="$own" -v g="$got" -v s="$2" 'BEGIN { d = g - o - s; exit !(d < 0.3 && d > -0.3) }' \
            || { echo "FAIL $1: aubio hears $got against $own, wanted $2 semitones apart"; fail=1; }
    done
fi

check "no such recording" 1 "$svtool" voice variants "$scratch/missing.wav" --out "$scratch/other"
check "no folder" 2 "$svtool" voice variants "$scratch/$name.wav"
exit $fail
