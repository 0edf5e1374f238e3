#!/usr/bin/env bash
# Songs survive kills: svtool is killed (strace's fault injection) at each folder move, file
# rename, link and mkdir of a rename, an edit and a write, and after each the song opens with
# every stem, its mix and its MIDI file, under its old or its new name; a killed write leaves
# no folder that takes a title, and the next start clears what it left.
source "$(dirname "$0")/common.bash"
command -v strace >/dev/null || { echo "FAIL strace is missing (apt-get install strace)"; exit 1; }
strace -f -o /dev/null true 2>/dev/null || { echo "SKIP tracing is not allowed here"; exit 0; }

app="$scratch/app"
songs="$app/Songs"
sv() { "$svtool" --app-folder "$app" "$@"; }
calls=(rename renameat renameat2 mkdir mkdirat link linkat)

sv write --seed 5 --prompt "sketch 100 bpm" >"$scratch/first.json" 2>/dev/null || { echo "FAIL the first write"; exit 1; }
cp -a "$app" "$scratch/pristine"

# killed_at CALL N PROGRAM ARGS...: runs the program with its Nth CALL killed; 0 when it ran to its end.
killed_at() {
    local call=$1 n=$2; shift 2
    # the leak checker of a sanitizer build can't work under a tracer
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        strace -f -qq -o /dev/null -e trace="$call" -e inject="$call:signal=KILL:when=$n" "$@" >/dev/null 2>&1
}

# song_opens LABEL: the one song folder in Songs opens, and the files its song.json names are there.
song_opens() {
    local label=$1 folders folder
    mapfile -t folders < <(find "$songs" -mindepth 1 -maxdepth 1 -type d ! -name '.*')
    [ "${#folders[@]}" = 1 ] || { echo "FAIL $label: ${#folders[@]} song folders: ${folders[*]}"; fail=1; return; }
    folder=${folders[0]}
    if ! sv open "$folder" >"$scratch/open.json" 2>/dev/null || ! jq -e '.stage == 4 and (.tracks | length) > 0' "$scratch/open.json" >/dev/null; then
        echo "FAIL $label: $(basename "$folder") doesn't open"; fail=1; return
    fi
    local key path
    for key in mix midi; do
        path=$(jq -r ".$key" "$folder/song.json")
        [[ "$path" == /* ]] || path="$folder/$path"
        [ -f "$path" ] || { echo "FAIL $label: the $key is gone ($path)"; fail=1; }
    done
    if [ -n "$(find "$folder" -name '.*_temp*')" ]; then
        echo "FAIL $label: hidden temporaries outlived the opening"; fail=1
    fi
}

restore() { rm -rf "$app"; cp -a "$scratch/pristine" "$app"; }

# every_kill LABEL COMMAND...: a kill at every one of those calls the command makes, each on a fresh copy.
kills=0
every_kill() {
    local label=$1; shift
    local call n
    for call in "${calls[@]}"; do
        for ((n = 1; n <= 60; n++)); do
            restore
            if killed_at "$call" "$n" "$@"; then break; fi
            kills=$((kills + 1))
            after_kill "$label, killed at $call #$n"
            echo "checked: $label, killed at $call #$n"
        done
    done
}

folder=$(jq -r .folder "$scratch/first.json")

after_kill() { song_opens "$1"; }
every_kill "rename" "$svtool" --app-folder "$app" rename "$folder" "Storm Light"
every_kill "edit" "$svtool" --app-folder "$app" edit "$folder" --track 1 --silence 1024 2048

# A killed write: the first song opens as before, no visible folder lacks its song.json, and the
# next start removes the staging folder and the hidden temporaries.
after_kill() {
    local label=$1 f
    for f in "$songs"/*/; do
        [ -f "$f/song.json" ] || { echo "FAIL $label: $(basename "$f") has no song.json"; fail=1; }
    done
    sv open "$folder" >/dev/null 2>&1 || { echo "FAIL $label: the first song no longer opens"; fail=1; }
    if [ -n "$(find "$songs" -mindepth 1 -maxdepth 1 -name '.writing *')" ]; then
        echo "FAIL $label: the staging folder outlived the next start"; fail=1
    fi
    if [ -n "$(find "$songs" -name '.*_temp*' -path "$folder/*")" ]; then
        echo "FAIL $label: hidden temporaries outlived the next opening"; fail=1
    fi
}
# Each kill costs a render: the staging folder's making and its move into place.
calls=(renameat2)
every_kill "write" "$svtool" --app-folder "$app" write --seed 6 --prompt "sketch 100 bpm"
calls=(mkdir mkdirat)
killed_at() {
    local call=$1 n=$2; shift 2
    [ "$n" -le 3 ] || return 0
    # the leak checker of a sanitizer build can't work under a tracer
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        strace -f -qq -o /dev/null -e trace="$call" -e inject="$call:signal=KILL:when=$n" "$@" >/dev/null 2>&1
}
every_kill "write" "$svtool" --app-folder "$app" write --seed 6 --prompt "sketch 100 bpm"

[ "$kills" -ge 10 ] || { echo "FAIL only $kills kills: the calls weren't reached"; fail=1; }
echo "$kills kills"
exit $fail
