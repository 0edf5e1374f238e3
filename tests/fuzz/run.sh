#!/usr/bin/env bash
# Runs one fuzz target: run.sh SV_FUZZ TARGET INPUTS. Any single allocation over 1 GB or a process
# past 3 GB is a failure; the audio target also mutates a short MP3 that ffmpeg makes here.
set -euo pipefail
fuzz=$1 target=$2 inputs=$3
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}max_allocation_size_mb=1024:allocator_may_return_null=0:hard_rss_limit_mb=3072"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}:abort_on_error=1"
seeds=()
if [ "$target" = audio ] && command -v ffmpeg >/dev/null; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    ffmpeg -nostdin -v error -f lavfi -i "sine=frequency=440:duration=0.3" -ac 2 -b:a 64k "$scratch/tone.mp3"
    seeds+=("$scratch/tone.mp3")
fi
"$fuzz" "$target" "$inputs" "${seeds[@]}"
