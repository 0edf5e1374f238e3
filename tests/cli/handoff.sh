#!/usr/bin/env bash
# Files handed to a DAW, checked with outside tools: the Ableton helper (python3 reads the device's
# patcher as JSON, node checks and runs the script with stand-ins for Live) and the recent-notes
# MIDI file (midicsv).
source "$(dirname "$0")/common.bash"
here=$(dirname "$0")
# Nothing may land in the real home, documents or temporary folders.
export HOME=$scratch/home TMPDIR=$scratch/tmp XDG_CONFIG_HOME=$scratch/home/.config
export SV_APP_FOLDER="$scratch/app \"quoted\"" SV_DOCUMENTS_FOLDER=$scratch/documents
mkdir -p "$HOME" "$TMPDIR"

check "helper install" 0 "$svtool" helper install
expect "helper install" '(.scripts | length) == 3 and .deviceBytes == .patcherBytes + 33 and (.device | endswith("/Ableton Helper/Brakkensol Song Helper.amxd"))'
device=$(printf '%s' "$out" | jq -r .device)
n=$(printf '%s' "$out" | jq -r .patcherBytes)
python3 - "$device" "$n" <<'PY' || { echo "FAIL the device's layout"; fail=1; }
import json, struct, sys
data = open(sys.argv[1], "rb").read()
n = int(sys.argv[2])
assert len(data) == 33 + n, len(data)
assert data[0:4] == b"ampf" and struct.unpack("<I", data[4:8])[0] == 4 and data[8:12] == b"aaaa"
assert data[12:16] == b"meta" and struct.unpack("<II", data[16:24]) == (4, 0) and data[24:28] == b"ptch"
assert struct.unpack("<I", data[28:32])[0] == n + 1
assert data[32 + n] == 0
patcher = json.loads(data[32:32 + n].decode("utf-8"))["patcher"]
assert patcher["project"]["amxdtype"] == 1633771873
texts = [b["box"].get("text") for b in patcher["boxes"]]
for t in ["place song locators", "build song tracks", "js sv_helper.js", "live.thisdevice", "deferlow", "plugin~", "plugout~"]:
    assert t in texts, t
PY

mapfile -t scripts < <(printf '%s' "$out" | jq -r '.scripts[]')
[ "${scripts[1]}" = "$scratch/documents/Max 8/Library/sv_helper.js" ] && [ "${scripts[2]}" = "$scratch/documents/Max 9/Library/sv_helper.js" ] \
    || { echo "FAIL the Max library scripts are not where Max looks: ${scripts[*]}"; fail=1; }
for s in "${scripts[@]}"; do
    cmp -s "${scripts[0]}" "$s" || { echo "FAIL $s differs from ${scripts[0]}"; fail=1; }
done
python3 - "${scripts[0]}" "$SV_APP_FOLDER/latest-song.json" <<'PY' || { echo "FAIL the script's bytes"; fail=1; }
import json, sys
data = open(sys.argv[1], "rb").read()
assert not data.startswith(b"\xef\xbb\xbf"), "a byte-order mark"
assert data.count(b"\n") == data.count(b"\r\n") and data.count(b"\r") == data.count(b"\r\n"), "a bare line end"
path = json.dumps(sys.argv[2])[1:-1]
assert ('var PATHS = ["%s", "Macintosh HD:%s"];' % (path, path)).encode() in data
assert b"@POSIX@" not in data
PY
if command -v node >/dev/null; then
    node --check "${scripts[0]}" || { echo "FAIL node can't parse the script"; fail=1; }
    node "$here/helper-script.js" "${scripts[0]}" "$SV_APP_FOLDER/latest-song.json" || { echo "FAIL the script under node's stand-ins"; fail=1; }
else
    echo "FAIL node is missing"; fail=1
fi
[ -z "$(ls -A "$HOME")" ] || { echo "FAIL the helper wrote into HOME: $(ls -A "$HOME")"; fail=1; }

# Recent notes: rows [beat, channel, note, velocity, on].
cat > "$scratch/notes.json" <<'JSON'
[[1.0, 1, 50, 0, false], [3.5, 1, 60, 0.02, true], [4.0, 2, 64, 1.3, true], [5.0, 1, 60, 0, false],
 [6.0, 1, 71, 0, false], [9.2, 3, 67, 0.5, true]]
JSON
check "recent notes" 0 "$svtool" recent-notes "$scratch/notes.json" --city "Tokyo" --key 1 --scale 4
expect "recent notes" '.start == 0 and .end == 12 and .events == 6 and .bytes > 0 and .file == env.TMPDIR + "/Brakkensol/Brakkensol - Tokyo - C# Minor.mid"'
mid=$(printf '%s' "$out" | jq -r .file)
if midicsv "$mid" >"$scratch/notes.csv" 2>"$scratch/midicsv.err"; then
    python3 - "$scratch/notes.csv" <<'PY' || { echo "FAIL midicsv's reading of the recent notes"; cat "$scratch/notes.csv"; fail=1; }
import csv, sys
rows = [[c.strip() for c in r] for r in csv.reader(open(sys.argv[1]), skipinitialspace=True)]
assert rows[0] == ["0", "0", "Header", "1", "1", "960"], rows[0]
assert ["1", "0", "Title_t", "Brakkensol"] in rows, "no track name"
notes = [(int(r[1]), r[2], int(r[3]), int(r[4]), int(r[5])) for r in rows if r[2] in ("Note_on_c", "Note_off_c")]
ons = [(t, ch, n, v) for t, kind, ch, n, v in notes if kind == "Note_on_c" and v > 0]
assert ons == [(3360, 0, 60, 6), (3840, 1, 64, 127), (8832, 2, 67, 64)], ons
held = {}
for t, kind, ch, n, v in notes:
    if kind == "Note_on_c" and v > 0:
        assert (ch, n) not in held
        held[(ch, n)] = t
    else:
        assert (ch, n) in held, "a note-off without its note-on at %d" % t
        del held[(ch, n)]
assert not held, held
offs = sorted(t for t, kind, ch, n, v in notes if kind == "Note_off_c")
assert offs == [4800, 11520, 11520], offs
PY
else
    echo "FAIL midicsv can't read $mid: $(cat "$scratch/midicsv.err")"; fail=1
fi

# a city that can't be a file name is cleaned; a window with no notes left writes nothing
check "recent notes odd city" 0 "$svtool" recent-notes "$scratch/notes.json" --city "../a/b" --key 9
expect "recent notes odd city" '(.file | startswith(env.TMPDIR + "/Brakkensol/Brakkensol - ")) and (.file | endswith(" - A Minor.mid")) and (.file | ltrimstr(env.TMPDIR + "/Brakkensol/") | contains("/") | not)'
echo '[[1, 1, 60, 0, false]]' > "$scratch/offs.json"
check "recent notes nothing" 0 "$svtool" recent-notes "$scratch/offs.json" --city Lima
expect "recent notes nothing" '.file == "" and .bytes == 0'
[ ! -e "$TMPDIR/Brakkensol/Brakkensol - Lima - A Minor.mid" ] || { echo "FAIL a file was written with no notes"; fail=1; }

check "recent notes key" 2 "$svtool" recent-notes "$scratch/notes.json" --key 12
check "recent notes scale" 2 "$svtool" recent-notes "$scratch/notes.json" --scale 1.5
check "recent notes missing" 1 "$svtool" recent-notes "$scratch/none.json"
echo '[[1, 1, 60]]' > "$scratch/short.json"
check "recent notes short row" 1 "$svtool" recent-notes "$scratch/short.json"
exit $fail
