#!/usr/bin/env bash
# svtool stack's files read by outside tools: soxi for the channels, depth, rate and length, aubio for
# the pitch a harmony sings over the vocal; a silent vocal, a taken name and a vocal that isn't audio.
source "$(dirname "$0")/common.bash"
vocal="$scratch/vocal.wav"
# Half a second of silence, then A4 with a few harmonics for two seconds: a mono "sung" note.
sox -n -r 44100 -c 1 -b 16 "$scratch/note.wav" synth 2 sawtooth 440 lowpass 3000 gain -12
sox -n -r 44100 -c 1 -b 16 "$scratch/quiet.wav" trim 0 0.5
sox "$scratch/quiet.wav" "$scratch/note.wav" "$vocal"

soxi_is() { # FILE FIELD WANTED NAME
    local got; got=$(soxi "-$2" "$1" 2>&1)
    [ "$got" = "$3" ] || { echo "FAIL $4: soxi -$2 says '$got', wanted '$3'"; fail=1; }
}
median_hz() { # FILE FROM TO: aubio's median pitch between two times
    aubio pitch -m yinfft "$1" 2>/dev/null | awk -v a="$2" -v b="$3" '$1 >= a && $1 <= b && $2 > 50 { print $2 }' |
        sort -g | awk '{ v[NR] = $1 } END { print (NR ? v[int((NR + 1) / 2)] : 0) }'
}

# C major: the A's third above is its C (523 Hz), its fifth below a D (294 Hz).
check "harmony above" 0 "$svtool" stack harmony-above "$vocal" "$scratch/above.wav" --key C
expect "harmony above printed" '.ok and .voices == 2 and .rate == 44100 and .samples == 110250 and .regionStart == 19845 and .peak > 0.01'
soxi_is "$scratch/above.wav" c 2 "the stack is stereo"
soxi_is "$scratch/above.wav" b 24 "the stack's depth"
soxi_is "$scratch/above.wav" r 44100 "the stack keeps the vocal's rate"
soxi_is "$scratch/above.wav" s 110250 "the stack is as long as the vocal"
above=$(median_hz "$scratch/above.wav" 1.0 2.2)
awk -v f="$above" 'BEGIN { exit !(f > 508 && f < 538) }' || { echo "FAIL the third above sings $above Hz, not C5"; fail=1; }
check "harmony below" 0 "$svtool" stack harmony-below "$vocal" "$scratch/below.wav" --key A --minor
below=$(median_hz "$scratch/below.wav" 1.0 2.2)
awk -v f="$below" 'BEGIN { exit !(f > 285 && f < 303) }' || { echo "FAIL the fifth below sings $below Hz, not D4"; fail=1; }

# A name already there is left alone: the stack goes beside it.
cp "$scratch/above.wav" "$scratch/kept.wav"
check "taken name" 0 "$svtool" stack double "$vocal" "$scratch/kept.wav" --key C
expect "taken name printed" '.ok and (.out | endswith("kept.wav") | not)'
cmp -s "$scratch/above.wav" "$scratch/kept.wav" || { echo "FAIL the taken file was written over"; fail=1; }

# Silence gives a silent stack of its length; what isn't audio gives none, and exit 1.
check "silence" 0 "$svtool" stack gospel "$scratch/quiet.wav" "$scratch/silent.wav" --key C
expect "silence printed" '.ok and .voices == 0 and .peak == 0'
soxi_is "$scratch/silent.wav" s 22050 "the silent stack's length"
echo "not audio" >"$scratch/text.wav"
check "not audio" 1 "$svtool" stack double "$scratch/text.wav" "$scratch/none.wav" --key C
[ ! -e "$scratch/none.wav" ] || { echo "FAIL a stack was written from no audio"; fail=1; }
# A real stereo recording from the test library: a shout choir of its length, under the choir's ceiling.
if have_test_library; then
    choir="$test_library/lmms/stringsnpads/bell_choir01.wav"
    check "library choir" 0 "$svtool" stack shout "$choir" "$scratch/shout.wav" --key D --minor
    expect "library choir printed" '.ok and .voices == 8 and .peak > 0.05 and .peak <= 0.97'
    soxi_is "$scratch/shout.wav" c 2 "the library choir is stereo"
    soxi_is "$scratch/shout.wav" s "$(soxi -s "$choir")" "the library choir's length"
    soxi_is "$scratch/shout.wav" r "$(soxi -r "$choir")" "the library choir's rate"
fi
check "unknown kind" 2 "$svtool" stack trio "$vocal" "$scratch/none.wav" --key C
exit $fail
