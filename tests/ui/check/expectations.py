"""The UI check's .expect files: their lines read into steps, the steps before a run and the checks after it.

One step a line, "#" starts a comment line. Fields are separated by blanks; a path or glob holding blanks
goes between double quotes (dropped when read); a VALUE is JSON text, so a JSON string keeps its quotes
and may hold blanks. Paths and globs count from the run's app folder.

  limit SECONDS                       the run's time limit
  size SNAP W H | pixel SNAP X Y RRGGBB [TOLERANCE] | differ SNAP SNAP   snapshots, by the checker
  setting KEY VALUE                   settings.json holds KEY with VALUE once the program has quit
before the start:
  song NAME FIXTURE                   copies fixture song FIXTURE ("builtin", "library") to Songs/NAME
                                      (its audio hard-linked); the first one is named in last-song.txt
                                      (its absolute path), so the standalone opens it
  edit NAME ARGS...                   svtool edit Songs/NAME ARGS...
  put PATH TEXT | put PATH @FILE      writes TEXT (the rest of the line), or a file of the test data
  link TARGET PATH                    a symbolic link at PATH to TARGET, a file made outside the app
                                      folder (in $OUTSIDE) unless TARGET is absolute
  library DIR                         svtool library scan DIR ("test": the test sample library)
  helper SCRIPT                       the fake voice helper, scripted by SCRIPT (beside the .expect)
  audio                               a JACK server with its dummy driver, the program's sound device
after the run:
  file GLOB | nofile GLOB             at least one match | none
  json GLOB PATH VALUE                the newest match holds VALUE at PATH (keys and [index]: a.b[2].c)
  count GLOB PATH N                   the array at PATH of the newest match holds N items
  log TEXT                            stderr holds TEXT
  helpergot PATH [TEXT]               the helper got a request to PATH (with TEXT in its body)
  after COMMAND...                    bash runs COMMAND in the app folder with APP, SONG (the first
                                      song's folder), OUTSIDE and OUT set; it must exit 0
"""
import glob
import json
import os
import re
import shutil
import subprocess

# Each kind's fields: word (bare or quoted), int, number, json (a JSON value), rest (the rest of the line,
# outer quotes dropped), words (the rest as words); "?" marks an optional last field.
SYNTAX = {
    'limit': ['number'],
    'size': ['word', 'int', 'int'],
    'pixel': ['word', 'int', 'int', 'word', '?int'],
    'differ': ['word', 'word'],
    'setting': ['word', 'json'],
    'song': ['word', 'word'],
    'edit': ['word', 'words'],
    'put': ['word', 'rest'],
    'link': ['word', 'word'],
    'library': ['word'],
    'helper': ['word'],
    'audio': [],
    'file': ['word'],
    'nofile': ['word'],
    'json': ['word', 'path', 'json'],
    'count': ['word', 'path', 'int'],
    'log': ['rest'],
    'helpergot': ['word', '?rest'],
    'after': ['rest'],
}
BEFORE = {'song', 'edit', 'put', 'link', 'library', 'helper', 'audio'}
FIXTURES = ('builtin', 'library')

_PATH_STEP = re.compile(r'([^.\[\]]+)|\[(\d+)\]')


class ExpectError(Exception):
    """A line that can't be read."""


class Line:
    def __init__(self, source, number, text, kind, args):
        self.source, self.number, self.text, self.kind, self.args = source, number, text, kind, args

    def where(self):
        return f'{os.path.basename(self.source)}:{self.number}: {self.text}'


def _word(text, at):
    """The field starting at text[at] (no leading blank) and where the next one starts."""
    if text[at] == '"':
        end = text.find('"', at + 1)
        if end < 0:
            raise ExpectError('a quote without its end')
        return text[at + 1:end], end + 1
    end = at
    while end < len(text) and not text[end].isspace():
        end += 1
    return text[at:end], end


def _skip(text, at):
    while at < len(text) and text[at].isspace():
        at += 1
    return at


def _unquote(text):
    return text[1:-1] if len(text) >= 2 and text[0] == '"' and text[-1] == '"' else text


def json_path(text):
    """A PATH ("a.b[2].c", "." for the whole document) as its keys and indexes."""
    if text == '.':
        return []
    steps, at = [], 0
    while at < len(text):
        if at > 0 and text[at] == '.':
            at += 1
        m = _PATH_STEP.match(text, at)
        if not m or m.end() == at:
            raise ExpectError(f'"{text}" is not a path of keys and [index]es')
        steps.append(m.group(1) if m.group(1) is not None else int(m.group(2)))
        at = m.end()
    if text.endswith('.'):
        raise ExpectError(f'"{text}" is not a path of keys and [index]es')
    return steps


def parse_line(source, number, text):
    """One line as a Line, or None for a blank or comment line; ExpectError when it can't be read."""
    stripped = text.strip()
    if not stripped or stripped.startswith('#'):
        return None
    kind, at = _word(stripped, 0)
    if kind not in SYNTAX:
        raise ExpectError(f'unknown line "{kind}"')
    args = []
    for field in SYNTAX[kind]:
        optional = field.startswith('?')
        field = field.lstrip('?')
        at = _skip(stripped, at)
        if at >= len(stripped):
            if optional:
                break
            raise ExpectError(f'"{kind}" wants {len([f for f in SYNTAX[kind] if not f.startswith("?")])} fields: '
                              + ' '.join(f.lstrip('?') for f in SYNTAX[kind]))
        if field == 'rest':
            args.append(_unquote(stripped[at:].rstrip()))
            at = len(stripped)
        elif field == 'words':
            words = []
            while at < len(stripped):
                word, at = _word(stripped, at)
                words.append(word)
                at = _skip(stripped, at)
            args.append(words)
        elif field == 'json':
            try:
                value, end = json.JSONDecoder().raw_decode(stripped, at)
            except ValueError as e:
                raise ExpectError(f'the value is not JSON ({e.msg})') from None
            args.append(value)
            at = end
        else:
            word, at = _word(stripped, at)
            if field in ('int', 'number'):
                try:
                    args.append(int(word) if field == 'int' else float(word))
                except ValueError:
                    raise ExpectError(f'"{word}" is not a number') from None
            elif field == 'path':
                json_path(word)
                args.append(word)
            else:
                args.append(word)
        if at < len(stripped) and not stripped[at].isspace():
            raise ExpectError(f'something follows a field without a blank: "{stripped[at:]}"')
    if _skip(stripped, at) < len(stripped):
        raise ExpectError(f'more fields than "{kind}" takes: "{stripped[_skip(stripped, at):]}"')
    if kind == 'song' and args[1] not in FIXTURES:
        raise ExpectError(f'no fixture song "{args[1]}" (builtin or library)')
    return Line(source, number, stripped, kind, args)


def read(path):
    """The file's lines and the failures of those that can't be read, each naming its line."""
    lines, failures = [], []
    with open(path, encoding='utf-8') as f:
        for number, text in enumerate(f, 1):
            try:
                line = parse_line(path, number, text)
            except ExpectError as e:
                failures.append(f'{os.path.basename(path)}:{number}: {text.strip()}: {e}')
                continue
            if line is not None:
                lines.append(line)
    songs = [line.args[0] for line in lines if line.kind == 'song']
    for line in lines:
        if line.kind == 'edit' and line.args[0] not in songs:
            failures.append(f'{line.where()}: no "song {line.args[0]}" line')
    return lines, failures


def same_json(a, b):
    """Equal as JSON values: 1 and 1.0 alike, true and 1 not."""
    if isinstance(a, bool) or isinstance(b, bool):
        return type(a) is type(b) and a == b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return a == b
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(same_json(a[k], b[k]) for k in a)
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same_json(x, y) for x, y in zip(a, b))
    return type(a) is type(b) and a == b


def _kind_of(value):
    return {dict: 'an object', list: 'an array', str: 'a string', bool: 'a boolean', type(None): 'null'}.get(
        type(value), 'a number')


def at_path(document, path):
    """The value at path; ExpectError saying where it stopped and what was there instead."""
    value, walked = document, ''
    for step in json_path(path):
        if isinstance(step, int):
            if not isinstance(value, list):
                raise ExpectError(f'{walked or "the document"} is {_kind_of(value)}, not an array')
            if step >= len(value):
                raise ExpectError(f'{walked or "the document"} has {len(value)} items, no [{step}]')
            value, walked = value[step], f'{walked}[{step}]'
        else:
            if not isinstance(value, dict):
                raise ExpectError(f'{walked or "the document"} is {_kind_of(value)}, not an object')
            if step not in value:
                keys = ', '.join(list(value)[:12])
                raise ExpectError(f'{walked or "the document"} has no key "{step}" (its keys: {keys})')
            value, walked = value[step], f'{walked}.{step}' if walked else step
    return value


def _short(value):
    text = json.dumps(value)
    return text if len(text) <= 200 else text[:200] + '...'


class Run:
    """What the steps of one run need: its folders and programs."""

    def __init__(self, app, out, checker=None, svtool=None, songs=None, data=None, library=None, here=None):
        self.app, self.out, self.checker, self.svtool = app, out, checker, svtool
        self.songs, self.data, self.library, self.here = songs, data, library, here
        self.outside = os.path.join(os.path.dirname(app), 'outside')
        self.song = ''
        self.stderr = ''
        self.environment = {}
        self.helper_log = os.path.join(out, 'helper-requests.log')
        self.linked = []

    def path(self, relative):
        return os.path.join(self.app, relative)

    def matches(self, pattern):
        return sorted(glob.glob(self.path(pattern), recursive=True))

    def newest(self, pattern):
        """The newest file matching pattern; ExpectError when none does."""
        found = [m for m in self.matches(pattern) if os.path.isfile(m)]
        if not found:
            raise ExpectError(f'no file matches {pattern} in {self.app}{self._listing(pattern)}')
        return max(found, key=os.path.getmtime)

    def _listing(self, pattern):
        folder = os.path.dirname(self.path(pattern))
        while not os.path.isdir(folder) and folder.startswith(self.app) and folder != self.app:
            folder = os.path.dirname(folder)
        try:
            names = sorted(os.listdir(folder))
        except OSError:
            return ''
        return f' ({os.path.relpath(folder, self.app)} holds: {", ".join(names[:15]) or "nothing"})'

    def load_json(self, pattern):
        found = self.newest(pattern)
        try:
            with open(found, encoding='utf-8') as f:
                return json.load(f), found
        except (OSError, ValueError) as e:
            raise ExpectError(f'{found} is not readable JSON ({e})') from None

    def run_tool(self, args, what):
        if not self.svtool:
            raise ExpectError(f'no svtool given for {what} (SV_UI_CHECK_SVTOOL)')
        # In the app folder, so a file a step names counts from there like every other path.
        result = subprocess.run([self.svtool] + args, capture_output=True, text=True, timeout=600, cwd=self.app,
                                env=dict(os.environ, HOME=os.path.dirname(self.app), SV_APP_FOLDER=self.app))
        if result.returncode != 0:
            raise ExpectError(f'{what} exited {result.returncode}: {(result.stderr or result.stdout).strip()[-600:]}')


LINK_FROM_BYTES = 1 << 20


def copy_song(source, target):
    """Copies a fixture song to target: small files copied, the audio hard-linked (the program replaces a
    file by a new one renamed over it, never writes into it), so a check copies hundreds of megabytes in
    no time. Returns the linked files as (fixture file, size, mtime) for fixture_changes."""
    linked = []

    def place(src, dst):
        if os.path.getsize(src) >= LINK_FROM_BYTES:
            try:
                os.link(src, dst)
                stat = os.stat(src)
                linked.append((src, stat.st_size, stat.st_mtime_ns))
                return dst
            except OSError:
                pass  # another file system: copied
        return shutil.copy2(src, dst)

    shutil.copytree(source, target, symlinks=True, copy_function=place)
    return linked


def fixture_changes(linked):
    """The fixture files a run wrote into through their links: a fault of the program, and a fixture
    that no later check may use."""
    changed = []
    for path, size, mtime in sorted(set(linked)):
        try:
            stat = os.stat(path)
        except OSError:
            continue
        if (stat.st_size, stat.st_mtime_ns) != (size, mtime) and path not in changed:
            changed.append(path)
    return changed


def prepare(line, run):
    """Runs a step that comes before the start; ExpectError when it can't."""
    kind, args = line.kind, line.args
    if kind == 'song':
        name, fixture = args
        source = os.path.join(run.songs or '', fixture)
        if not run.songs or not os.path.isfile(os.path.join(source, 'song.json')):
            raise ExpectError(f'no fixture song at {source} (the check needs the fixture that writes it)')
        target = run.path(os.path.join('Songs', name))
        run.linked += copy_song(source, target)
        if not run.song:
            run.song = target
            with open(run.path('last-song.txt'), 'w', encoding='utf-8') as f:
                f.write(target)
    elif kind == 'edit':
        run.run_tool(['edit', run.path(os.path.join('Songs', args[0]))] + args[1], 'svtool edit')
    elif kind == 'put':
        target = run.path(args[0])
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if args[1].startswith('@'):
            shutil.copyfile(os.path.join(run.data or '', args[1][1:]), target)
        else:
            with open(target, 'w', encoding='utf-8') as f:
                f.write(args[1] + '\n')
    elif kind == 'link':
        target = args[0]
        if not os.path.isabs(target):
            target = os.path.join(run.outside, target)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if not os.path.exists(target):
                with open(target, 'w', encoding='utf-8') as f:
                    f.write('outside the app folder\n')
        at = run.path(args[1])
        os.makedirs(os.path.dirname(at), exist_ok=True)
        os.symlink(target, at)
    elif kind == 'library':
        if args[0] == 'test' and not run.library:
            raise ExpectError('no test library named (SV_TEST_LIBRARY)')
        folder = run.library if args[0] == 'test' else args[0]
        if not os.path.isabs(folder):
            folder = os.path.join(run.data or '', folder)
        if not os.path.isdir(folder):
            raise ExpectError(f'no library folder {folder}' + (' (SV_TEST_LIBRARY)' if args[0] == 'test' else ''))
        run.run_tool(['library', 'scan', folder], 'svtool library scan')


def check(line, run):
    """The failure of a step that comes after the run, or None when it holds."""
    kind, args = line.kind, line.args
    try:
        if kind in ('size', 'pixel', 'differ'):
            snaps = [os.path.join(run.out, 'capture', a) for a in (args[:1] if kind != 'differ' else args)]
            rest = [str(a) for a in args[1:]] if kind != 'differ' else []
            result = subprocess.run([run.checker, kind] + snaps + rest, capture_output=True, text=True)
            return None if result.returncode == 0 else result.stdout.strip()
        if kind == 'setting':
            settings, found = run.load_json('settings.json')
            if args[0] not in settings:
                return f'{found} has no "{args[0]}"'
            have = settings[args[0]]
            return None if same_json(have, args[1]) else f'{found}: "{args[0]}" is {_short(have)}'
        if kind == 'file':
            return None if run.matches(args[0]) else f'no match in {run.app}{run._listing(args[0])}'
        if kind == 'nofile':
            found = run.matches(args[0])
            return None if not found else f'found {", ".join(os.path.relpath(f, run.app) for f in found[:5])}'
        if kind == 'json':
            document, found = run.load_json(args[0])
            have = at_path(document, args[1])
            return None if same_json(have, args[2]) else f'{found}: {args[1]} is {_short(have)}'
        if kind == 'count':
            document, found = run.load_json(args[0])
            have = at_path(document, args[1])
            if not isinstance(have, list):
                return f'{found}: {args[1]} is {_kind_of(have)}, not an array'
            return None if len(have) == args[2] else f'{found}: {args[1]} holds {len(have)} items'
        if kind == 'log':
            if args[0] in run.stderr:
                return None
            tail = [t for t in run.stderr.strip().splitlines() if t.strip()][-3:]
            return 'not on stderr; its last lines: ' + ' | '.join(tail)
        if kind == 'helpergot':
            return _helper_got(run, args)
        if kind == 'after':
            return _after(run, args[0])
    except ExpectError as e:
        return str(e)
    return None


def _helper_got(run, args):
    requests = []
    try:
        with open(run.helper_log, encoding='utf-8') as f:
            requests = [json.loads(t) for t in f if t.strip()]
    except (OSError, ValueError):
        pass
    to_path = [r for r in requests if urlpath(r.get('path', '')) == args[0]]
    if not to_path:
        seen = sorted({f'{r.get("method")} {urlpath(r.get("path", ""))}' for r in requests})
        return f'no request to {args[0]}; the helper got: {", ".join(seen) or "none"} ({run.helper_log})'
    if len(args) > 1 and not any(args[1] in r.get('body', '') for r in to_path):
        return f'no request to {args[0]} holds {args[1]}; the last one sent: {to_path[-1].get("body", "")[:300]}'
    return None


def urlpath(path):
    return path.split('?', 1)[0]


def _after(run, command):
    environment = dict(os.environ, APP=run.app, SONG=run.song, OUTSIDE=run.outside, OUT=run.out)
    try:
        result = subprocess.run(['bash', '-c', command], cwd=run.app, capture_output=True, text=True, timeout=120,
                                env=environment)
    except subprocess.TimeoutExpired:
        return 'did not end within 120 s'
    if result.returncode == 0:
        return None
    output = (result.stdout + result.stderr).strip().splitlines()[-10:]
    return f'exited {result.returncode}: ' + ' | '.join(output)
