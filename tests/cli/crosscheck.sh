#!/usr/bin/env bash
# Independent readers check what the program reads and writes: notes rendered by fluidsynth from a
# General MIDI soundfont, speech from espeak-ng, aubio's pitch tracker, midicsv on our MIDI files,
# ffmpeg's loudness meter.
# Each check runs when its tools are there (scripts/deps installs them).
source "$(dirname "$0")/common.bash"
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2

# write a one-track MIDI file: midi FILE PROGRAM NOTE... (each note one second, one after another)
midi() {
    python3 - "$@" <<'PY'
import struct, sys
out, program, notes = sys.argv[1], int(sys.argv[2]), [int(n) for n in sys.argv[3:]]
def vlq(n):
    b = [n & 0x7f]; n >>= 7
    while n: b.insert(0, (n & 0x7f) | 0x80); n >>= 7
    return bytes(b)
ev = b'\x00\xff\x51\x03' + (500000).to_bytes(3, 'big') + b'\x00' + bytes([0xc0, program])
for n in notes:
    ev += b'\x00' + bytes([0x90, n, 100]) + vlq(960) + bytes([0x80, n, 0])
ev += b'\x00\xff\x2f\x00'
with open(out, 'wb') as f:
    f.write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, 480) + b'MTrk' + struct.pack('>I', len(ev)) + ev)
PY
}

near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN{d=a-b; if (d<0) d=-d; exit !(d <= t)}'; }

if command -v fluidsynth >/dev/null && command -v python3 >/dev/null && [ -f "$soundfont" ]; then
    # single notes of known pitch, named the way sample packs name them (C3 = 60)
    for case in "0 57 Piano_A2" "0 48 Piano_C2" "32 40 Bass_E1" "73 72 Flute_C4"; do
        set -- $case
        midi "$scratch/$3.mid" "$1" "$2"
        fluidsynth -ni -g 1 -r 48000 -F "$scratch/$3.wav" "$soundfont" "$scratch/$3.mid" >/dev/null 2>&1
        check "onenote $3" 0 "$svtool" onenote "$scratch/$3.wav"
        note=$(printf '%s' "$out" | jq '.reading.note')
        near "$note" "$2" 0.6 || { echo "FAIL onenote $3: read $note, wanted $2"; fail=1; }
        expect "name of $3" ".name.octave == $(( $2 / 12 - 2 ))"
        check "sample pitch $3" 0 "$svtool" pitch "$scratch/$3.wav"
        near "$(printf '%s' "$out" | jq '.note')" "$2" 0.6 || { echo "FAIL sample pitch $3: $out, wanted note $2"; fail=1; }
        if command -v aubio >/dev/null; then
            theirs=$(aubio pitch -u midi -i "$scratch/$3.wav" 2>/dev/null | awk '$2 > 0 {print $2}' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
            [ -z "$theirs" ] || near "$note" "$theirs" 1.0 || { echo "FAIL onenote $3: ours $note, aubio $theirs"; fail=1; }
        fi
    done

    # the loudness meter against ffmpeg on music nobody here wrote
    if command -v ffmpeg >/dev/null; then
        midi "$scratch/tune.mid" 0 60 64 67 72 71 67 64 62 60
        fluidsynth -ni -g 0.8 -r 48000 -F "$scratch/tune.wav" "$soundfont" "$scratch/tune.mid" >/dev/null 2>&1
        ours=$("$svtool" loudness "$scratch/tune.wav" | jq .lufs)
        theirs=$(ffmpeg -hide_banner -nostats -i "$scratch/tune.wav" -af ebur128 -f null - 2>&1 | awk '/Integrated loudness/{f=1} f && /I:/{print $2; exit}')
        near "$ours" "$theirs" 0.1 || { echo "FAIL loudness of fluidsynth music: ours $ours, ffmpeg $theirs"; fail=1; }
    fi
fi

# +12 semitones doubles a tone's frequency, by aubio's reading
if command -v aubio >/dev/null && command -v sox >/dev/null; then
    sox -n -r 48000 -c 2 -b 16 "$scratch/tone.wav" synth 4 sine 330 gain -6
    check "stretch up an octave" 0 "$svtool" loop stretch "$scratch/tone.wav" --from-bpm 120 --to-bpm 120 --semis 12 --out "$scratch/up.wav"
    hz=$(aubio pitch -i "$scratch/up.wav" 2>/dev/null | awk '$2 > 0 {print $2}' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    near "$hz" 660 7 || { echo "FAIL +12 semitones: aubio reads $hz Hz, wanted 660"; fail=1; }
fi

# speech from espeak-ng shifted up 3 semitones by sox: the pitch track follows, and agrees with aubio's
if command -v espeak-ng >/dev/null && command -v sox >/dev/null && command -v aubio >/dev/null; then
    espeak-ng -w "$scratch/speech22.wav" "the quick brown fox jumps over the lazy dog, again and again" 2>/dev/null
    sox "$scratch/speech22.wav" -r 48000 "$scratch/speech.wav"
    sox "$scratch/speech.wav" "$scratch/speech-up.wav" pitch 300
    median() { jq '[.pitch[] | select(. > 0)] | sort | .[length / 2 | floor]'; }
    check "track speech" 0 "$svtool" track "$scratch/speech.wav"
    plain=$(printf '%s' "$out" | median)
    check "track shifted speech" 0 "$svtool" track "$scratch/speech-up.wav"
    up=$(printf '%s' "$out" | median)
    near "$(awk -v a="$up" -v b="$plain" 'BEGIN{print a - b}')" 3 0.3 || { echo "FAIL speech up 3 semitones tracked as $plain -> $up"; fail=1; }
    theirs=$(aubio pitch -u midi -i "$scratch/speech.wav" 2>/dev/null | awk '$2 > 0 {print $2}' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    near "$plain" "$theirs" 2.5 || { echo "FAIL speech median: ours $plain, aubio $theirs"; fail=1; }
fi

# our MIDI file read by midicsv: the tempo, and section markers on bar lines (3840 ticks a bar)
if command -v midicsv >/dev/null; then
    "$svtool" compose song --seed 5 --sketch >"$scratch/song.json"
    check "render for midicsv" 0 "$svtool" render --song "$scratch/song.json" --out "$scratch/rendered"
    mid=$(find "$scratch/rendered" -maxdepth 1 -name '*.mid' | head -1)
    midicsv "$mid" >"$scratch/song.csv" 2>/dev/null || { echo "FAIL midicsv can't read $mid"; fail=1; }
    bpm=$(jq .bpm "$scratch/song.json")
    tempo=$(awk -F', ' '$3 == "Tempo" {print $4; exit}' "$scratch/song.csv")
    near "$tempo" "$(awk -v b="$bpm" 'BEGIN{printf "%d", 60000000 / b}')" 1 || { echo "FAIL tempo $tempo for $bpm bpm"; fail=1; }
    awk -F', ' '$3 == "Marker_t" && $2 % 3840 != 0 {bad=1} END {exit bad}' "$scratch/song.csv" || { echo "FAIL a marker off the bar lines"; fail=1; }
    markers=$(awk -F', ' '$3 == "Marker_t"' "$scratch/song.csv" | wc -l)
    [ "$markers" -eq "$(jq '.sections | length' "$scratch/song.json")" ] || { echo "FAIL $markers markers for $(jq '.sections | length' "$scratch/song.json") sections"; fail=1; }
    # each key of each track sounds once at a time: every note-off follows its own note-on
    awk -F', ' '$3 == "Note_on_c" || $3 == "Note_off_c" {
            k = $1 " " $4 " " $5
            if ($3 == "Note_on_c" && $6 > 0) { if (open[k]) bad = 1; open[k] = 1 } else { if (!open[k]) bad = 1; open[k] = 0 }
        } END { for (k in open) if (open[k]) bad = 1; exit bad }' "$scratch/song.csv" ||
        { echo "FAIL a note-off without its note-on, or a key struck while it sounds"; fail=1; }
fi
exit $fail
