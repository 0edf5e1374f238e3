#!/usr/bin/env bash
# svtool storage: measures the app folder's songs and clears only unnamed old stems and printed copies.
source "$(dirname "$0")/common.bash"
app="$scratch/app"
song="$app/Songs/Rain"
mkdir -p "$song/stems" "$song/printed" "$app/Songs/Open/stems" "$scratch/outside"
printf 'now' > "$song/stems/01 drums.wav"
head -c 3000 /dev/zero > "$song/stems/01 drums (edit 2).wav"
printf 'copy' > "$song/printed/01 drums.wav"
printf '{"stems": ["stems/01 drums.wav"]}' > "$song/song.json"
printf 'open' > "$app/Songs/Open/stems/01 a.wav"
printf 'open old' > "$app/Songs/Open/stems/02 old.wav"
printf '{"stems": ["stems/01 a.wav"]}' > "$app/Songs/Open/song.json"
printf 'outside' > "$scratch/outside/x.wav"
ln -s "$scratch/outside/x.wav" "$song/stems/03 linked.wav"

check "measure" 0 "$svtool" --app-folder "$app" storage --spare "$app/Songs/Open"
expect "measure" '.songCount == 2 and .removableBytes == 3004 and (.removable | length) == 2'
[ -f "$song/stems/01 drums (edit 2).wav" ] || { echo "FAIL measuring deleted a file"; fail=1; }

check "clean" 0 "$svtool" --app-folder "$app" storage --clean --spare "$app/Songs/Open"
expect "clean" '.freedBytes == 3004 and .removed == 2 and (.kept | length) == 0'
[ ! -e "$song/stems/01 drums (edit 2).wav" ] && [ ! -e "$song/printed/01 drums.wav" ] || { echo "FAIL old versions left"; fail=1; }
[ -f "$song/stems/01 drums.wav" ] && [ -f "$app/Songs/Open/stems/02 old.wav" ] && [ -f "$scratch/outside/x.wav" ] \
    && [ -L "$song/stems/03 linked.wav" ] || { echo "FAIL a kept file went"; fail=1; }

check "nothing left" 0 "$svtool" --app-folder "$app" storage --spare "$app/Songs/Open"
expect "nothing left" '.removableBytes == 0'
check "no songs folder" 0 "$svtool" --app-folder "$scratch/empty" storage
expect "no songs folder" '.songCount == 0 and .totalBytes == 0'
check "spare needs a folder" 2 "$svtool" --app-folder "$app" storage --spare
exit $fail
