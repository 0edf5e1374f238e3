#!/usr/bin/env python3
# Checks a demo capture folder after a run that ended with "end":
#   capture-check.py FOLDER WIDTH [STALL_MS]
# "capture.json" parses, its keys in order; one N.jpg per frame; frame times never fall and, outside
# the cuts marked in its log, are never more than STALL_MS (1500) apart (a stalled message thread); "audio.wav"
# is a readable 24-bit stereo WAV at "audioRate". Prints "frame0 WIDTH HEIGHT" (the size the first frame
# must have) for the caller to check, then one line per failure; exits 1 on any failure.
import json, os, subprocess, sys

folder, width = sys.argv[1], int(sys.argv[2])
stall = int(sys.argv[3]) if len(sys.argv) > 3 else 1500
failures = []
try:
    with open(os.path.join(folder, 'capture.json'), encoding='utf-8') as f:
        text = f.read()
    description = json.loads(text)
except (OSError, ValueError) as e:
    print(f'no readable capture.json: {e}')
    sys.exit(1)

keys = list(description.keys())
want = ['w', 'h', 'duration', 'frames', 'log', 'drawCursor']
if 'audio' in description:
    want += ['audio', 'audioStart', 'audioRate']
if keys != want:
    failures.append(f'capture.json keys {keys}, expected {want}')
if text.strip().count('\n'):
    failures.append('capture.json is not one line')

frames = description.get('frames', [])
w, h = description.get('w', 0), description.get('h', 0)
if frames and w > 0:
    print(f'frame0 {width} {round(h * width / w)}')
missing = [i for i in range(len(frames)) if not os.path.isfile(os.path.join(folder, f'{i}.jpg'))]
if missing:
    failures.append(f'{len(missing)} frames without a file, the first {missing[0]}.jpg')

cuts, start = [], None
for entry in description.get('log', []):
    if entry.get('mark') == 'cutstart':
        start = entry['t']
    elif entry.get('mark') == 'cutend' and start is not None:
        cuts.append((start, entry['t']))
        start = None
if start is not None:
    cuts.append((start, float('inf')))
for a, b in zip(frames, frames[1:]):
    if b < a:
        failures.append(f'frame times fall: {a} then {b}')
        break
    if b - a > stall and not any(s <= a and b <= e + stall for s, e in cuts):
        failures.append(f'frames {a} and {b} are {b - a} ms apart outside a cut: the message thread stalled')
        break

if 'audio' in description:
    path = os.path.join(folder, description['audio'])
    try:
        info = {k: subprocess.run(['soxi', f'-{k}', path], capture_output=True, text=True, check=True).stdout.strip()
                for k in ('r', 'c', 'b', 's')}
        if int(info['c']) != 2 or int(info['b']) != 24 or float(info['r']) != float(description['audioRate']):
            failures.append(f'audio.wav is {info}, expected stereo 24-bit at {description["audioRate"]}')
        elif int(info['s']) == 0:
            print('capture-check: audio.wav holds no frames (no sound device ran the callback)')
    except (OSError, subprocess.CalledProcessError, ValueError) as e:
        failures.append(f'audio.wav unreadable: {e}')

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
