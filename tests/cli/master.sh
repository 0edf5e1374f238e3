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
    # The ceiling is a true-peak ceiling by an independent meter: a layered mix of real loops pushed by
    # some 16 dB towards -8 LUFS, where a sample-peak ceiling lets the rebuilt peaks over -0.5 dBTP.
    if command -v ffmpeg >/dev/null && have_test_library; then
        i=0
        for f in $(find "$test_library/lmms/beats" -name '*.wav' | sort | head -3) \
            $(find "$test_library/lmms/bassloops" -name '*.wav' | sort | head -3); do
            i=$((i + 1)); sox "$f" -r 48000 -c 2 -b 24 "$scratch/layer$i.wav" repeat 6 trim 0 8
        done
        sox -m "$scratch"/layer*.wav "$scratch/layers.wav" gain -n -10
        check "master layered loops" 0 "$svtool" master "$scratch/layers.wav" "$scratch/layers-club.wav" --preset "Club / loud"
        tp=$(ffmpeg -hide_banner -nostats -i "$scratch/layers-club.wav" -af ebur128=peak=true -f null - 2>&1 |
            awk '/True peak:/{f=1} f && /Peak:/{print $2; exit}')
        if [ -z "$tp" ] || ! awk -v p="$tp" 'BEGIN{exit !(p <= -0.4)}'; then
            echo "FAIL true peak of the Club / loud master: ${tp:-unread} dBTP, ceiling -0.5"; fail=1
        fi
    fi
    # Every preset holds its ceiling by ffmpeg's true-peak meter on a song written on the built-in
    # sounds, whose bright hats carry energy close to the top of the band: a short meter's reading of the
    # peaks between samples let the loud presets' masters through by up to 0.4 dB. Its last 24 s keep
    # the run short.
    if command -v ffmpeg >/dev/null; then
        check "write on the built-in sounds" 0 "$svtool" --app-folder "$scratch/app" write --no-samples --seed 1 --prompt "sketch 100 bpm"
        mix=$(find "$scratch/app/Songs" -name '* - full mix.wav' | head -1)
        sox "$mix" "$scratch/song.wav" trim 40 24
        for preset in Spotify "Apple Music" YouTube SoundCloud "Club / loud"; do
            check "master the song for $preset" 0 "$svtool" master "$scratch/song.wav" "$scratch/song-master.wav" --preset "$preset"
            ceiling=$(jq -n --arg p "$preset" 'if $p == "Club / loud" then -0.5 else -1 end')
            # the meter's running true peak, linear to three places, finer than its summary's 0.1 dB
            tp=$(ffmpeg -hide_banner -nostats -i "$scratch/song-master.wav" -af "ebur128=peak=true:metadata=1,ametadata=print:file=-" \
                -f null - 2>/dev/null | awk -F= '/true_peak=/{if ($2 > m) m = $2} END{if (m > 0) printf "%.3f", 20 * log(m) / log(10)}')
            if [ -z "$tp" ] || ! awk -v p="$tp" -v c="$ceiling" 'BEGIN{exit !(p <= c + 0.05)}'; then
                echo "FAIL true peak of the $preset master of a written song: ${tp:-unread} dBTP, ceiling $ceiling"; fail=1
            fi
        done
    fi
fi
exit $fail
