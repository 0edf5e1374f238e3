#!/usr/bin/env bash
# svtool weather against a fake weather service on 127.0.0.1 (python3's standard library).
source "$(dirname "$0")/common.bash"
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
cat > "$scratch/fake.py" <<'PY'
import http.server, json, sys, urllib.parse
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        q = urllib.parse.parse_qs(url.query)
        if url.path == '/v1/search':
            name = q.get('name', [''])[0]
            body = {'results': [{'name': 'Bergen', 'country': 'Norway', 'latitude': 60.39299, 'longitude': 5.32415}]} if name == 'Bergen' else {}
        elif url.path == '/v1/forecast':
            body = {'current': {'temperature_2m': 7.5, 'rain': 1.0, 'showers': 0.5, 'weather_code': 95, 'is_day': 0,
                                'echo_lat': q['latitude'][0]}}
        else:
            self.send_response(404); self.end_headers(); return
        data = json.dumps(body).encode()
        self.send_response(200)
        self.send_header('Content-Type', 'application/json')
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    def log_message(self, *a): pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
open(sys.argv[1], 'w').write(str(server.server_address[1]))
server.serve_forever()
PY
python3 "$scratch/fake.py" "$scratch/port" &
fake=$!
trap 'kill $fake 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do [ -s "$scratch/port" ] && break; sleep 0.05; done
base="http://127.0.0.1:$(cat "$scratch/port")"

check "coordinates" 0 "$svtool" weather --lat -33.86882 --lon 151.20929 --name Sydney --url "$base"
expect "coordinates" '.ok == true and .city == "Sydney" and .country == "" and .status == "" and .lat == -33.86882 and .time > 0'
expect "coordinates weather" '.weather.temperature == 7.5 and .weather.rain == 1.5 and .weather.thunder == true and .weather.daylight == false and (.weather | keys | length) == 12'
check "city" 0 "$svtool" weather --city " Bergen " --url "$base"
expect "city" '.ok == true and .city == "Bergen" and .country == "Norway" and .lon == 5.32415'
check "city not found is not a failed command" 0 "$svtool" weather --city "Atlantis" --url "$base"
expect "city not found" '.ok == false and .status == "Couldn'"'"'t find \"Atlantis\". Try another spelling." and .time == 0 and .weather.code == 61'
check "both city and coordinates" 2 "$svtool" weather --city Bergen --lat 1 --lon 2 --url "$base"
check "half the coordinates" 2 "$svtool" weather --lat 1 --url "$base"
check "latitude out of range" 2 "$svtool" weather --lat 91 --lon 2 --url "$base"
exit $fail
