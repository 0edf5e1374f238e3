#!/usr/bin/env bash
# The song's DAW hand-off files read by outside tools: midicsv and python3-mido on the song MIDI and
# locator files, a reader of FL Studio's event stream written here, and sndfile-info on the cue WAV.
source "$(dirname "$0")/common.bash"
example=$(dirname "$0")/../../examples/song.json
export SV_APP_FOLDER="$scratch/app" HOME=$scratch/home
mkdir -p "$HOME"
song="$scratch/Cue Test"
mkdir -p "$song/stems"
python3 - "$song/stems" <<'PY'
import math, struct, sys, wave
for i in range(3):
    w = wave.open(f"{sys.argv[1]}/0{i + 1} part.wav", "wb"); w.setnchannels(2); w.setsampwidth(2); w.setframerate(48000)
    w.writeframes(b"".join(struct.pack("<hh", v, v) for v in (int(8000 * math.sin(n * 0.03 * (i + 1))) for n in range(4800))))
    w.close()
PY
# 120 BPM, intro at bar 0 and verse at bar 8 of 16; a drum note without length at beat 2 that is too
# quiet, an 808 note too loud, and a library loop (no track of its own, but the loops' chords and bass).
write_song() {
    jq --arg d "$song/stems" --argjson minor "$1" '{version: 1, song: (.song
        | .title = "Cue Test" | .bpm = 120 | .minor = $minor | .sections = [["intro", 0, 8, 0.3], ["verse", 8, 8, 0.6]]
        | .parts[0].notes = [[2, 0, 38, 0.02]] | .parts[1].notes = [[0, 1, 36, 1.4]]
        | .parts[2].kind = 6 | .parts[2].name = "loop"),
        stems: [range(3) | "\($d)/0\(. + 1) part.wav"], editCounter: 3}' "$example" >"$song/song.json"
}
write_song false

# midicsv's rows of one track, without the track number.
rows() { midicsv "$1" | awk -F', ' -v t="$2" '$1 == t' | cut -d, -f2- | sed 's/^ //'; }
has_row() { grep -qxF -- "$3" <<<"$(rows "$1" "$2")" || { echo "FAIL $4: no row '$3' in track $2 of $1"; rows "$1" "$2" | head -20; fail=1; }; }

check "song MIDI file" 0 "$svtool" handoff midi "$song"
expect "midi summary" '(.file | endswith("/Cue Test - midi.mid")) and .format == 1 and .ticks == 960 and (.tracks | length) == 5
    and ([.tracks[].name] == ["Cue Test", "drums", "808", "chords (from your loops)", "bass (from your loops)"]) and .tracks[0].markers == 2'
midi="$song/Cue Test - midi.mid"
[ "$(printf '%s' "$out" | jq .bytes)" = "$(stat -c %s "$midi")" ] || { echo "FAIL the size printed isn't the file's"; fail=1; }
midicsv "$midi" | head -1 | grep -qx '0, 0, Header, 1, 5, 960' || { echo "FAIL midi header: $(midicsv "$midi" | head -1)"; fail=1; }
has_row "$midi" 1 '0, Title_t, "Cue Test"' "title"
has_row "$midi" 1 '0, Tempo, 500000' "tempo"
has_row "$midi" 1 '0, Time_signature, 4, 2, 1, 96' "metre"
has_row "$midi" 1 '0, Key_signature, 0, "major"' "key"
has_row "$midi" 1 '0, Marker_t, "intro"' "first marker as stored"
has_row "$midi" 1 '30720, Marker_t, "verse"' "second marker"
has_row "$midi" 1 '61440, End_track' "the end at bar 16"
has_row "$midi" 2 '1920, Note_on_c, 9, 38, 6' "drums on channel 10, the quietest velocity"
has_row "$midi" 2 '1921, Note_off_c, 9, 38, 0' "a note without length lasts a tick"
has_row "$midi" 3 '0, Note_on_c, 0, 36, 127' "the loudest velocity on channel 1"
has_row "$midi" 3 '959, Note_off_c, 0, 36, 0' "a beat ends a tick early"
bad=$(midicsv "$midi" | awk -F', ' '$3 == "Note_on_c" && ($6 < 6 || $6 > 127)')
[ -z "$bad" ] || { echo "FAIL velocities outside 6..127: $bad"; fail=1; }
bad=$(midicsv "$midi" | awk -F', ' '$1 == 4 && $3 == "Note_on_c" && ($4 != 0 || $6 != 89 || $5 < 52 || $5 > 76)')
[ -z "$bad" ] || { echo "FAIL chord notes: $bad"; fail=1; }
bad=$(midicsv "$midi" | awk -F', ' '$1 == 5 && $3 == "Note_on_c" && ($4 != 1 || $6 != 102 || $5 < 36 || $5 > 47)')
[ -z "$bad" ] || { echo "FAIL bass notes: $bad"; fail=1; }

check "locator file" 0 "$svtool" handoff locators "$song"
locators="$song/Cue Test - locators.mid"
expect "locator summary" '(.tracks | length) == 1 and .tracks[0].name == "Cue Test sections" and .tracks[0].markers == 2'
midicsv "$locators" | head -1 | grep -qx '0, 0, Header, 1, 1, 960' || { echo "FAIL locator header"; fail=1; }
for row in '0, Marker_t, "Intro"' '0, Cue_point_t, "Intro"' '30720, Marker_t, "Verse"' '30720, Cue_point_t, "Verse"' \
    '0, Key_signature, 0, "major"' '61440, End_track'; do
    has_row "$locators" 1 "$row" "locators"
done

# python3-mido as a second reader of both files (Debian's python, where the package puts it).
/usr/bin/python3 - "$midi" "$locators" <<'PY' || { echo "FAIL mido's reading"; fail=1; }
import sys, mido
song = mido.MidiFile(sys.argv[1])
assert song.type == 1 and song.ticks_per_beat == 960 and len(song.tracks) == 5, (song.type, len(song.tracks))
assert [t.name for t in song.tracks] == ["Cue Test", "drums", "808", "chords (from your loops)", "bass (from your loops)"]
conductor = song.tracks[0]
assert [m.tempo for m in conductor if m.type == "set_tempo"] == [500000]
assert [(m.key) for m in conductor if m.type == "key_signature"] == ["C"]
ends = [sum(m.time for m in t) for t in song.tracks]
assert ends[0] == 61440, ends
drums = [m for m in song.tracks[1] if m.type in ("note_on", "note_off")]
assert drums[0].channel == 9 and drums[0].velocity == 6
locators = mido.MidiFile(sys.argv[2])
assert locators.type == 1 and len(locators.tracks) == 1
t, seen = 0, []
for m in locators.tracks[0]:
    t += m.time
    if m.type in ("marker", "cue_marker"):
        seen.append((t, m.type, m.text))
assert seen == [(0, "marker", "Intro"), (0, "cue_marker", "Intro"), (30720, "marker", "Verse"), (30720, "cue_marker", "Verse")], seen
PY

check "chords and bass file" 0 "$svtool" handoff chords "$song"
expect "chords summary" '([.tracks[].name] == ["Cue Test - chords", "chords", "bass"]) and (.file | endswith("/Cue Test - chords and bass.mid"))'
midicsv "$song/Cue Test - chords and bass.mid" >/dev/null || { echo "FAIL midicsv can't read the chords file"; fail=1; }

check "FL marker project" 0 "$svtool" handoff flp "$song"
expect "flp chunks" '(.chunks | map(.id)) == ["FLhd", "FLdt"] and .chunks[0].bytes == 6 and .bytes == 22 + .chunks[1].bytes'
python3 - "$song/Cue Test - FL markers.flp" <<'PY' || { echo "FAIL the FL project's events"; fail=1; }
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:4] == b"FLhd" and struct.unpack("<ihhh", data[4:14]) == (6, 0, 0, 96) and data[14:18] == b"FLdt"
events = data[22:]
assert struct.unpack("<i", data[18:22])[0] == len(events)
at, seen = 0, []
while at < len(events):
    id = events[at]; at += 1
    if id < 64: value = events[at]; at += 1
    elif id < 128: value = struct.unpack("<h", events[at:at + 2])[0]; at += 2
    elif id < 192: value = struct.unpack("<i", events[at:at + 4])[0]; at += 4
    else:
        size, shift = 0, 0
        while True:
            b = events[at]; at += 1
            size |= (b & 0x7F) << shift; shift += 7
            if b < 0x80: break
        value = events[at:at + size]; at += size
    seen.append((id, value))
assert at == len(events)
text = lambda v: v.decode("utf-16-le").rstrip("\0")
assert dict(seen)[156] == 120000 and text(dict(seen)[194]) == "Cue Test" and dict(seen)[199] == b"20.8.4.2576\0"
markers = [(v, text(seen[i + 3][1])) for i, (id, v) in enumerate(seen) if id == 148]
assert markers == [(0, "Intro"), (3072, "Verse")], markers
assert seen[-1] == (100, 0)
PY

check "cue WAV at 44.1 kHz" 0 "$svtool" handoff cues "$song" --rate 44100
expect "cue summary" '.rate == 44100 and (.file | endswith("/Cue Test - markers.wav")) and ([.chunks[].id] | index("cue ") != null and index("LIST") != null)'
wav="$song/Cue Test - markers.wav"
info=$(sndfile-info "$wav" 2>&1)
grep -Eq 'Channels +: 1$' <<<"$info" && grep -Eq 'Sample Rate +: 44100$' <<<"$info" && grep -Eq 'Frames +: 1411200$' <<<"$info" \
    && grep -Eq 'Bit Width +: 16$' <<<"$info" || { echo "FAIL sndfile-info's header: $info"; fail=1; }
grep -Eq '^ +Count +: 2$' <<<"$info" || { echo "FAIL cue count: $info"; fail=1; }
grep -Eq 'Cue ID : +1 +Pos : +0 +Chunk : data +Chk Start : 0 +Blk Start : 0 +Offset : +0$' <<<"$info" \
    && grep -Eq 'Cue ID : +2 +Pos : +705600 +Chunk : data +Chk Start : 0 +Blk Start : 0 +Offset : +705600$' <<<"$info" \
    || { echo "FAIL the cues' offsets: $info"; fail=1; }
grep -Eq 'labl : 1 : Intro$' <<<"$info" && grep -Eq 'labl : 2 : Verse$' <<<"$info" || { echo "FAIL cue labels: $info"; fail=1; }

check "cue WAV before a rate is known" 0 "$svtool" handoff cues "$song"
expect "48 kHz" '.rate == 48000'
sndfile-info "$wav" 2>&1 | grep -Eq 'Frames +: 1536000$' || { echo "FAIL frames at 48 kHz"; fail=1; }

# A minor song says so in its key signature.
write_song true
check "minor locator file" 0 "$svtool" handoff locators "$song"
has_row "$locators" 1 '0, Key_signature, 0, "minor"' "minor key"

check "a negative rate" 2 "$svtool" handoff cues "$song" --rate -5
check "no such folder" 1 "$svtool" handoff midi "$scratch/nowhere"
check "needs a folder" 2 "$svtool" handoff flp
exit $fail
