#!/usr/bin/env python3
"""The UI check's expectation lines: how they are read, and that each failing one says which line, which
file and what was there instead. Against a small app folder made here; no program runs."""
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import expectations as ex  # noqa: E402

SONG = {
    'title': 'Check',
    'tracks': [{'name': 'Drums', 'colour': 4289724416, 'muted': False}, {'name': 'Bass', 'colour': 7}],
    'parts': [{'name': 'intro'}, {'name': 'layer (Grains 1 (frozen))'}],
}


class Reading(unittest.TestCase):
    def test_fields_quotes_and_json_values(self):
        cases = [
            ('json Songs/Check/song.json parts[1].name "layer (Grains 1 (frozen))"',
             ['Songs/Check/song.json', 'parts[1].name', 'layer (Grains 1 (frozen))']),
            ('json "Songs/My Song/song.json" tracks[0] {"name": "Drums", "n": [1, 2]}',
             ['Songs/My Song/song.json', 'tracks[0]', {'name': 'Drums', 'n': [1, 2]}]),
            ('setting voice "Me - Deep"', ['voice', 'Me - Deep']),
            ('setting studioSplit 432', ['studioSplit', 432]),
            ('count   Songs/*/song.json   tracks   2', ['Songs/*/song.json', 'tracks', 2]),
            ('put sample-folders.txt /one folder/two', ['sample-folders.txt', '/one folder/two']),
            ('log "demo: start (window)"', ['demo: start (window)']),
            ('helpergot /api/create', ['/api/create']),
            ('helpergot /api/create "bpm": 140', ['/api/create', '"bpm": 140']),
            ('edit Check --track 1 --colour "4278190335"', ['Check', ['--track', '1', '--colour', '4278190335']]),
            ('after test -f "$SONG/song.json" && grep -q x "$APP/a b"', ['test -f "$SONG/song.json" && grep -q x "$APP/a b"']),
            ('pixel snap-a.png 20 650 111012', ['snap-a.png', 20, 650, '111012']),
            ('pixel snap-a.png 20 650 111012 6', ['snap-a.png', 20, 650, '111012', 6]),
            ('audio', []),
        ]
        for text, args in cases:
            with self.subTest(text=text):
                line = ex.parse_line('a.expect', 3, text)
                self.assertEqual(line.args, args)
                self.assertEqual(line.kind, text.split()[0])

    def test_lines_that_cant_be_read_say_why(self):
        cases = [
            ('jsn a b 1', 'unknown line "jsn"'),
            ('json Songs/x.json tracks[0].name', '"json" wants 3 fields'),
            ('json Songs/x.json tracks[0].name Drums', 'the value is not JSON'),
            ('json Songs/x.json tracks[x].name "Drums"', 'is not a path of keys and [index]es'),
            ('json Songs/x.json tracks..name "Drums"', 'is not a path of keys and [index]es'),
            ('json Songs/x.json tracks. "Drums"', 'is not a path of keys and [index]es'),
            ('count Songs/x.json tracks two', '"two" is not a number'),
            ('file "Songs/no end', 'a quote without its end'),
            ('file a b', 'more fields than "file" takes'),
            ('setting key "a" "b"', 'more fields than "setting" takes'),
            ('song Check classical', 'no fixture song "classical"'),
            ('size snap.png 10', '"size" wants 3 fields'),
        ]
        for text, why in cases:
            with self.subTest(text=text):
                with self.assertRaises(ex.ExpectError) as caught:
                    ex.parse_line('a.expect', 1, text)
                self.assertIn(why, str(caught.exception))

    def test_a_file_reports_every_bad_line_with_its_number(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, 'some.expect')
            with open(path, 'w') as f:
                f.write('# a comment\nlimit 60\n\nfile Songs/*\nnofile\nedit Other --bpm 100\njson a b c\n')
            lines, failures = ex.read(path)
            self.assertEqual([line.kind for line in lines], ['limit', 'file', 'edit'])
            self.assertEqual(len(failures), 3, failures)
            self.assertTrue(failures[0].startswith('some.expect:5: nofile: "nofile" wants 1 fields'), failures[0])
            self.assertTrue(failures[1].startswith('some.expect:7: json a b c: the value is not JSON'), failures[1])
            self.assertEqual(failures[2], 'some.expect:6: edit Other --bpm 100: no "song Other" line')


class Checking(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.app = os.path.join(self.folder.name, 'app')
        song = os.path.join(self.app, 'Songs', 'Check')
        os.makedirs(song)
        with open(os.path.join(song, 'song.json'), 'w') as f:
            json.dump(SONG, f)
        with open(os.path.join(self.app, 'settings.json'), 'w') as f:
            json.dump({'tourDone': True, 'voice': 'Me - Deep'}, f)
        with open(os.path.join(self.app, 'broken.json'), 'w') as f:
            f.write('{"a": ')
        self.out = os.path.join(self.folder.name, 'out')
        os.makedirs(self.out)
        with open(os.path.join(self.out, 'helper-requests.log'), 'w') as f:
            f.write(json.dumps({'method': 'GET', 'path': '/api/options', 'body': ''}) + '\n')
            f.write(json.dumps({'method': 'POST', 'path': '/api/create?x=1', 'body': '{"bpm": 140}'}) + '\n')
        self.run_ = ex.Run(self.app, self.out)
        self.run_.song = song
        self.run_.stderr = 'demo: start (window)\nsomething else\n'

    def tearDown(self):
        self.folder.cleanup()

    def outcome(self, text):
        return ex.check(ex.parse_line('page.expect', 9, text), self.run_)

    def test_holding_expectations_pass(self):
        for text in [
            'file Songs/*/song.json',
            'file "Songs/**/song.json"',
            'nofile Songs/*/mix.wav',
            'json Songs/*/song.json tracks[0].colour 4289724416',
            'json Songs/*/song.json tracks[0].colour 4289724416.0',
            'json Songs/*/song.json parts[1].name "layer (Grains 1 (frozen))"',
            'json Songs/*/song.json tracks[1] {"colour": 7, "name": "Bass"}',
            'json Songs/*/song.json tracks[0].muted false',
            'count Songs/*/song.json tracks 2',
            'count Songs/Check/song.json parts 2',
            'json Songs/Check/song.json . {"title": "Check", "tracks": [{"name": "Drums", "colour": 4289724416, "muted": false}, {"name": "Bass", "colour": 7}], "parts": [{"name": "intro"}, {"name": "layer (Grains 1 (frozen))"}]}',
            'setting voice "Me - Deep"',
            'log "start (window)"',
            'helpergot /api/options',
            'helpergot /api/create "bpm": 140',
            'after test -f "$SONG/song.json" && [ "$APP" = "$PWD" ]',
        ]:
            with self.subTest(text=text):
                self.assertIsNone(self.outcome(text))

    def test_failures_name_the_file_and_what_was_found(self):
        song = os.path.join(self.app, 'Songs', 'Check', 'song.json')
        cases = [
            # a wrong value, as JSON: the number 0 is not false, and the text is not the number
            ('json Songs/*/song.json tracks[0].colour 5', f'{song}: tracks[0].colour is 4289724416'),
            ('json Songs/*/song.json tracks[0].muted 0', f'{song}: tracks[0].muted is false'),
            ('json Songs/*/song.json tracks[1].colour "7"', f'{song}: tracks[1].colour is 7'),
            ('setting voice "Me"', 'settings.json: "voice" is "Me - Deep"'),
            ('setting theme 2', 'settings.json has no "theme"'),
            # a missing file: what the nearest folder holds instead
            ('json Songs/Other/song.json tracks 1', 'no file matches Songs/Other/song.json'),
            ('file Songs/Check/mix.wav', 'Songs/Check holds: song.json'),
            ('nofile Songs/*/song.json', 'found Songs/Check/song.json'),
            ('json broken.json a 1', 'broken.json is not readable JSON'),
            # a bad path: where it stopped and what was there
            ('json Songs/*/song.json tracks[5].name "x"', 'tracks has 2 items, no [5]'),
            ('json Songs/*/song.json tracks[0].gain 1', 'tracks[0] has no key "gain" (its keys: name, colour, muted)'),
            ('json Songs/*/song.json title.size 1', 'title is a string, not an object'),
            ('json Songs/*/song.json title[0] 1', 'title is a string, not an array'),
            ('count Songs/*/song.json title 1', 'title is a string, not an array'),
            ('count Songs/*/song.json tracks 3', 'tracks holds 2 items'),
            ('log "demo: failed"', 'not on stderr; its last lines: demo: start (window) | something else'),
            ('helpergot /api/cancel', 'no request to /api/cancel; the helper got: GET /api/options, POST /api/create'),
            ('helpergot /api/create "bpm": 90', 'no request to /api/create holds "bpm": 90; the last one sent: {"bpm": 140}'),
            ('after echo checked; false', 'exited 1: checked'),
        ]
        for text, found in cases:
            with self.subTest(text=text):
                failure = self.outcome(text)
                self.assertIsNotNone(failure)
                self.assertIn(found, failure)

    def test_the_line_is_named_with_its_file_and_number(self):
        line = ex.parse_line('/some/where/page.expect', 12, '  json Songs/*/song.json tracks[0].colour 5  ')
        self.assertEqual(line.where(), 'page.expect:12: json Songs/*/song.json tracks[0].colour 5')

    def test_the_newest_match_is_read(self):
        other = os.path.join(self.app, 'Songs', 'Newer')
        os.makedirs(other)
        with open(os.path.join(other, 'song.json'), 'w') as f:
            json.dump({'tracks': []}, f)
        old = os.path.join(self.app, 'Songs', 'Check', 'song.json')
        os.utime(old, (1, 1))
        self.assertIsNone(self.outcome('count Songs/*/song.json tracks 0'))
        os.utime(old, None)
        os.utime(os.path.join(other, 'song.json'), (1, 1))
        self.assertIsNone(self.outcome('count Songs/*/song.json tracks 2'))


class Preparing(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        root = self.folder.name
        self.app = os.path.join(root, 'home', 'app')
        os.makedirs(self.app)
        self.songs = os.path.join(root, 'songs')
        for fixture in ('builtin', 'library'):
            os.makedirs(os.path.join(self.songs, fixture, 'stems'))
            with open(os.path.join(self.songs, fixture, 'song.json'), 'w') as f:
                json.dump({'title': fixture}, f)
        self.data = os.path.join(root, 'data')
        os.makedirs(self.data)
        with open(os.path.join(self.data, 'chain.json'), 'w') as f:
            f.write('{"chain": 1}')
        self.run_ = ex.Run(self.app, os.path.join(root, 'out'), songs=self.songs, data=self.data)

    def tearDown(self):
        self.folder.cleanup()

    def prepare(self, text):
        ex.prepare(ex.parse_line('page.expect', 1, text), self.run_)

    def test_songs_are_copied_and_the_first_is_reopened(self):
        self.prepare('song Check library')
        self.prepare('song "Second One" builtin')
        first = os.path.join(self.app, 'Songs', 'Check')
        with open(os.path.join(first, 'song.json')) as f:
            self.assertEqual(json.load(f)['title'], 'library')
        self.assertTrue(os.path.isdir(os.path.join(self.app, 'Songs', 'Second One', 'stems')))
        with open(os.path.join(self.app, 'last-song.txt')) as f:
            self.assertEqual(f.read(), first)
        self.assertTrue(os.path.isabs(first))
        self.assertEqual(self.run_.song, first)
        # the fixture itself is never written
        os.remove(os.path.join(first, 'song.json'))
        self.assertTrue(os.path.isfile(os.path.join(self.songs, 'library', 'song.json')))

    def test_song_audio_is_linked_and_a_write_through_the_link_is_caught(self):
        big = os.path.join(self.songs, 'library', 'stems', '01 drums.wav')
        with open(big, 'wb') as f:
            f.write(bytes(ex.LINK_FROM_BYTES))
        self.prepare('song Check library')
        copy = os.path.join(self.app, 'Songs', 'Check', 'stems', '01 drums.wav')
        self.assertEqual(os.stat(copy).st_ino, os.stat(big).st_ino)
        self.assertEqual(len(self.run_.linked), 1)
        # replaced the way the program writes files: the fixture keeps its own
        with open(copy + '.tmp', 'wb') as f:
            f.write(b'new')
        os.replace(copy + '.tmp', copy)
        self.assertEqual(ex.fixture_changes(self.run_.linked), [])
        self.assertEqual(os.path.getsize(big), ex.LINK_FROM_BYTES)
        # written into: caught
        os.remove(copy)
        self.prepare('song Again library')
        with open(os.path.join(self.app, 'Songs', 'Again', 'stems', '01 drums.wav'), 'r+b') as f:
            f.write(b'RIFF')
        self.assertEqual(ex.fixture_changes(self.run_.linked), [big])

    def test_put_and_link(self):
        self.prepare('put "sub folder/a.txt" one two  three')
        self.prepare('put chains/master.json @chain.json')
        self.prepare('link keep/precious.wav Songs/Check/stems/linked.wav')
        with open(os.path.join(self.app, 'sub folder', 'a.txt')) as f:
            self.assertEqual(f.read(), 'one two  three\n')
        with open(os.path.join(self.app, 'chains', 'master.json')) as f:
            self.assertEqual(f.read(), '{"chain": 1}')
        link = os.path.join(self.app, 'Songs', 'Check', 'stems', 'linked.wav')
        self.assertTrue(os.path.islink(link))
        target = os.readlink(link)
        self.assertFalse(target.startswith(self.app), 'the target lies outside the app folder')
        self.assertTrue(os.path.isfile(target))

    def test_failures_before_the_start(self):
        for text, why in [
            ('song Check library', None),
            ('edit Check --bpm 100', 'no svtool given'),
            ('library /no/such/folder', 'no library folder /no/such/folder'),
            ('library test', 'no test library named (SV_TEST_LIBRARY)'),
        ]:
            with self.subTest(text=text):
                if why is None:
                    self.prepare(text)
                    continue
                with self.assertRaises(ex.ExpectError) as caught:
                    self.prepare(text)
                self.assertIn(why, str(caught.exception))
        self.run_.songs = None
        with self.assertRaises(ex.ExpectError) as caught:
            self.prepare('song Other builtin')
        self.assertIn('the check needs the fixture that writes it', str(caught.exception))


if __name__ == '__main__':
    unittest.main()
