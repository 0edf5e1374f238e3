#!/usr/bin/env bash
# svtool convert's files read by outside tools: soxi for rates, depths and lengths, flac -t for the FLAC
# stream, ffprobe for the M4A's codec and bit rate; stand-in encoders that fail or hang.
source "$(dirname "$0")/common.bash"
src="$scratch/in 48k.wav"
sox -n -r 48000 -c 2 -b 24 "$src" synth 10 sine 440 sine 660 gain -6
sox -n -r 48000 -c 6 -b 16 "$scratch/six.wav" synth 1 sine 300
exports="$scratch/exports"
mkdir -p "$exports"

soxi_is() { # FILE FIELD WANTED NAME
    local got; got=$(soxi "-$2" "$1" 2>&1)
    [ "$got" = "$3" ] || { echo "FAIL $4: soxi -$2 says '$got', wanted '$3'"; fail=1; }
}
# type, extension, bits, rate, frames
while read -r type ext bits rate frames; do
    f="$exports/t$type-$rate$ext"
    check "convert type $type at $rate" 0 "$svtool" convert "$src" "$f" --type "$type" --rate "$rate"
    expect "convert type $type printed" ".ok and .rate == $rate and .channels == 2 and .frames == $frames"
    soxi_is "$f" r "$rate" "rate of type $type"
    soxi_is "$f" b "$bits" "depth of type $type"
    soxi_is "$f" s "$frames" "length of type $type"
    soxi_is "$f" c 2 "channels of type $type"
done <<'CASES'
0 .wav 24 48000 480000
0 .wav 24 44100 441000
1 .wav 16 44100 441000
2 .aif 24 48000 480000
3 .flac 24 44100 441000
CASES
flac -t -s "$exports/t3-44100.flac" || { echo "FAIL flac -t refuses the FLAC"; fail=1; }
[ "$(soxi -t "$exports/t2-48000.aif")" = "aiff" ] || { echo "FAIL the AIFF is not an AIFF"; fail=1; }

check "six channels" 0 "$svtool" convert "$scratch/six.wav" "$exports/six.wav" --type 0 --rate 48000
soxi_is "$exports/six.wav" c 2 "six channels become two"

# M4A through ffmpeg: AAC in an MP4 container at about 256 kb/s, 44.1 kHz, the temporary WAV gone.
check "m4a" 0 "$svtool" convert "$src" "$exports/a.m4a" --type 4 --rate 44100
probe=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels,bit_rate:format=format_name \
    -of json "$exports/a.m4a")
printf '%s' "$probe" | jq -e '.streams[0].codec_name == "aac" and .streams[0].sample_rate == "44100" and .streams[0].channels == 2
    and ((.streams[0].bit_rate | tonumber) > 200000) and ((.streams[0].bit_rate | tonumber) < 300000)
    and (.format.format_name | contains("mp4"))' >/dev/null || { echo "FAIL the M4A: $probe"; fail=1; }
leftovers=$(find "$exports" -name '*_temp-*' | wc -l)
[ "$leftovers" = 0 ] || { echo "FAIL $leftovers temporary files left"; fail=1; }

# Stand-in encoders: one that leaves a file and exits 1, one that never ends; an old a.m4a goes first.
printf '#!/bin/sh\nfor a; do last=$a; done\necho made > "$last"\nexit 1\n' >"$scratch/fails"
printf '#!/bin/sh\nfor a; do last=$a; done\necho made > "$last"\nsleep 60\n' >"$scratch/hangs"
chmod +x "$scratch/fails" "$scratch/hangs"
check "encoder exits 1" 1 "$svtool" convert "$src" "$exports/a.m4a" --type 4 --converter "$scratch/fails"
expect "encoder exits 1 text" '.ok == false and .error == "couldn'"'"'t make the M4A of in 48k.wav"'
[ ! -e "$exports/a.m4a" ] || { echo "FAIL a failed encoder left a.m4a"; fail=1; }
start=$(date +%s)
check "encoder hangs" 1 "$svtool" convert "$src" "$exports/b.m4a" --type 4 --converter "$scratch/hangs" --timeout 500
[ $(($(date +%s) - start)) -lt 20 ] || { echo "FAIL the hung encoder was waited for"; fail=1; }
pgrep -f "$scratch/hangs" >/dev/null && { echo "FAIL the hung encoder still runs"; fail=1; }
check "no encoder" 1 "$svtool" convert "$src" "$exports/c.m4a" --type 4 --converter sv-no-such-encoder
leftovers=$(find "$exports" -name '*_temp-*' -o -name '*.m4a' ! -name 'a.m4a' | wc -l)
[ "$leftovers" = 0 ] || { echo "FAIL files left by the failed encoders: $(ls -a "$exports")"; fail=1; }

check "unreadable" 1 "$svtool" convert "$scratch/none.wav" "$exports/x.wav"
expect "unreadable text" '.error == "couldn'"'"'t read none.wav"'
check "bad type" 2 "$svtool" convert "$src" "$exports/x.wav" --type 1.5
check "bad rate" 2 "$svtool" convert "$src" "$exports/x.wav" --rate 0
exit $fail
