#!/usr/bin/env bash
# Library knowledge through the song job: rescan, listen, judge.
source "$(dirname "$0")/common.bash"
export SV_APP_FOLDER="$scratch/app"
lib="$scratch/lib/Pack"
mkdir -p "$lib"
python3 - "$lib" <<'PY'
import math, struct, sys, wave
def write(name, seconds, hz):
    w = wave.open(f"{sys.argv[1]}/{name}", "wb"); w.setnchannels(1); w.setsampwidth(2); w.setframerate(22050)
    w.writeframes(b"".join(struct.pack("<h", int(9000 * (math.sin(2 * math.pi * hz * n / 22050) + math.sin(2 * math.pi * hz * 1.189 * n / 22050)) / 2)) for n in range(int(seconds * 22050))))
    w.close()
write("keys loop 120bpm Am.wav", 4.0, 220.0)
write("pad thing.wav", 4.0, 261.6)
PY
printf 'junk' >"$lib/broken.wav"

check "rescan" 0 "$svtool" rescan "$scratch/lib"
expect "rescan queues what names don't settle" '.libraryCount >= 1 and .toHearCount == 3'
check "rescan and listen" 0 "$svtool" rescan "$scratch/lib" --listen
expect "listening drains the queue" '.toHearCount == 0'
check "rescan again" 0 "$svtool" rescan "$scratch/lib"
expect "nothing is heard twice" '.toHearCount == 0'
[ -f "$SV_APP_FOLDER/sample-heard.json" ] && [ -f "$SV_APP_FOLDER/library-v6.json" ] || { echo "FAIL listening files missing"; fail=1; }

check "judge" 0 "$svtool" judge "$lib/keys loop 120bpm Am.wav" --bpm 120 --key 0
expect "a labelled A minor loop fits C major as it is" '.bars == 2 and .tune == 0 and (.chords | length) == 2 and .soundsLike >= 0 and .soundsLike <= 1'
check "judge an unindexed file by its name" 0 "$svtool" judge "$lib/pad thing.wav" --bpm 120 --key 2 --minor
expect "judged" '(.tune | type) == "number"'
[ -f "$SV_APP_FOLDER/sample-features.json" ] || { echo "FAIL features not kept"; fail=1; }
check "judge a broken file" 0 "$svtool" judge "$lib/broken.wav" --bpm 120 --key 0
expect "unknown key" '.tune == 99 and .bars == 0 and .soundsLike == 0.5'
check "judge needs a key" 2 "$svtool" judge "$lib/broken.wav" --bpm 120
check "judge a missing file" 1 "$svtool" judge "$lib/none.wav" --bpm 120 --key 0
check "rescan a missing folder" 1 "$svtool" rescan "$scratch/nowhere"
exit $fail
