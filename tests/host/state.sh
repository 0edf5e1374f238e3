#!/usr/bin/env bash
# svhost's plug-in state across runs: a song, a sample and moved parameters saved by one run and
# restored by the next; the saved XML is well-formed, on one line, with the root "Skyvendale".
# Then a track's live sound, and blocks that restore nothing.
source "$(dirname "$0")/../cli/common.bash"
svhost=$1
svtool=$3
export HOME=$scratch/home SV_APP_FOLDER=$scratch/app
export SV_WEATHER_SEARCH_BASE=http://127.0.0.1:9 SV_WEATHER_BASE=http://127.0.0.1:9
mkdir -p "$HOME" "$SV_APP_FOLDER"

# The XML of a state block: bytes 8 to 8 + length.
xml_of() {
    local length
    length=$(od -An -t u4 -j 4 -N 4 "$1" | tr -d ' ')
    tail -c +9 "$1" | head -c "$length"
}

check write 0 "$svtool" --app-folder "$SV_APP_FOLDER" write --seed 5 --prompt "sketch 100 bpm"
folder=$(printf '%s' "$out" | jq -r .folder)
sample=$(find "$folder/stems" -name '*.wav' | sort | head -1)

check save 0 "$svhost" run "$scratch/a.wav" --seconds 0.1 --open "$folder" --load-sample "$sample" --set gain=-6 \
    --state-out "$scratch/one.state"
expect saved '.stateOut.bytes > 100 and .stateOut.xmlLength == .stateOut.bytes - 9'
xml_of "$scratch/one.state" > "$scratch/one.xml"
xmllint --noout "$scratch/one.xml" || { echo "FAIL the saved XML is not well-formed"; fail=1; }
[ "$(xmllint --xpath 'name(/*)' "$scratch/one.xml")" = Skyvendale ] || { echo "FAIL root element"; fail=1; }
[ "$(wc -l < "$scratch/one.xml")" = 0 ] || { echo "FAIL the XML spans more than one line"; fail=1; }
[ "$(xmllint --xpath 'string(/Skyvendale/@songFolder)' "$scratch/one.xml")" = "$folder" ] || { echo "FAIL songFolder"; fail=1; }
[ "$(xmllint --xpath 'count(/Skyvendale/studioMix/track)' "$scratch/one.xml")" -ge 1 ] || { echo "FAIL studio mix rows"; fail=1; }
[ "$(tail -c 1 "$scratch/one.state" | od -An -t u1 | tr -d ' ')" = 0 ] || { echo "FAIL no closing zero byte"; fail=1; }

check restore 0 "$svhost" run "$scratch/b.wav" --seconds 0.1 --state-in "$scratch/one.state" --state-out "$scratch/two.state"
expect restored ".stateIn.songOpened and .stateIn.songFolder == \"$folder\" and .stateIn.samplePath == \"$sample\" and .stateIn.stateNamedSong"
cmp -s "$scratch/one.state" "$scratch/two.state" || { echo "FAIL a round trip changed the block"; fail=1; }
check again 0 "$svhost" run "$scratch/c.wav" --seconds 0.1 --state-in "$scratch/two.state" --state-out "$scratch/three.state"
cmp -s "$scratch/two.state" "$scratch/three.state" || { echo "FAIL a second round trip changed the block"; fail=1; }

check track-sound 0 "$svhost" run "$scratch/d.wav" --seconds 0.1 --open "$folder" --track-sound 0
expect "track sound" '.trackSound.track == 0 and ((.trackSound.noteCount == 85 and .trackSound.notes[0].note == 12) or .trackSound.liveTrack == 0)'
check no-track 0 "$svhost" run "$scratch/d.wav" --seconds 0.1 --open "$folder" --track-sound 99
expect "no such track" '.trackSound.noteCount == 0 and .trackSound.liveTrack == -1'

printf 'not a state' > "$scratch/junk.state"
check junk 0 "$svhost" run "$scratch/e.wav" --seconds 0.1 --state-in "$scratch/junk.state"
expect "junk restores nothing" '.stateIn.city == "Tokyo" and (.stateIn.stateNamedSong | not) and .stateIn.songFolder == ""'
# 30,000 nested elements inside a saved state overflowed the parser's stack; 5 MB is past any state.
python3 - "$scratch/one.state" "$scratch/deep.state" "$scratch/large.state" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
xml = data[8:8 + struct.unpack('<I', data[4:8])[0]].rstrip(b'\0')
def write(path, text):
    open(path, 'wb').write(b'VC2!' + struct.pack('<I', len(text) + 1) + text + b'\0')
close = xml.rindex(b'</Skyvendale>')
write(sys.argv[2], xml[:close] + b'<a>' * 30000 + b'</a>' * 30000 + xml[close:])
write(sys.argv[3], xml.replace(b'<Skyvendale ', b'<Skyvendale pad="' + b'x' * (5 << 20) + b'" ', 1))
PY
for hostile in deep large; do
    check "$hostile" 0 "$svhost" run "$scratch/e.wav" --seconds 0.1 --state-in "$scratch/$hostile.state"
    expect "a $hostile block restores nothing" '.stateIn.city == "Tokyo" and (.stateIn.stateNamedSong | not) and .stateIn.songFolder == ""'
done
check missing 1 "$svhost" run "$scratch/e.wav" --seconds 0.1 --state-in "$scratch/none.state"
exit $fail
