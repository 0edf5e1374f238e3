#!/usr/bin/env python3
"""The UI check's failures end to end: scripts/failures.expect, whose every expectation is wrong, run on
the demo test application; each must fail with a line naming its .expect line and what was found.

    failures-test.py CHECKER PROGRAM OUT_DIR
"""
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
checker, program, out = sys.argv[1:4]
result = subprocess.run([sys.executable, os.path.join(here, 'ui-check.py'), checker, program,
                         os.path.join(here, 'scripts', 'failures.demo'), out], capture_output=True, text=True)
said = result.stdout
wanted = [
    'ui-check: failures.expect:6: json "Songs/Check One/song.json" tracks[0].colour 7: ',
    'song.json: tracks[0].colour is 5',
    'ui-check: failures.expect:8: file "Songs/Check One/mix.wav": no match in ',
    '(Songs/Check One holds: linked.txt, song.json)',
    'ui-check: failures.expect:10: json "Songs/Check One/song.json" tracks[2].name "Bass": tracks has 1 items, no [2]',
    'ui-check: failures.expect:11: nofile "Songs/Check One/linked.txt": found Songs/Check One/linked.txt',
    'ui-check: failures.expect:12: count "Songs/Check One/song.json" tracks[0] 1: ',
    'tracks[0] is an object, not an array',
    'ui-check: failures.expect:13: log no such line: not on stderr; its last lines: ',
    'ui-check: failures.expect:14: after echo "outside: $(cat "$OUTSIDE/keep.txt")"; exit 3: exited 3: outside: outside the app folder',
    'ui-check: failures.demo FAILED in ',
]
missing = [w for w in wanted if w not in said]
failed = result.returncode != 1 or missing or said.count('ui-check: failures.expect:') != 7
if failed:
    print(said)
    print(result.stderr)
    for w in missing:
        print(f'failures-test: missing: {w}')
    print(f'failures-test: exit {result.returncode}, {said.count("ui-check: failures.expect:")} expectation failures')
    sys.exit(1)
print('failures-test: each wrong expectation failed with its line')
