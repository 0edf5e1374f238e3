#!/usr/bin/env bash
source "$(dirname "$0")/common.bash"
check "unknown preset" 2 "$svtool" master "$data/none.wav" "$scratch/x.wav" --preset Tidal
if command -v sox >/dev/null; then
    sox -n -r 48000 -c 2 -b 16 "$scratch/quiet.wav" synth 6 sine 220 sine 330 gain -18
    check "master" 0 "$svtool" master "$scratch/quiet.wav" "$scratch/mastered.wav" --preset "Club / loud"
    expect "reaches the preset" '(.lufs - -8 | fabs) <= 0.15 and .after.peakDb <= -0.5'
    check "loudness" 0 "$svtool" loudness "$scratch/mastered.wav"
    expect "the written master measures the same" '(.lufs - -8 | fabs) <= 0.3'
    # an independent meter agrees on real material
    if command -v ffmpeg >/dev/null && have_test_library; then
        for f in $(find "$test_library" -path '*beats*' -name '*.wav' | sort | head -4); do
            ours=$("$svtool" loudness "$f" | jq .lufs)
            theirs=$(ffmpeg -hide_banner -nostats -i "$f" -af ebur128 -f null - 2>&1 | awk '/Integrated loudness/{f=1} f && /I:/{print $2; exit}')
            if [ -n "$theirs" ] && ! awk -v a="$ours" -v b="$theirs" 'BEGIN{d=a-b; if (d<0) d=-d; exit !(d <= 0.1)}'; then
                echo "FAIL loudness of $f: ours $ours, ffmpeg $theirs"; fail=1
            fi
        done
    fi
fi
exit $fail
