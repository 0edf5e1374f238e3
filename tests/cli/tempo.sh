#!/usr/bin/env bash
# Tempo of a few 40-second songs written as General MIDI at a stated tempo and rendered by fluidsynth (the
# full labelled set, with aubio beside it, is bench/tempo-set.py): binary beats at 138 to 160 BPM that used to
# read two thirds as fast, and a shuffle, a swung song and a waltz that must keep their beat.
source "$(dirname "$0")/common.bash"
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
if ! command -v fluidsynth >/dev/null || ! command -v python3 >/dev/null || ! command -v sox >/dev/null || [ ! -f "$soundfont" ]; then
    echo "fluidsynth, sox or the GM soundfont not found: tempo checks skipped"; exit 0
fi
cases=techno,edm,poprockfast,shuffle,jazzswing,waltz
python3 "$(dirname "$0")/../../bench/tempo-set.py" --dir "$scratch/set" --only "$cases" --seconds 40 --quick --min-share 1 \
    svtool="$svtool" >"$scratch/report" 2>&1 || { echo "FAIL tempo of songs at stated tempos:"; cat "$scratch/report"; fail=1; }
exit $fail
