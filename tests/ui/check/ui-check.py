#!/usr/bin/env python3
"""The UI check: runs a program with a demo script on a virtual display and checks how it went.

    ui-check.py CHECKER PROGRAM SCRIPT OUT_DIR

SCRIPT is a demo script; SCRIPT without ".demo" + ".expect" beside it holds "limit SECONDS" (the script's
waits and glides plus 60 s) and the expectations (expectations.py says each line's form). The run gets
a throw-away HOME and app folder ("tourDone" set), SV_VOICE=1, SV_DEMO_DEBUG=1, SV_SNAP_WIDTH=1120,
SV_CAPTURE_WIDTH=640 and a fresh capture folder in OUT_DIR, where the snapshots, stderr, the helper's
requests and the JACK server's output stay to be looked at. From the environment: SV_UI_CHECK_SVTOOL
(svtool, for "edit" and "library"), SV_UI_CHECK_SONGS (the fixture's songs), SV_TEST_LIBRARY or
SV_TEST_LIBRARY_DEFAULT ("library test").

It fails on a line it can't read or a step before the start that fails (naming the line), a non-zero
exit or a signal, a sanitizer report (but for leaks only in libraries unloaded by then) or leaked JUCE
objects on stderr, a time-out (naming the last script line run), no "demo: start (window)", a
"demo: failed" line, any expectation that doesn't hold, and, for a script that ends with "end", a
capture that capture-check.py finds wrong. The helper and the JACK server are stopped whatever happens.
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import expectations  # noqa: E402
from foreign_leaks import foreign_leaks_only  # noqa: E402

support = os.path.join(here, '..', '..', 'support')

STANDALONE_JACK = '''<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
</PROPERTIES>
'''


def wait_for(test, seconds):
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        if test():
            return True
        time.sleep(0.05)
    return test()


class Services:
    """The helper and the JACK server of one run: started before it, always stopped after it."""

    def __init__(self):
        self.processes = []

    def start(self, args, log, environment=None):
        with open(log, 'ab') as out:
            process = subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT, env=environment,
                                       start_new_session=True)
        self.processes.append(process)
        return process

    def stop(self):
        for process in self.processes:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
        for process in self.processes:
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        self.processes = []


def start_helper(line, run, services, environment):
    script = os.path.join(run.here, line.args[0])
    if not os.path.isfile(script):
        raise expectations.ExpectError(f'no helper script {script}')
    connection = os.path.join(os.path.dirname(run.app), 'voice-helper.json')
    process = services.start([sys.executable, os.path.join(support, 'fake-voice-helper.py'), '--connection', connection,
                              '--script', script, '--log', run.helper_log], os.path.join(run.out, 'helper.log'))
    if not wait_for(lambda: os.path.isfile(connection) or process.poll() is not None, 10) or process.poll() is not None:
        raise expectations.ExpectError(f'the helper did not start (see {run.out}/helper.log)')
    environment['SV_VOICE_HELPER_FILE'] = connection


def start_audio(run, services, environment):
    if shutil.which('jackd') is None:
        raise expectations.ExpectError('no jackd (Debian package jackd2)')
    # A server of its own per run, so checks running side by side never share one.
    name = f'sv-ui-check-{os.getpid()}'
    jack = dict(os.environ, JACK_NO_AUDIO_RESERVATION='1', JACK_DEFAULT_SERVER=name)
    process = services.start(['jackd', '--no-realtime', '-n', name, '-d', 'dummy', '-r', '48000', '-p', '256'],
                             os.path.join(run.out, 'jackd.log'), jack)

    def ready():
        probe = subprocess.run(['jack_lsp'], env=jack, capture_output=True, text=True)
        return probe.returncode == 0 and 'system:playback_1' in probe.stdout

    if not wait_for(lambda: process.poll() is not None or ready(), 10) or process.poll() is not None:
        raise expectations.ExpectError(f'the JACK server did not start (see {run.out}/jackd.log)')
    environment['JACK_DEFAULT_SERVER'] = name
    environment['JACK_NO_AUDIO_RESERVATION'] = '1'
    # The standalone application's own settings name the device type it opens.
    config = os.path.join(environment['HOME'], '.config')
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, 'Brakkensol.settings'), 'w', encoding='utf-8') as f:
        f.write(STANDALONE_JACK)


def stall_ms(program):
    """How far apart two frames may be before the message thread counts as stalled: a sanitized build
    runs a few times slower, and the checks run eight at a time beside the other tests."""
    linked = subprocess.run(['ldd', program], capture_output=True, text=True).stdout
    return 3000 if 'libasan' in linked else 1500


def main(argv):
    if len(argv) != 5:
        print('usage: ui-check.py CHECKER PROGRAM SCRIPT OUT_DIR')
        return 2
    checker, program, script, out = argv[1:]
    script = os.path.realpath(script)
    expect = re.sub(r'\.demo$', '', script) + '.expect'
    name = os.path.basename(script)
    if not os.path.isfile(expect):
        print(f'ui-check: no {expect}')
        return 1
    lines, failures = expectations.read(expect)
    limits = [line.args[0] for line in lines if line.kind == 'limit']
    if not limits:
        failures.append(f'{os.path.basename(expect)} names no limit')
    if failures:
        for failure in failures:
            print(f'ui-check: {failure}')
        print(f'ui-check: {name} FAILED before the start')
        return 1
    limit = int(limits[0])

    os.makedirs(out, exist_ok=True)
    out = os.path.realpath(out)
    for old in ('capture', 'stderr.log', 'stdout.log', 'helper-requests.log', 'helper.log', 'jackd.log'):
        path = os.path.join(out, old)
        shutil.rmtree(path) if os.path.isdir(path) else (os.path.exists(path) and os.remove(path))
    os.makedirs(os.path.join(out, 'capture'))
    # Beside the results, on the build tree's file system, where the fixture songs can be linked.
    home = tempfile.mkdtemp(prefix='home-', dir=out)
    app = os.path.join(home, 'app')
    os.makedirs(app)
    with open(os.path.join(app, 'settings.json'), 'w', encoding='utf-8') as f:
        json.dump({'tourDone': True}, f)

    run = expectations.Run(app, out, checker=checker, svtool=os.environ.get('SV_UI_CHECK_SVTOOL'),
                           songs=os.environ.get('SV_UI_CHECK_SONGS'),
                           data=os.environ.get('SV_UI_CHECK_DATA', os.path.join(here, '..', '..', 'data')),
                           library=os.environ.get('SV_TEST_LIBRARY') or os.environ.get('SV_TEST_LIBRARY_DEFAULT'),
                           here=os.path.dirname(expect))
    # The weather client asks a closed local port and the release check goes through a proxy on one:
    # checks never reach the network.
    environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, '.config'), SV_APP_FOLDER=app,
                       SV_VOICE='1', SV_DEMO_DEBUG='1', SV_SNAP_WIDTH='1120', SV_CAPTURE_WIDTH='640',
                       SV_CAPTURE_DIR=os.path.join(out, 'capture'), SV_DEMO_SCRIPT=script,
                       SV_WEATHER_SEARCH_BASE='http://127.0.0.1:9', SV_WEATHER_BASE='http://127.0.0.1:9',
                       SV_LIMIT=str(limit), https_proxy='http://127.0.0.1:9', HTTPS_PROXY='http://127.0.0.1:9',
                       no_proxy='', NO_PROXY='')
    environment.pop('SV_VOICE_HELPER_FILE', None)
    services = Services()
    started = time.monotonic()
    status = None
    try:
        for line in lines:
            if line.kind not in expectations.BEFORE:
                continue
            try:
                if line.kind == 'helper':
                    start_helper(line, run, services, environment)
                elif line.kind == 'audio':
                    start_audio(run, services, environment)
                else:
                    expectations.prepare(line, run)
            except (expectations.ExpectError, OSError, subprocess.SubprocessError) as e:
                failures.append(f'{line.where()}: {e}')
                break
        prepared = time.monotonic()
        if not failures:
            with open(os.path.join(out, 'stdout.log'), 'wb') as stdout, \
                    open(os.path.join(out, 'stderr.log'), 'wb') as stderr:
                try:
                    status = subprocess.run([os.path.join(here, 'with-display.sh'), program], env=environment,
                                            stdout=stdout, stderr=stderr, timeout=limit + 60).returncode
                except subprocess.TimeoutExpired:
                    status = 124
    finally:
        services.stop()
    ended = time.monotonic()

    try:
        if status is not None:
            with open(os.path.join(out, 'stderr.log'), encoding='utf-8', errors='replace') as f:
                run.stderr = f.read()
            foreign_only = foreign_leaks_only(run.stderr)
            if foreign_only:
                print('ui-check: leaks only in libraries unloaded at exit (not ours), see stderr.log')
            if foreign_only and status in (23, 134):
                pass
            elif status in (124, 137):
                stuck = [t for t in run.stderr.splitlines() if t.startswith('demo: line ')]
                failures.append(f'timed out after {limit} s; the last step run: {stuck[-1] if stuck else "none"}')
            elif status != 0:
                failures.append(f'exit status {status}')
            if re.search(r'ERROR: AddressSanitizer|runtime error:|\*\*\* Leaked objects detected', run.stderr) or \
                    ('ERROR: LeakSanitizer' in run.stderr and not foreign_only):
                failures.append('a sanitizer report or leaked objects on stderr')
            if not re.search(r'^demo: start \(window\)', run.stderr, re.M):
                failures.append('no "demo: start (window)"')
            failures += [t for t in run.stderr.splitlines() if t.startswith('demo: failed')]
            for changed in expectations.fixture_changes(run.linked):
                failures.append(f'the run wrote into the fixture song\'s {changed} through its hard link (a file must be '
                                'written new and renamed over)')

            for line in lines:
                if line.kind in expectations.BEFORE or line.kind == 'limit':
                    continue
                failure = expectations.check(line, run)
                if failure:
                    failures.append(f'{line.where()}: {failure}')

            # A run that ended with "end" leaves its capture described: check the description, the frames
            # and the audio it names.
            with open(script, encoding='utf-8') as f:
                ends = any(t.strip() == 'end' for t in f)
            if ends:
                capture = subprocess.run([sys.executable, os.path.join(here, 'capture-check.py'),
                                          os.path.join(out, 'capture'), '640', str(stall_ms(program))],
                                         capture_output=True, text=True)
                report = capture.stdout.splitlines()
                for t in report:
                    if t.startswith('capture-check:'):
                        print(t)
                if capture.returncode != 0:
                    failures.append(' '.join([t for t in report if not t.startswith(('frame0 ', 'capture-check:'))][:3]))
                frame = [t.split() for t in report if t.startswith('frame0 ')]
                if frame:
                    result = subprocess.run([checker, 'size', os.path.join(out, 'capture', '0.jpg'), frame[0][1],
                                             frame[0][2]], capture_output=True, text=True)
                    if result.returncode != 0:
                        failures.append(result.stdout.strip())
    finally:
        shutil.rmtree(home, ignore_errors=True)

    timing = f'{ended - started:.1f} s ({prepared - started:.1f} s before the start)'
    if failures:
        tail = [t for t in run.stderr.splitlines() if 'X returned BadAtom' not in t][-40:]
        print('\n'.join(tail))
        for failure in failures:
            print(f'ui-check: {failure}')
        print(f'ui-check: {name} FAILED in {timing} (snapshots and stderr in {out})')
        return 1
    print(f'ui-check: {name} passed in {timing} (snapshots and stderr in {out})')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
