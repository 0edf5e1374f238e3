#!/usr/bin/env bash
# svtool voice against a fake voice helper on 127.0.0.1 (python3's standard library).
source "$(dirname "$0")/common.bash"
token="cli_Token-7f00aa"
cat > "$scratch/fake.py" <<'PY'
import http.server, json, sys
token = sys.argv[2]
class Handler(http.server.BaseHTTPRequestHandler):
    def reply(self, status, body, kind='application/json'):
        data = body if isinstance(body, bytes) else json.dumps(body).encode()
        self.send_response(status)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    def authorised(self):
        if self.headers.get('X-Token') != token:
            self.reply(403, {'error': 'wrong token'})
            return False
        return True
    def do_GET(self):
        if self.path.startswith('/audio/'):
            return self.reply(200, b'RIFF' + bytes(60), 'audio/wav')
        if not self.authorised(): return
        if self.path == '/api/options':
            return self.reply(200, {'voices': ['Ada', 'Bo'], 'stages': [['sing', 'Singing']]})
        if self.path == '/api/jobs':
            return self.reply(200, [{'id': '0123456789ab', 'state': 'done', 'results': [{'n': 1, 'vocal': '/audio/0123456789ab/vocal_1.wav'}]}])
        self.reply(404, {})
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', '0')))
        if not self.authorised(): return
        if self.path.startswith('/api/upload'):
            return self.reply(200, {'name': 'uploaded.wav'})
        if self.path == '/api/create':
            sent = json.loads(body)
            return self.reply(200, {'id': '0123456789ab'} if sent.get('bpm') == 140 else {'error': 'bpm ' + str(sent.get('bpm'))})
        if self.path == '/api/cancel':
            return self.reply(200, {})
        self.reply(404, {})
    def log_message(self, *a): pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
open(sys.argv[1], 'w').write(str(server.server_address[1]))
server.serve_forever()
PY
python3 "$scratch/fake.py" "$scratch/port" "$token" &
fake=$!
trap 'kill $fake 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do [ -s "$scratch/port" ] && break; sleep 0.05; done
printf '{ "port": %s, "token": "%s" }' "$(cat "$scratch/port")" "$token" > "$scratch/voice-helper.json"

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
