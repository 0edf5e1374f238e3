#!/usr/bin/env python3
"""A fake voice helper on 127.0.0.1 for the voice client's checks (tests/cli/voice.sh, the UI checks).

    fake-voice-helper.py --connection FILE [--script SCRIPT.json] [--log FILE] [--token T]

Listens on a free port of 127.0.0.1 only and, once listening, writes the connection file the client
reads ({"port": N, "token": T}, written beside and renamed over, so a reader never sees half of it).
Every request goes to --log as one JSON line: {"t", "method", "path", "body"}. Runs until killed.

SCRIPT (JSON, every key optional) says what it serves:
  "token"    the token every /api request must carry in X-Token (403 otherwise); --token overrides
  "options"  the body of GET /api/options (default: one voice "Ada" and one stage)
  "jobs"     [{"id": ID, "from": "start"|"create", "stages": [{"after": SECONDS, ...fields}], ...fields}]:
             GET /api/jobs lists each job with its fields and those of its last stage whose "after"
             (seconds since the start, or since the create that returned its id) has passed; a job
             "from": "create" is listed only once a create returned it; a cancel sets its state to
             "cancelled"
  "replies"  {"METHOD /path": REPLY or [REPLY, ...]} (a list answers in turn, its last one repeats);
             REPLY: {"status": 200, "body": JSON, "delay": SECONDS, "when": {KEY: VALUE},
             "otherwise": REPLY}: "when" holds when the request's JSON body has those values
  "audio"    {"/audio/ID/vocal_N.wav": "@FILE" (relative to the script) | SECONDS of silence}; any
             other /audio/ path serves one second of silence
Without a reply of its own: POST /api/create answers the first "from": "create" job not yet created
(else the first job, else "0123456789ab"), POST /api/upload {"name": NAME from the query},
POST /api/cancel {}; any other path 404.
"""
import argparse
import http.server
import json
import os
import struct
import sys
import threading
import time
import urllib.parse


def silence(seconds, rate=48000):
    """A 16-bit stereo WAV of silence."""
    frames = max(1, int(seconds * rate))
    data = bytes(frames * 4)
    header = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt '
    header += struct.pack('<IHHIIHH', 16, 1, 2, rate, rate * 4, 4, 16) + b'data' + struct.pack('<I', len(data))
    return header + data


class Helper:
    def __init__(self, script, script_dir, token, log_path):
        self.script = script
        self.script_dir = script_dir
        self.token = token
        self.log_path = log_path
        self.started = time.monotonic()
        self.lock = threading.Lock()
        self.created = {}  # job id -> when its create was answered
        self.cancelled = set()
        self.turns = {}  # reply key -> how many times it answered

    def log(self, method, path, body):
        if not self.log_path:
            return
        entry = {'t': round(time.monotonic() - self.started, 3), 'method': method, 'path': path,
                 'body': body[:65536].decode('utf-8', 'replace')}
        with self.lock, open(self.log_path, 'a', encoding='utf-8') as f:
            f.write(json.dumps(entry) + '\n')

    def jobs_now(self):
        now = time.monotonic()
        listed = []
        for job in self.script.get('jobs', []):
            since = self.started
            if job.get('from') == 'create':
                if job.get('id') not in self.created:
                    continue
                since = self.created[job['id']]
            view = {k: v for k, v in job.items() if k not in ('stages', 'from')}
            for stage in job.get('stages', []):
                if now - since >= stage.get('after', 0):
                    view.update({k: v for k, v in stage.items() if k != 'after'})
            if job.get('id') in self.cancelled:
                view['state'] = 'cancelled'
            listed.append(view)
        return listed

    def new_job_id(self):
        jobs = self.script.get('jobs', [])
        for job in jobs:
            if job.get('from') == 'create' and job.get('id') not in self.created:
                return job['id']
        return jobs[0].get('id', '0123456789ab') if jobs else '0123456789ab'

    def scripted(self, key, sent):
        """The script's reply for key, or None."""
        replies = self.script.get('replies', {}).get(key)
        if replies is None:
            return None
        if isinstance(replies, list):
            with self.lock:
                turn = self.turns.get(key, 0)
                self.turns[key] = turn + 1
            reply = replies[min(turn, len(replies) - 1)]
        else:
            reply = replies
        while 'when' in reply:
            if isinstance(sent, dict) and all(sent.get(k) == v for k, v in reply['when'].items()):
                break
            reply = reply.get('otherwise', {'status': 400, 'body': {'error': 'not what the script wanted'}})
        return reply

    def audio(self, path):
        named = self.script.get('audio', {}).get(path)
        if isinstance(named, str) and named.startswith('@'):
            with open(os.path.join(self.script_dir, named[1:]), 'rb') as f:
                return f.read()
        return silence(float(named) if isinstance(named, (int, float)) else 1.0)


def make_handler(helper):
    class Handler(http.server.BaseHTTPRequestHandler):
        def reply(self, status, body, kind='application/json'):
            data = body if isinstance(body, bytes) else json.dumps(body).encode()
            self.send_response(status)
            self.send_header('Content-Type', kind)
            self.send_header('Content-Length', str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def handle_any(self, method):
            body = self.rfile.read(int(self.headers.get('Content-Length', '0') or 0))
            helper.log(method, self.path, body)
            url = urllib.parse.urlsplit(self.path)
            if url.path.startswith('/audio/') and method == 'GET':
                return self.reply(200, helper.audio(url.path), 'audio/wav')
            if self.headers.get('X-Token') != helper.token:
                return self.reply(403, {'error': 'wrong token'})
            try:
                sent = json.loads(body) if body and not url.path.startswith('/api/upload') else None
            except ValueError:
                sent = None
            reply = helper.scripted(method + ' ' + url.path, sent)
            if reply is not None:
                time.sleep(reply.get('delay', 0))
                body_out = reply.get('body', {})
                if url.path == '/api/create' and isinstance(body_out, dict) and 'id' in body_out:
                    helper.created.setdefault(body_out['id'], time.monotonic())
                return self.reply(reply.get('status', 200), body_out)
            if method == 'GET' and url.path == '/api/options':
                return self.reply(200, helper.script.get('options', {'voices': ['Ada'], 'stages': [['sing', 'Singing']]}))
            if method == 'GET' and url.path == '/api/jobs':
                return self.reply(200, helper.jobs_now())
            if method == 'POST' and url.path == '/api/create':
                job_id = helper.new_job_id()
                helper.created.setdefault(job_id, time.monotonic())
                return self.reply(200, {'id': job_id})
            if method == 'POST' and url.path == '/api/upload':
                name = urllib.parse.parse_qs(url.query).get('name', ['upload.wav'])[0]
                return self.reply(200, {'name': name})
            if method == 'POST' and url.path == '/api/cancel':
                if isinstance(sent, dict) and 'id' in sent:
                    helper.cancelled.add(sent['id'])
                return self.reply(200, {})
            self.reply(404, {})

        def do_GET(self):
            self.handle_any('GET')

        def do_POST(self):
            self.handle_any('POST')

        def log_message(self, *args):
            pass

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--connection', required=True)
    parser.add_argument('--script')
    parser.add_argument('--log')
    parser.add_argument('--token')
    args = parser.parse_args()
    script, script_dir = {}, '.'
    if args.script:
        with open(args.script, encoding='utf-8') as f:
            script = json.load(f)
        script_dir = os.path.dirname(os.path.abspath(args.script))
    token = args.token or script.get('token') or 'helper-' + os.urandom(6).hex()
    helper = Helper(script, script_dir, token, args.log)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), make_handler(helper))
    server.daemon_threads = True
    partial = args.connection + '.partial'
    with open(partial, 'w', encoding='utf-8') as f:
        json.dump({'port': server.server_address[1], 'token': token}, f)
    os.replace(partial, args.connection)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
