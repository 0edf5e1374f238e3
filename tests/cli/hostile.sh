#!/usr/bin/env bash
# Files that once crashed svtool: each gets a clear refusal (or is read as far as it holds), never a
# crash or a hang.
source "$(dirname "$0")/common.bash"
# A sanitizer's report exits 1 too, like a refusal: look for it as well.
clean() {
    if grep -q "Sanitizer\|runtime error" <<<"$err"; then echo "FAIL $1: $(head -c 600 <<<"$err")"; fail=1; fi
}
checked() { # NAME EXPECTED_EXIT COMMAND...
    check "$@"
    clean "$1"
}

# A 48-byte WAV whose fmt claims 65 bits, 2^32-1 Hz and 2^31 bytes a second.
python3 -c "import struct as s;f=s.pack('<HHIIHH',1,1,2**32-1,2**31,2,65);b=b'WAVEfmt '+s.pack('<I',16)+f+b'data'+s.pack('<I',4)+bytes(4);open('$scratch/fpe.wav','wb').write(b'RIFF'+s.pack('<I',len(b))+b)"
for command in key tone "loop info" loudness; do
    # shellcheck disable=SC2086
    checked "$command of the forged WAV" 1 "$svtool" $command "$scratch/fpe.wav"
    grep -q "fpe.wav" <<<"$err" || { echo "FAIL $command: the refusal doesn't name the file: $err"; fail=1; }
done
checked "hear the forged WAV" 0 "$svtool" hear "$scratch/fpe.wav" --full

# A WAV claiming 2^31 Hz, and one whose LIST chunk claims 2^31-1 bytes: refused, and read as if it weren't there.
python3 -c "import struct as s;f=s.pack('<HHIIHH',1,1,2**31,2**31,2,16);b=b'WAVEfmt '+s.pack('<I',16)+f+b'data'+s.pack('<I',4000)+bytes(4000);open('$scratch/rate.wav','wb').write(b'RIFF'+s.pack('<I',len(b))+b)"
checked "stretch a WAV at 2^31 Hz" 1 "$svtool" stretch "$scratch/rate.wav" "$scratch/out.wav" --bars 1 --bpm 120
python3 -c "import struct as s;f=s.pack('<HHIIHH',1,1,44100,88200,2,16);b=b'WAVEfmt '+s.pack('<I',16)+f+b'data'+s.pack('<I',8820)+bytes(8820)+b'LIST'+s.pack('<I',2**31-1)+b'adtl';open('$scratch/list.wav','wb').write(b'RIFF'+s.pack('<I',len(b))+b)"
checked "loop info of a WAV with a runaway LIST" 0 "$svtool" loop info "$scratch/list.wav"

# JSON nested 80,000 deep by '-]' and 100,000 by brackets: a plain refusal.
python3 -c "open('$scratch/deep.json','w').write('[-],' * 80000)"
checked "song check of '[-],' x 80000" 1 "$svtool" song check "$scratch/deep.json"
python3 -c "open('$scratch/brackets.json','w').write('[' * 100000)"
checked "song check of 100000 brackets" 1 "$svtool" song check "$scratch/brackets.json"
mkdir -p "$scratch/app"
cp "$scratch/brackets.json" "$scratch/app/library-v6.json"
checked "loops over a 100000-bracket index" 0 "$svtool" --app-folder "$scratch/app" loops keys 140

# A song in folder form rendered: the song is taken out of its wrapper safely.
printf '{"song": {"title": "wrapped", "bpm": 100, "sections": [["a", 0, 1, 0.5]], "parts": []}}' >"$scratch/wrapped.json"
checked "render a wrapped song" 0 "$svtool" render --song "$scratch/wrapped.json" --out "$scratch/wrapped"

# A section at bar 2^31-1 and a 20-digit tempo: read within bounds.
printf '{"bpm": 12345678901234567890, "sections": [["a", 2147483647, 2147483647, 0.5]], "parts": []}' >"$scratch/huge.json"
checked "song check of huge numbers" 0 "$svtool" song check "$scratch/huge.json"
exit $fail
