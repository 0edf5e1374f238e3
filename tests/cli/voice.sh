#!/usr/bin/env bash
# svtool voice against the fake voice helper on 127.0.0.1 (tests/support/fake-voice-helper.py).
source "$(dirname "$0")/common.bash"
token="cli_Token-7f00aa"
# The fake helper both the voice checks and the UI checks use, scripted for what this check asks.
cat > "$scratch/helper.json" <<'JSON'
{
  "options": { "voices": ["Ada", "Bo"], "stages": [["sing", "Singing"]] },
  "jobs": [{ "id": "0123456789ab", "state": "done", "results": [{ "n": 1, "vocal": "/audio/0123456789ab/vocal_1.wav" }] }],
  "replies": {
    "POST /api/upload": { "body": { "name": "uploaded.wav" } },
    "POST /api/create": { "when": { "bpm": 140 }, "body": { "id": "0123456789ab" }, "otherwise": { "body": { "error": "not 140 bpm" } } }
  }
}
JSON
python3 "$(dirname "$0")/../support/fake-voice-helper.py" --connection "$scratch/voice-helper.json" --script "$scratch/helper.json" \
    --token "$token" --log "$scratch/requests.log" &
fake=$!
trap 'kill $fake 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do [ -s "$scratch/voice-helper.json" ] && break; sleep 0.05; done

unset SV_VOICE_HELPER_FILE
check "no connection file" 0 "$svtool" voice status
expect "no connection file" '.connected == false and .status == "not started (no connection file)"'
check "status" 0 "$svtool" voice status --connection "$scratch/voice-helper.json"
expect "status" '.connected == true and .voices == ["Ada", "Bo"] and .jobs[0].results[0].n == 1 and .counter >= 1'
SV_VOICE_HELPER_FILE="$scratch/voice-helper.json" check "status from the environment" 0 "$svtool" voice status
expect "status from the environment" '.connected == true'
case "$out" in *"$token"*) echo "FAIL the token was printed"; fail=1 ;; esac

mkwav "$scratch/section.wav" 100
printf '{ "lyrics": "la la", "bpm": 140.4, "tag": "cli", "section": "%s" }' "$scratch/section.wav" > "$scratch/request.json"
check "create" 0 "$svtool" voice create --request "$scratch/request.json" --connection "$scratch/voice-helper.json"
expect "create" '.message == "Started" and .error == false and .tags["0123456789ab"] == "cli"'
check "cancel" 0 "$svtool" voice cancel 0123456789ab --connection "$scratch/voice-helper.json"
expect "cancel" '.message == "Stopping..."'
check "cancel with a bad id" 2 "$svtool" voice cancel 0123456789AB --connection "$scratch/voice-helper.json"
check "fetch" 0 "$svtool" voice fetch 0123456789ab 1 "$scratch/vocals/vocal_1.wav" --connection "$scratch/voice-helper.json"
expect "fetch" '.fetched["0123456789ab/1"] | endswith("vocals/vocal_1.wav")'
[ -s "$scratch/vocals/vocal_1.wav" ] || { echo "FAIL the fetched vocal is missing"; fail=1; }
check "add a voice" 0 "$svtool" voice add-voice "$scratch/section.wav" --connection "$scratch/voice-helper.json"
expect "add a voice" '.message == "Added the voice \"uploaded.wav\""'
exit $fail
