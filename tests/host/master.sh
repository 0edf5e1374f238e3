#!/usr/bin/env bash
# svhost run --open with the offline renders: a song written by svtool mastered for every preset and
# the files measured by independent meters (ffmpeg's ebur128, soxi); the current mix, a print and a
# section render for the voice helper.
source "$(dirname "$0")/../cli/common.bash"
svhost=$1
svtool=$3
export HOME=$scratch/home SV_APP_FOLDER=$scratch/app
export SV_WEATHER_SEARCH_BASE=http://127.0.0.1:9 SV_WEATHER_BASE=http://127.0.0.1:9
mkdir -p "$HOME" "$SV_APP_FOLDER"

check write 0 "$svtool" --app-folder "$SV_APP_FOLDER" write --seed 5 --prompt "sketch 100 bpm"
folder=$(printf '%s' "$out" | jq -r .folder)

# ebur128's summary: the integrated loudness and the sample peak
meter() { ffmpeg -hide_banner -nostats -i "$1" -af ebur128=peak=sample -f null - 2>&1; }
integrated() { printf '%s\n' "$1" | awk '/Integrated loudness:/{f=1} f && /I:/{print $2; exit}'; }
samplepeak() { printf '%s\n' "$1" | awk '/Sample peak:/{f=1} f && /Peak:/{print $2; exit}'; }
within() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN{x=a-b; if (x<0) x=-x; exit !(x <= d)}'; }

for preset in 0 1 2 3 4; do
    check "master $preset" 0 "$svhost" run "$scratch/m$preset.wav" --seconds 0.1 --open "$folder" --master $preset
    expect "master $preset published" ".renders.master.preset == $preset and .renders.master.written and (.renders.master.trials | length) >= 1 and (.renders.master.trials | length) <= 7 and .renders.master.trials[0].gainDb == 0 and .renders.master.gainDb == .renders.master.trials[-1].gainDb and .renders.master.lufs == .renders.master.trials[-1].lufs"
    expect "master $preset report" '.renders.master.text == (.renders.master.name + ": " + (.renders.master.lufs * 10 | round / 10 | tostring | if test("\\.") then . else . + ".0" end) + " LUFS, peak " + (.renders.master.peakDb * 10 | round / 10 | tostring | if test("\\.") then . else . + ".0" end) + " dB")'
    expect "master $preset cached" '.renders.master.key == .renders.master.keyNow and .renders.master.masteredFile == .renders.master.file and (.renders.master.key | startswith("'$preset'|"))'
    file=$(printf '%s' "$out" | jq -r .renders.master.file)
    name=$(printf '%s' "$out" | jq -r '.renders.master.name | sub(" / "; " ")')
    [ "$(basename "$file")" = "$(basename "$folder") - master ($name).wav" ] || { echo "FAIL master $preset file name: $file"; fail=1; }
    mixdown=$(printf '%s' "$out" | jq .renders.master.mixdownSamples)
    [ "$(soxi -r "$file")" = 48000 ] && [ "$(soxi -c "$file")" = 2 ] && [ "$(soxi -b "$file")" = 24 ] ||
        { echo "FAIL master $preset format: $(soxi "$file" 2>&1)"; fail=1; }
    [ "$(soxi -s "$file")" = $((mixdown - 192)) ] || { echo "FAIL master $preset length $(soxi -s "$file"), mix-down $mixdown"; fail=1; }

    target=$(printf '%s' "$out" | jq .renders.master.targetLufs)
    ceiling=$(printf '%s' "$out" | jq .renders.master.ceilingDb)
    reported=$(printf '%s' "$out" | jq .renders.master.lufs)
    summary=$(meter "$file")
    lufs=$(integrated "$summary")
    peak=$(samplepeak "$summary")
    if [ -z "$lufs" ] || [ -z "$peak" ]; then
        echo "FAIL master $preset: ffmpeg read nothing"; fail=1; continue
    fi
    within "$lufs" "$reported" 0.2 || { echo "FAIL master $preset: ebur128 $lufs LUFS, reported $reported"; fail=1; }
    if within "$reported" "$target" 0.15; then
        within "$lufs" "$target" 0.3 || { echo "FAIL master $preset: ebur128 $lufs LUFS, target $target"; fail=1; }
    fi
    awk -v p="$peak" -v c="$ceiling" 'BEGIN{exit !(p <= c + 0.01)}' || { echo "FAIL master $preset: sample peak $peak dB, ceiling $ceiling"; fail=1; }
done

# A master that can't be written (a folder stands where its file goes) is a failed run, and the
# hidden temporaries of the write are gone.
blocked="$folder/$(basename "$folder") - master (Club loud).wav"
rm -f "$blocked" && mkdir "$blocked"
check "an unwritten master fails" 1 "$svhost" run "$scratch/u.wav" --seconds 0.1 --open "$folder" --master 4
expect "the master says so" '.renders.master.written == false and .renders.master.text == "Couldn'"'"'t save the master"'
rmdir "$blocked"

# The current mix, track 0 printed with a touch of echo, track 1 handed out as it is, two sections.
echo '{"studioMix": [{"echo": 0.002}, {}], "pump": 0}' > "$scratch/mix.json"
check renders 0 "$svhost" run "$scratch/r.wav" --seconds 0.1 --open "$folder" --mix "$scratch/mix.json" --mix-now --drag 0 --section 0 2
expect mix-now '.renders.mixNow.file == "'"$folder/$(basename "$folder") - mix (now).wav"'" and .renders.mixNow.key == .renders.mixNow.keyNow and (.renders.mixNow.key | startswith("-2|"))'
expect drag '(.renders.drag.file | test("/printed/[0-9a-f]{1,8}/[^/]* fx\\.wav$")) and .renders.drag.file != .renders.drag.stem'
mix=$(printf '%s' "$out" | jq -r .renders.mixNow.file)
[ "$(soxi -r "$mix")" = 48000 ] && [ "$(soxi -b "$mix")" = 24 ] && [ "$(soxi -c "$mix")" = 2 ] || { echo "FAIL mix now format"; fail=1; }
mixpeak=$(samplepeak "$(meter "$mix")")
awk -v p="$mixpeak" 'BEGIN{exit !(p <= -0.17)}' || { echo "FAIL mix now peak $mixpeak dB above 0.98"; fail=1; }
section=$(printf '%s' "$out" | jq -r .renders.section.file)
bpm=$(jq '.song.bpm' "$folder/song.json")
# a section is [name, start bar, bars, energy]
bars=$(jq '.song.sections as $s | ($s[1][1] + $s[1][2]) - $s[0][1]' "$folder/song.json")
names=$(jq -r '.song.sections[0][0] + " + " + .song.sections[1][0]' "$folder/song.json")
[ "$section" = "$folder/voice/$names ($bars bars).wav" ] || { echo "FAIL section file $section, wanted $names ($bars bars)"; fail=1; }
want=$(awk -v b="$bars" -v t="$bpm" 'BEGIN{x=b*240/t*48000; printf "%d", (x<0 ? x-0.5 : x+0.5)}')
[ "$(soxi -s "$section" 2>/dev/null)" = "$want" ] || { echo "FAIL section length $(soxi -s "$section" 2>&1), wanted $want"; fail=1; }
[ "$(soxi -b "$section")" = 24 ] || { echo "FAIL section bits"; fail=1; }

check drag-dry 0 "$svhost" run "$scratch/d.wav" --seconds 0.1 --open "$folder" --drag 1
expect drag-dry '.renders.drag.file == .renders.drag.stem'
check drag-none 0 "$svhost" run "$scratch/d.wav" --seconds 0.1 --open "$folder" --drag 99 --section 99 1
expect drag-none '.renders.drag.file == null and .renders.section.file == null'

check master-without-song 2 "$svhost" run "$scratch/x.wav" --seconds 0.1 --master 0
check master-out-of-range 2 "$svhost" run "$scratch/x.wav" --seconds 0.1 --open "$folder" --master 5
check section-one-number 2 "$svhost" run "$scratch/x.wav" --seconds 0.1 --open "$folder" --section 1
check mix-missing 1 "$svhost" run "$scratch/x.wav" --seconds 0.1 --open "$folder" --mix "$scratch/none.json"
exit $fail
