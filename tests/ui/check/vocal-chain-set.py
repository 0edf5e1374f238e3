#!/usr/bin/env python3
"""Checks a song after the vocal chain panel turned a knob and analysed the vocal:

    vocal-chain-set.py SEED_SONG SONG

The first vocal part of SONG/song.json (the one the seed's track descriptions flag as a vocal, else the
last part named like a vocal or chops) has a chain ("mods", "vals", "analysis") other than the seed's,
with a non-empty "analysis"; and no stem is new, as a chain is stored without rendering anything.
Prints what does not hold and exits 1; exits 0 when all hold.
"""
import json
import os
import sys


def load(folder):
    with open(os.path.join(folder, 'song.json'), encoding='utf-8') as f:
        return json.load(f)


def vocal_index(doc):
    parts = doc['song']['parts']
    infos = doc.get('tracks') or doc.get('trackInfos') or []
    for i, info in enumerate(infos):
        if isinstance(info, dict) and info.get('vocal'):
            return i
    named = [i for i, p in enumerate(parts) if 'vocal' in p.get('name', '').lower() or 'chop' in p.get('name', '').lower()]
    return named[0] if named else None


def main(seed_folder, folder):
    seed, song = load(seed_folder), load(folder)
    v = vocal_index(seed)
    if v is None:
        return 'the seed has no vocal part'
    faults = []
    before, after = seed['song']['parts'][v].get('vocal', {}), song['song']['parts'][v].get('vocal', {})
    if all(before.get(k) == after.get(k) for k in ('mods', 'vals', 'analysis')):
        faults.append(f'part {v} keeps the seed\'s chain')
    if not after.get('analysis'):
        faults.append(f'part {v} has no analysis text')
    if song.get('stems') != seed.get('stems'):
        faults.append('a stem changed: storing a chain renders nothing')
    return '; '.join(faults) or None


if __name__ == '__main__':
    fault = main(*sys.argv[1:3])
    if fault:
        print(f'vocal-chain-set: {fault}')
        sys.exit(1)
