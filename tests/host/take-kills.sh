#!/usr/bin/env bash
# A take recorded into a song, with the process killed at each of its file deletions and renames in
# turn (strace injects the SIGKILL): whatever the moment, the recording is never lost. It is either
# in the file the song names for its track, or still a take in "voice" (the song offers it then).
source "$(dirname "$0")/../cli/common.bash"
svhost=$1
export HOME=$scratch/home SV_APP_FOLDER=$scratch/app
export SV_WEATHER_SEARCH_BASE=http://127.0.0.1:9 SV_WEATHER_BASE=http://127.0.0.1:9
# A killed sanitizer build leaves nothing to report; keep its exit quiet.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
mkdir -p "$HOME" "$SV_APP_FOLDER"
command -v strace >/dev/null || { echo "FAIL strace is missing: scripts/deps installs it"; exit 1; }

# Three tracks over eight-second stems; the take goes into "vocal (lead)".
base=$scratch/Base
mkdir -p "$base/stems"
for i in 1 2 3; do sox -D -n -r 48000 -c 2 -b 24 "$base/stems/0$i part.wav" synth 8 sine $((110 * i)) vol 0.2; done
jq --arg s "$base/stems" '.stems = [range(1; 4) | "\($s)/0\(.) part.wav"] | .song.parts[2].name = "vocal (lead)"' \
    "$(dirname "$0")/../../examples/song.json" >"$base/song.json"
sox -D -n -r 48000 -c 2 -b 24 "$scratch/mic.wav" synth 3 sine 440 vol 0.5

frames_of() { soxi -s "$1" 2>/dev/null || echo 0; }

# The recording is safe when a take with audio is left, or the song names a lead file with audio.
recording_kept() {
    local song=$1 take named
    for take in "$song"/voice/take*.wav; do
        [ -f "$take" ] && [ "$(frames_of "$take")" -gt 0 ] && return 0
    done
    named=$(jq -r '.song.parts[2].samplePath // ""' "$song/song.json" 2>/dev/null)
    case $named in ./*) named=$song/${named#./} ;; esac
    [ -n "$named" ] && [ -f "$named" ] && [ "$(frames_of "$named")" -gt 0 ]
}

# One run, killed at a thread's n-th call of the set (strace counts per thread and per call), on
# any path or only on the song's file PATH; the shell's "Killed" line goes with the stderr.
run_killed_at() { # SET N [PATH]
    strace -f -qq -o "$scratch/trace" ${3:+-P "$song/$3"} -e trace="$1" -e inject="$1":signal=KILL:when="$2" \
        "$svhost" run "$scratch/r.wav" --seconds 2 --open "$song" --ticks 1 --input "$scratch/mic.wav" --record 2 \
        >"$scratch/out" 2>&1
}

renames=rename,renameat,renameat2
killed=0
# The first calls of each thread, then the moments that matter most: the spliced track and the song
# file each put in place (a kill on the call itself leaves the old file).
for point in unlink,unlinkat: $renames: "$renames:voice/lead rec.wav" "$renames:song.json"; do
    set_=${point%%:*} path=${point#*:}
    for n in $(seq 1 30); do
        song=$scratch/Song
        rm -rf "$song" && cp -r "$base" "$song"
        # The copy's stem paths point at its own folder.
        jq --arg s "$song/stems" '.stems = [range(1; 4) | "\($s)/0\(.) part.wav"]' "$base/song.json" >"$song/song.json"
        run_killed_at "$set_" "$n" "$path" 2>/dev/null
        code=$?
        if ! grep -q 'killed by SIGKILL' "$scratch/trace"; then
            [ $code = 0 ] || { echo "FAIL run $n of $point: exit $code"; tail -5 "$scratch/out"; fail=1; }
            break
        fi
        killed=$((killed + 1))
        # Only a kill after the take was spliced into its track, or deleted, can lose it.
        [ -n "$path" ] || grep -qE '"[^"]*/voice/(take [^"]*|lead rec)\.wav"\) = 0' "$scratch/trace" || continue
        if ! recording_kept "$song"; then
            echo "FAIL kill at call $n of $point: the recording is gone"; grep -E 'voice|song\.json' "$scratch/trace" | tail -4; fail=1
        fi
    done
done
[ $killed -gt 0 ] || { echo "FAIL no run was killed: strace injected nothing"; fail=1; }
echo "killed at $killed calls"
exit $fail
