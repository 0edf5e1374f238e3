#!/usr/bin/env python3
"""Writes the UI checks' songs once per build, as the fixture every check that opens a song needs:

    write-songs.py SVTOOL OUT_DIR

OUT_DIR/builtin: a song on the built-in sounds; OUT_DIR/library: a song on the test sample library
(SV_TEST_LIBRARY, else SV_TEST_LIBRARY_DEFAULT). Each is written by `svtool write` with a fixed seed into
an app folder of its own, cut to twelve bars by `svtool edit --arrange` and moved to its place; the
library song gets vocal chops of a line espeak-ng speaks (OUT_DIR/voice.wav), as the writer makes none
from a library without sung vocals. OUT_DIR/songs.json says which tracks each holds. The
library song must hold a sample loop track, a drum track on library one-shots, a bass or 808 track, a
melody with notes and a vocal or chop track: a writer that stops giving one of them fails here, not in
forty page checks. An OUT_DIR written by the same svtool (same size and time) with the same seeds and
library is kept. The checks copy these songs; nothing may write into them.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

SEEDS = {'builtin': 7, 'library': 11}
KINDS = {0: 'chords', 1: 'lead', 2: 'sparkle', 3: 'pad', 4: 'bass', 5: 'drums', 6: 'libraryLoop', 7: 'transitions'}


def run(args, app, home):
    result = subprocess.run(args, capture_output=True, text=True, timeout=1800,
                            env=dict(os.environ, HOME=home, SV_APP_FOLDER=app))
    if result.returncode != 0:
        raise SystemExit(f'write-songs: {" ".join(args)} exited {result.returncode}: {result.stdout[-400:]} {result.stderr[-800:]}')
    return json.loads(result.stdout)


def write(svtool, name, seed, library, home, voice):
    """The song written, cut to a short arrangement, and for the library song given vocal chops."""
    app = os.path.join(home, name)
    os.makedirs(app)
    args = [svtool, 'write', '--seed', str(seed)]
    args += ['--library', library] if library else ['--no-samples']
    folder = run(args, app, home).get('folder')
    if not folder or not os.path.isfile(os.path.join(folder, 'song.json')):
        raise SystemExit(f'write-songs: {" ".join(args)} named no song folder')

    # Twelve bars (intro, the first verse and chorus, the outro): a page check that plays, renders or
    # masters the song waits for seconds of audio, not minutes.
    with open(os.path.join(folder, 'song.json'), encoding='utf-8') as f:
        sections = json.load(f)['song']['sections']
    names = [s[0] for s in sections]
    pick = [(0, 2), (next(i for i, n in enumerate(names) if n.startswith('verse')), 4),
            (next(i for i, n in enumerate(names) if n.startswith('chorus')), 4), (len(names) - 1, 2)]
    arrangement = os.path.join(home, name + '-arrangement.json')
    with open(arrangement, 'w', encoding='utf-8') as f:
        json.dump([[i, bars, names[i]] for i, bars in pick], f)
    run([svtool, 'edit', folder, '--arrange', arrangement], app, home)

    # The writer makes no vocal from a library without sung vocals (the test library has none): the
    # chops come from a spoken line, kept beside the songs, as a person's own vocal would be.
    if library:
        run([svtool, 'edit', folder, '--vocal-chops', voice], app, home)
    return folder


def tracks_of(folder):
    """Each part: its name, kind, note count and whether it plays samples."""
    with open(os.path.join(folder, 'song.json'), encoding='utf-8') as f:
        song = json.load(f).get('song', {})
    tracks = []
    for part in song.get('parts', []):
        tracks.append({'name': part.get('name', ''), 'kind': KINDS.get(part.get('kind'), str(part.get('kind'))),
                       'notes': len(part.get('notes', []) or [])})
    return {'title': song.get('title', ''), 'drumSamples': len(song.get('drumSamples', []) or []), 'tracks': tracks}


def missing_from_library_song(summary):
    """What the library song lacks of what the page checks need."""
    tracks = summary['tracks']
    kinds = {t['kind'] for t in tracks}
    missing = []
    if 'libraryLoop' not in kinds:
        missing.append('a sample loop track')
    if 'drums' not in kinds or summary['drumSamples'] == 0:
        missing.append('a drum track on library one-shots')
    if 'bass' not in kinds:
        missing.append('a bass or 808 track')
    if not any(t['kind'] == 'lead' and t['notes'] > 0 for t in tracks):
        missing.append('a melody with notes')
    if not any(('vocal' in t['name'].lower() or 'chop' in t['name'].lower()) and t['notes'] > 0 for t in tracks):
        missing.append('a vocal or chop track')
    return missing


def main(argv):
    if len(argv) != 3:
        print('usage: write-songs.py SVTOOL OUT_DIR')
        return 2
    svtool, out = os.path.realpath(argv[1]), os.path.realpath(argv[2])
    library = os.environ.get('SV_TEST_LIBRARY') or os.environ.get('SV_TEST_LIBRARY_DEFAULT') or ''
    if not os.path.isdir(os.path.join(library, 'lmms')):
        print(f'write-songs: the test sample library {library or "(none named)"} is missing: scripts/make-test-library makes it')
        return 1
    tool = os.stat(svtool)
    stamp = {'svtool': svtool, 'size': tool.st_size, 'time': tool.st_mtime_ns, 'seeds': SEEDS, 'library': library}
    try:
        with open(os.path.join(out, 'songs.json'), encoding='utf-8') as f:
            if json.load(f).get('stamp') == stamp:
                print(f'write-songs: the songs in {out} are this build\'s')
                return 0
    except (OSError, ValueError):
        pass

    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    voice = os.path.join(out, 'voice.wav')
    if shutil.which('espeak-ng') is None:
        print('write-songs: espeak-ng is missing (Debian package espeak-ng)')
        return 1
    subprocess.run(['espeak-ng', '-s', '120', '-w', voice, 'la la la, oh oh, sing along with me tonight, la la la'], check=True)
    home = tempfile.mkdtemp(prefix='sv-ui-songs-')
    try:
        written = {}
        for name, seed in SEEDS.items():
            folder = write(svtool, name, seed, library if name == 'library' else '', home, voice)
            written[name] = tracks_of(folder)
            shutil.move(folder, os.path.join(out, name))
    finally:
        shutil.rmtree(home, ignore_errors=True)

    for name, summary in written.items():
        tracks = ', '.join(f'{t["name"]} ({t["kind"]}, {t["notes"]} notes)' for t in summary['tracks'])
        print(f'write-songs: {name} (seed {SEEDS[name]}) "{summary["title"]}": {tracks}')
    missing = missing_from_library_song(written['library'])
    if missing:
        print(f'write-songs: the library song (seed {SEEDS["library"]}) has no {", no ".join(missing)}')
        return 1
    with open(os.path.join(out, 'songs.json'), 'w', encoding='utf-8') as f:
        json.dump({'stamp': stamp, 'songs': written}, f, indent=1)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
