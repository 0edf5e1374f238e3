#!/usr/bin/env bash
# svhost from the outside: `info` tells what a host sees, `run` renders through the processor, and
# usage mistakes exit 2.
source "$(dirname "$0")/../cli/common.bash"
svhost=$1
export HOME=$scratch/home SV_APP_FOLDER=$scratch/app
# the weather client asks a closed local port: checks never reach the network
export SV_WEATHER_SEARCH_BASE=http://127.0.0.1:9 SV_WEATHER_BASE=http://127.0.0.1:9
mkdir -p "$HOME" "$SV_APP_FOLDER"

check info 0 "$svhost" info
expect identity '.name == "Brakkensol" and .company == "Brakkensol" and .version == "0.1.0" and .manufacturerCode == "Bksl" and .pluginCode == "Bks1"'
expect kind '.acceptsMidi and .producesMidi and (.isMidiEffect | not) and .hasEditor and .tailSeconds == 8 and .vst3Categories == "Instrument|Synth|Generator"'
expect clap '(.clapId | length) == 30 and .clapFeatures == ["instrument", "synthesizer", "ambient"]'
expect buses '(.buses.vst3 | map(.name)) == ["Output"] and (.buses.clap | map(.name)) == ["Output"] and (.buses.standalone | map(.name)) == ["Output", "Mic in"] and all(.buses.standalone[]; .channels == 2)'
expect parameters '.parameterCount == 599 and .parameters[39].id == "g_rate" and .parameters[61].id == "m_vol" and .parameters[598].id == "t16_limit_2" and all(.parameters[39:][]; .versionHint == 2) and .parameters[61].group == "Master" and .parameters[0].id == "live" and .parameters[38].id == "smpTune" and all(.parameters[0:39][]; .versionHint == 1 and .group == "")'
expect defaults '.parameters[10].default == "16°c" and .parameters[11].default == "0.8 mm" and .parameters[34].default == "0.0 db" and .parameters[22].default == "75 %"'

check run 0 "$svhost" run "$scratch/out.wav" --seconds 2 --set play=1 --set gain=-3
expect run '.finite and .peakLeft > 0 and .midiOut.noteOns > 0 and (.midiOut.first | length) > 0 and .blocks == 188 and .blockMsMean > 0 and (.peaksPerSecond | length) == 2 and .recentCount > 0'
[ "$(soxi -s "$scratch/out.wav" 2>/dev/null)" = 96000 ] || { echo "FAIL run: the file does not hold 2 s at 48 kHz"; fail=1; }
check run-rate 0 "$svhost" run "$scratch/out44.wav" --seconds 1 --rate 44100 --block 1000
expect run-rate '.rate == 44100 and .blocks == 45 and .finite'

# a song of two numbered stems, one second long, played by the built-in transport to its end
mkdir -p "$scratch/stems"
sox -n -r 48000 -c 2 -b 24 "$scratch/stems/01 keys.wav" synth 1 sine 220 vol 0.3
sox -n -r 48000 -c 2 -b 24 "$scratch/stems/02 bass.wav" synth 1 sine 55 vol 0.3
echo '{"temperature": -4, "snow": 2, "code": 73}' > "$scratch/weather.json"
echo '{"on": true, "mods": [true, true, false, false, false, false, false], "limit": [true, 0, -1, 120]}' > "$scratch/chain.json"
check song 0 "$svhost" run "$scratch/song.wav" --seconds 2 --stems "$scratch/stems" --bpm 100 --play 0 --live-weather "$scratch/weather.json" --master-preset 1 --master-chain "$scratch/chain.json"
expect song '.finite and .peaksPerSecond[0].left > 0.05 and .peaksPerSecond[1].left == 0 and (.songPlaying | not) and .playFrom == 0 and .underruns == 0 and .midiOut.noteOns == 0'
# the sound page's loaders before a run: the sample plays as "Your Sample", the sampler holds chops
sox -D -n -r 48000 -c 1 -b 16 "$scratch/tone.wav" synth 1 sine 440 gain -n -6
for i in 1 2 3; do sox -D -n -r 48000 -c 1 -b 16 "$scratch/syl$i.wav" synth 0.15 sine 330 pad 0 0.15; done
sox -D "$scratch"/syl[1-3].wav "$scratch/hey.wav" pad 0.1 0
check loaders 0 "$svhost" run "$scratch/loaded.wav" --seconds 0.5 --load-sample "$scratch/tone.wav" --load-instrument "$scratch/tone.wav" --load-chops "$scratch/hey.wav"
expect loaders-sample '.loaders.sample.info == "pitch A4" and .loaders.sample.sound == "Your Sample" and .loaders.sample.slot.foldRange == 8 and .loaders.sample.userSounds == 1 and .loaders.sample.peaks.count == 400'
expect loaders-sampler '.loaders.instrumentLoaded and .loaders.chopsLoaded == 3 and .loaders.sampler.info == "3 chops on C3 to D3: play them in Play mode" and .loaders.sampler.peaksVersion == 2 and .loaders.sampler.activeVoices == 0 and (.loaders.sampler.files | startswith("chops:"))'
sox -D -n -r 48000 -c 1 -b 16 "$scratch/zeros.wav" trim 0 1
check loaders-nothing 0 "$svhost" run "$scratch/loaded.wav" --seconds 0.1 --load-instrument "$scratch/none.wav" --load-chops "$scratch/zeros.wav"
expect loaders-nothing '(.loaders.instrumentLoaded | not) and .loaders.chopsLoaded == 0 and .loaders.sampler.on == false and .loaders.sampler.peaksVersion == 0'
# with a song open (the example song, A minor, over silent stems) the vocal is tuned to its key first
mkdir -p "$scratch/Rainy/stems"
for i in 1 2 3; do sox -D -n -r 48000 -c 2 -b 16 "$scratch/Rainy/stems/0$i part.wav" trim 0 1; done
jq --arg s "$scratch/Rainy/stems" '.stems = [range(1; 4) | "\($s)/0\(.) part.wav"]' "$(dirname "$0")/../../examples/song.json" >"$scratch/Rainy/song.json"
check loaders-song 0 "$svhost" run "$scratch/loaded.wav" --seconds 0.1 --open "$scratch/Rainy" --load-chops "$scratch/hey.wav"
expect loaders-song '.loaders.song == {"key": 9, "minor": true} and .loaders.chopsLoaded > 0'
check loaders-no-song 1 "$svhost" run "$scratch/loaded.wav" --seconds 0.1 --open "$scratch/stems"
# host automation, paced in real time: volume, pan, mix effects and grains at once, a track chain
# written into the song 700 ms after its move, the master chain kept in the processor
check automate 0 "$svhost" run "$scratch/auto.wav" --seconds 1.2 --open "$scratch/Rainy" --automate t1_filter@0.1=0.75 --automate m_vol@0.1=-6 --automate g_clock@0.2=16 --automate t3_comp_0@0.2=0.9 --automate m_reverb_0@0.2=0.5
expect automate '.automation.rows[0].tone > 0.499 and .automation.rows[0].tone < 0.501 and .automation.rows[0].echo == 0 and .automation.master.gain > -6.01 and .automation.master.gain < -5.99 and .automation.grainSettings.clock == 16 and .automation.changeCount >= 2 and .automation.commits[2] == 1 and (.automation.commits | add) == 1 and (.automation.pendingChains | any | not) and all(.automation.moves[]; .made)'
check bad-automate 2 "$svhost" run "$scratch/x.wav" --seconds 1 --automate t1_vol=3
check automate-range 2 "$svhost" run "$scratch/x.wav" --seconds 1 --automate t1_vol@0=9
check automate-unknown 2 "$svhost" run "$scratch/x.wav" --seconds 1 --automate m_filter@0=0.5
# MIDI input: typed keys and a MIDI file reach one receiver, chosen by the page and the panels.
# The file holds C4 on at 0 s and off at 0.5 s (480 ticks a beat at the default 120 BPM).
printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk\x00\x00\x00\x0d\x00\x90\x3c\x64\x83\x60\x80\x3c\x00\x00\xff\x2f\x00' > "$scratch/c4.mid"
check keys 0 "$svhost" run "$scratch/k.wav" --seconds 1 --keys "60+@0.2 64+@0.3 60-@0.5"
expect keys '.midiIn.heldKeys == [64] and (.midiIn.keyEvents | map(.note)) == [60, 64, 60] and .midiIn.keyEvents[0].time > 0.19 and .midiIn.keyEvents[0].time < 0.21 and (.midiIn.keyEvents[2].on | not)'
check chord 0 "$svhost" run "$scratch/k.wav" --seconds 1 --keys "60+@0.2 64+@0.3 60-@0.5" --keymode chord
expect chord '.midiIn.heldKeys == [64] and .midiIn.keyEvents == [] and (.midiIn.heldChanges | length) == 3'
check pad-panel 0 "$svhost" run "$scratch/k.wav" --seconds 1 --midi "$scratch/c4.mid" --pad-track 2
expect pad-panel '(.midiIn.padHits | map(.pad)) == [36] and .midiIn.keyEvents == [] and .midiIn.heldKeys == []'
check grains 0 "$svhost" run "$scratch/k.wav" --seconds 1 --midi "$scratch/c4.mid" --page grains --chop-track 1 --take-notes
expect grains '.midiIn.grainsNoteOns == 1 and .midiIn.padHits == [] and (.midiIn.takeNotes | map(.on)) == [true, false] and .midiIn.takeNotes[1].time > 0.49 and .midiIn.takeNotes[1].time < 0.51'
check armed 0 "$svhost" run "$scratch/k.wav" --seconds 1 --midi "$scratch/c4.mid" --armed 3 --midi-take --stems "$scratch/stems" --bpm 100 --play 0
expect armed '(.midiIn.blockEvents | map(.note)) == [60, 60] and .midiIn.keyEvents == []'
# The song's transport: following a host at 120 BPM a 100 BPM song runs 1.2 song seconds a second
# from (quarter notes) x 0.6 s; FL Studio's jump back of a pattern loop is bridged, elsewhere followed.
check follow 0 "$svhost" run "$scratch/f.wav" --seconds 3 --stems "$scratch/stems" --bpm 100 --host-playing --host-bpm 120 --host-jump 8@0 --host-jump 4@1.5
expect follow '.transport.perSecond[0].start == 230400 and all(.transport.perSecond[]; .rolling and .speed == 1.2) and .transport.perSecond[2].start < .transport.perSecond[1].start and .playFrom == 0'
check follow-fl 0 "$svhost" run "$scratch/f.wav" --seconds 3 --stems "$scratch/stems" --bpm 100 --host-playing --host-bpm 120 --host-jump 8@0 --host-jump 4@1.5 --fl-studio
expect follow-fl '.transport.perSecond[2].start > .transport.perSecond[1].start and .transport.ppqOffset > 5'
check follow-off 0 "$svhost" run "$scratch/f.wav" --seconds 1 --stems "$scratch/stems" --bpm 100 --host-playing --host-bpm 120 --set songplay=0
expect follow-off '(.transport.perSecond[0].rolling | not)'
# the studio loop and the audition loop keep the built-in transport inside them, past the song's end
check studio-loop 0 "$svhost" run "$scratch/f.wav" --seconds 2 --stems "$scratch/stems" --bpm 100 --play 0.5 --loop 0.25 0.75
expect studio-loop '.songPlaying and .playFrom >= 12000 and .playFrom < 36000'
check audition-loop 0 "$svhost" run "$scratch/f.wav" --seconds 3 --stems "$scratch/stems" --bpm 100 --play 0 --audition-loop 0 1 2
expect audition-loop '.songPlaying and .playFrom >= 28800 and .playFrom < 86400'
# previews over silent stems: the song-synced one at its place, the note preview and a pitch tone in
# any block, the guide melody while the song plays
mkdir -p "$scratch/silent"
sox -D -n -r 48000 -c 2 -b 16 "$scratch/silent/01 x.wav" trim 0 2
check preview 0 "$svhost" run "$scratch/f.wav" --seconds 2 --stems "$scratch/silent" --bpm 100 --play 0 --preview "$scratch/syl1.wav@0.2"
expect preview '.peaksPerSecond[0].left > 0.1 and .peaksPerSecond[1].left < 0.02'
check note-preview 0 "$svhost" run "$scratch/f.wav" --seconds 2 --note-preview "$scratch/tone.wav" --beep 69@0.5
expect note-preview '.peaksPerSecond[0].left > 0.1 and .peaksPerSecond[1].left == 0 and .transport.notePreviewDone and .transport.beepsAsked == 1'
check beep 0 "$svhost" run "$scratch/f.wav" --seconds 2 --beep 69@1.2
expect beep '.peaksPerSecond[0].left == 0 and .peaksPerSecond[1].left > 0.05'
echo '[[0.2, 0.6, 69], [0.6, 0.9, 72]]' > "$scratch/guide.json"
check guide 0 "$svhost" run "$scratch/f.wav" --seconds 1 --stems "$scratch/silent" --bpm 100 --play 0 --guide "$scratch/guide.json"
expect guide '.peaksPerSecond[0].left > 0.05 and .transport.guideNotes == 2'
sox -D -n -r 44100 -c 1 -b 16 "$scratch/tone44.wav" synth 0.2 sine 440
check preview-rate 1 "$svhost" run "$scratch/x.wav" --seconds 1 --note-preview "$scratch/tone44.wav"
check guide-bad 1 "$svhost" run "$scratch/x.wav" --seconds 1 --guide "$scratch/weather.json"
check host-no-bpm 2 "$svhost" run "$scratch/x.wav" --seconds 1 --host-playing
check loop-one-number 2 "$svhost" run "$scratch/x.wav" --seconds 1 --loop 1
check audition-track 2 "$svhost" run "$scratch/x.wav" --seconds 1 --audition-loop 16 0 4
check beep-pitch 2 "$svhost" run "$scratch/x.wav" --seconds 1 --beep 200@1
check bad-keys 2 "$svhost" run "$scratch/x.wav" --seconds 1 --keys "61*@1"
check bad-note 2 "$svhost" run "$scratch/x.wav" --seconds 1 --keys "128+@1"
check bad-page 2 "$svhost" run "$scratch/x.wav" --seconds 1 --page studio
check two-panels 2 "$svhost" run "$scratch/x.wav" --seconds 1 --chop-track 1 --pad-track 2
check missing-midi 1 "$svhost" run "$scratch/x.wav" --seconds 1 --midi "$scratch/none.mid"
check not-midi 1 "$svhost" run "$scratch/x.wav" --seconds 1 --midi "$scratch/weather.json"
check song-no-stems 2 "$svhost" run "$scratch/x.wav" --seconds 1 --play 0
check song-no-bpm 2 "$svhost" run "$scratch/x.wav" --seconds 1 --stems "$scratch/stems"
check song-missing-chain 1 "$svhost" run "$scratch/x.wav" --seconds 1 --master-chain "$scratch/none.json"
check unknown-parameter 2 "$svhost" run "$scratch/x.wav" --seconds 1 --set nope=1
check out-of-range 2 "$svhost" run "$scratch/x.wav" --seconds 1 --set gain=9
check not-a-number 2 "$svhost" run "$scratch/x.wav" --seconds 1 --set gain=loud
check no-seconds 2 "$svhost" run "$scratch/x.wav"
check no-folder 1 "$svhost" run "$scratch/missing/x.wav" --seconds 1
check no-command 2 "$svhost"
check unknown-command 2 "$svhost" frob
[ ! -e "$scratch/x.wav" ] || { echo "FAIL a refused run left a file"; fail=1; }
exit $fail
