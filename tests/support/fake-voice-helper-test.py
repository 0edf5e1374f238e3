#!/usr/bin/env python3
"""The fake voice helper does what its script says: the jobs' stages over time, replies in turn and by
what was sent, audio, the token, and a log of every request; it listens on 127.0.0.1 only."""
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

HELPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fake-voice-helper.py')

SCRIPT = {
    'token': 'tok',
    'options': {'voices': ['Ada', 'Me - Deep'], 'stages': [['sing', 'Singing']]},
    'jobs': [
        {'id': 'aaaaaaaaaaaa', 'title': 'first', 'stages': [{'after': 0, 'state': 'running', 'stage': 'sing'},
                                                            {'after': 0.6, 'state': 'done'}]},
        {'id': 'bbbbbbbbbbbb', 'from': 'create', 'stages': [{'after': 0, 'state': 'queued'}]},
    ],
    'replies': {
        'POST /api/upload': [{'status': 500, 'body': {'error': 'busy'}}, {'body': {'name': 'up.wav'}}],
        'POST /api/create': {'when': {'bpm': 140}, 'delay': 0.3, 'body': {'id': 'bbbbbbbbbbbb'},
                             'otherwise': {'body': {'error': 'wrong tempo'}}},
    },
    'audio': {'/audio/aaaaaaaaaaaa/vocal_1.wav': 0.5},
}


class FakeHelper(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        root = cls.folder.name
        with open(os.path.join(root, 'script.json'), 'w') as f:
            json.dump(SCRIPT, f)
        cls.connection = os.path.join(root, 'voice-helper.json')
        cls.log = os.path.join(root, 'requests.log')
        cls.process = subprocess.Popen([sys.executable, HELPER, '--connection', cls.connection, '--script',
                                        os.path.join(root, 'script.json'), '--log', cls.log])
        for _ in range(200):
            if os.path.exists(cls.connection):
                break
            time.sleep(0.025)
        with open(cls.connection) as f:
            cls.info = json.load(f)

    @classmethod
    def tearDownClass(cls):
        cls.process.terminate()
        cls.process.wait()
        cls.folder.cleanup()

    def call(self, path, body=None, token='tok'):
        request = urllib.request.Request(f'http://127.0.0.1:{self.info["port"]}{path}',
                                         data=None if body is None else json.dumps(body).encode(),
                                         headers={'X-Token': token} if token else {})
        try:
            with urllib.request.urlopen(request, timeout=5) as reply:
                data = reply.read()
                return reply.status, (json.loads(data) if reply.headers['Content-Type'] == 'application/json' else data)
        except urllib.error.HTTPError as e:
            return e.code, json.loads(e.read())

    def test_a_whole_conversation(self):
        self.assertEqual(self.info['token'], 'tok')
        self.assertEqual(self.call('/api/options', token='wrong')[0], 403)
        self.assertEqual(self.call('/api/options'), (200, SCRIPT['options']))

        status, jobs = self.call('/api/jobs')
        self.assertEqual([(j['id'], j['state']) for j in jobs], [('aaaaaaaaaaaa', 'running')],
                         'a job from a create is not listed before it')
        self.assertEqual(jobs[0]['title'], 'first')
        self.assertNotIn('stages', jobs[0])

        self.assertEqual(self.call('/api/create', {'bpm': 90}), (200, {'error': 'wrong tempo'}))
        started = time.monotonic()
        self.assertEqual(self.call('/api/create', {'bpm': 140}), (200, {'id': 'bbbbbbbbbbbb'}))
        self.assertGreaterEqual(time.monotonic() - started, 0.3, 'the scripted delay')
        self.assertEqual(self.call('/api/upload?kind=voice&name=x.wav', {}), (500, {'error': 'busy'}))
        self.assertEqual(self.call('/api/upload?kind=voice&name=x.wav', {}), (200, {'name': 'up.wav'}))
        self.assertEqual(self.call('/api/upload?kind=voice&name=x.wav', {}), (200, {'name': 'up.wav'}), 'the last repeats')

        time.sleep(0.7)
        jobs = self.call('/api/jobs')[1]
        self.assertEqual([(j['id'], j['state']) for j in jobs], [('aaaaaaaaaaaa', 'done'), ('bbbbbbbbbbbb', 'queued')])
        self.assertEqual(self.call('/api/cancel', {'id': 'bbbbbbbbbbbb'}), (200, {}))
        self.assertEqual(self.call('/api/jobs')[1][1]['state'], 'cancelled')

        status, audio = self.call('/audio/aaaaaaaaaaaa/vocal_1.wav', token=None)
        self.assertEqual(status, 200)
        self.assertEqual(audio[:4], b'RIFF')
        self.assertEqual(len(audio), 44 + 24000 * 4, 'half a second of 48 kHz 16-bit stereo')
        self.assertEqual(self.call('/api/nothing')[0], 404)

        with open(self.log) as f:
            logged = [json.loads(t) for t in f]
        self.assertIn({'method': 'POST', 'path': '/api/create', 'body': '{"bpm": 90}'},
                      [{k: r[k] for k in ('method', 'path', 'body')} for r in logged])
        self.assertEqual(logged[0]['path'], '/api/options', 'refused requests are logged too')

    def test_it_listens_on_the_loopback_only(self):
        # /proc/net/tcp: local address as hex IP:PORT, state 0A is listening
        listening = []
        for table in ('/proc/net/tcp', '/proc/net/tcp6'):
            with open(table) as f:
                for row in f.readlines()[1:]:
                    local, state = row.split()[1], row.split()[3]
                    if state == '0A' and int(local.split(':')[1], 16) == self.info['port']:
                        listening.append(local.split(':')[0])
        self.assertEqual(listening, ['0100007F'], '127.0.0.1 only')

if __name__ == '__main__':
    unittest.main()
