#!/usr/bin/env python3
"""Checks a song after the auto-tune panel re-tuned its tuned vocal:

    tune-retuned.py SONG TAKE

The part whose tune names TAKE (the untuned take's file name) holds speed 0 and humanize 0 with exactly
one note left out, and that note is in its key; its remix starts "auto-tuned to "; it plays a new
"vocals/<take> (tuned N).wav" that exists, and its stem was rendered from that file. Prints what does
not hold and exits 1; exits 0 when all hold.
"""
import json
import os
import re
import sys

STEPS = [[0, 2, 4, 5, 7, 9, 11], [0, 2, 3, 5, 7, 8, 10], list(range(12)), [0, 2, 3, 5, 7, 8, 11], [0, 2, 4, 7, 9], [0, 3, 5, 7, 10]]


def main(folder, take):
    with open(os.path.join(folder, 'song.json'), encoding='utf-8') as f:
        doc = json.load(f)
    parts = doc['song']['parts']
    found = [i for i, p in enumerate(parts) if p.get('tune') and os.path.basename(str(p['tune'][0])) == take]
    if len(found) != 1:
        return f'{len(found)} parts are tuned from "{take}"'
    track = found[0]
    part, faults = parts[track], []
    _, key, scale, speed, humanize, _, mask = part['tune']
    if speed != 0 or humanize != 0:
        faults.append(f'speed {speed} and humanize {humanize}, not 0 and 0')
    out = [pc for pc in range(12) if mask & (1 << pc)]
    if len(out) != 1 or mask >= 1 << 12:
        faults.append(f'the mask {mask} leaves out {len(out)} notes, not one')
    elif (out[0] - key) % 12 not in STEPS[max(0, min(5, scale))]:
        faults.append(f'pitch class {out[0]} left out is not in the key')
    if not str(part.get('remix', '')).startswith('auto-tuned to '):
        faults.append(f'the remix says "{part.get("remix")}"')
    tuned = str(part.get('samplePath', ''))
    pattern = re.escape(os.path.splitext(take)[0]) + r' \(tuned \d+\)\.wav'
    if not re.fullmatch(pattern, os.path.basename(tuned)) or os.path.basename(os.path.dirname(tuned)) != 'vocals':
        faults.append(f'the part plays "{tuned}", not a new "vocals/... (tuned N).wav"')
    elif not os.path.isfile(os.path.join(folder, tuned)):
        faults.append(f'the tuned file "{tuned}" does not exist')
    else:
        stem = os.path.join(folder, doc['stems'][track])
        if not os.path.isfile(stem) or os.path.getmtime(stem) < os.path.getmtime(os.path.join(folder, tuned)):
            faults.append(f'the stem "{doc["stems"][track]}" was not rendered from the tuned file')
    return '; '.join(faults) or None


if __name__ == '__main__':
    fault = main(*sys.argv[1:3])
    if fault:
        print(f'tune-retuned: {fault}')
        sys.exit(1)
