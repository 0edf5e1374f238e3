#!/usr/bin/env bash
# svhost run --open --export: the export panel's worker on a song svtool wrote, its texts and files, the
# files read back by soxi and ffprobe (the stems all one length), and a second export numbered beside the first.
source "$(dirname "$0")/../cli/common.bash"
svhost=$1
svtool=$3
export HOME=$scratch/home SV_APP_FOLDER=$scratch/app
export SV_WEATHER_SEARCH_BASE=http://127.0.0.1:9 SV_WEATHER_BASE=http://127.0.0.1:9
mkdir -p "$HOME" "$SV_APP_FOLDER" "$scratch/exports"

check write 0 "$svtool" --app-folder "$SV_APP_FOLDER" write --seed 5 --prompt "sketch 100 bpm"
folder=$(printf '%s' "$out" | jq -r .folder)
name=$(basename "$folder")
tracks=$(jq '.song.parts | length' "$folder/song.json")

check "everything" 0 "$svhost" run "$scratch/e.wav" --seconds 0.1 --open "$folder" --export "$scratch/exports" --what 3 --type 3 --rate 44100
expect "everything texts" ".renders.export.texts[0] == \"Exporting the mix...\" and .renders.export.texts[-1] == \"Done: $((tracks + 2)) files exported.\"
    and (.renders.export.texts | length) == $((tracks + 2))"
expect "everything files" ".renders.export.files | index(\"$name/$name - mix.flac\") != null and index(\"$name/$name.mid\") != null"
expect "everything revealed" ".renders.export.revealed | endswith(\"/exports/$name\")"
stem=$(find "$scratch/exports/$name/stems" -name '01 *.flac' | head -1)
[ -n "$stem" ] && [ "$(soxi -r "$stem")" = 44100 ] && [ "$(soxi -b "$stem")" = 24 ] || { echo "FAIL the first stem: $stem"; fail=1; }
lengths=$(for f in "$scratch/exports/$name/stems/"*.flac; do soxi -s "$f"; done | sort -u | wc -l)
[ "$lengths" = 1 ] || { echo "FAIL the stems differ in length"; fail=1; }
[ "$(soxi -r "$scratch/exports/$name/$name - mix.flac")" = 44100 ] || { echo "FAIL the mix's rate"; fail=1; }

for round in 1 2; do
    check "mix $round" 0 "$svhost" run "$scratch/m.wav" --seconds 0.1 --open "$folder" --export "$scratch/exports" --what 0 --type 4
    expect "mix $round done" '.renders.export.texts[-1] == "Done: 1 file exported."'
done
[ -f "$scratch/exports/$name.m4a" ] && [ -f "$scratch/exports/${name}2.m4a" ] || { echo "FAIL the mixes: $(ls "$scratch/exports")"; fail=1; }
codec=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "$scratch/exports/${name}2.m4a")
[ "$codec" = aac ] || { echo "FAIL the M4A's codec: $codec"; fail=1; }

check "no folder" 2 "$svhost" run "$scratch/n.wav" --seconds 0.1 --open "$folder" --export "$scratch/none"
exit $fail
