#!/usr/bin/env python3
"""Checks a song after edits and a take on the chop pads panel:

    chops-recorded.py SEED_SONG SONG

The "vocal chops" part of SONG/song.json lost the seed's second chop and gained one after the seed's last
(late in the vocal), holds new notes on chops 1 to 3, keeps the seed's notes from bar 5 on (by start and
pitch: the take covers the first bars), and was rendered anew (a new stem that exists and a new MIDI file). Prints what does not
hold and exits 1; exits 0 when all hold.
"""
import sys

from drum_song import load, rerender_faults


def chop_part(doc):
    parts = doc['song']['parts']
    return max(i for i, p in enumerate(parts) if p.get('name') == 'vocal chops')


def main(seed_folder, folder):
    seed, song = load(seed_folder), load(folder)
    track = chop_part(seed)
    before, after = seed['song']['parts'][track], song['song']['parts'][track]
    faults = []
    old, new = before.get('chops', []), after.get('chops', [])
    if old[1] in new:
        faults.append(f'the second chop {old[1]} is still there')
    last = max(c[0] for c in old)
    if not any(c[0] > last + 0.1 for c in new):
        faults.append(f'no chop added after {last} s: {new}')
    key = lambda n: (round(n[0], 6), n[2])  # noqa: E731
    seeded = {key(n) for n in before.get('notes', [])}
    played = [n for n in after.get('notes', []) if key(n) not in seeded and len(n) > 5 and n[5] in (0, 1, 2)]
    if not played:
        faults.append('no new note of pads 1 to 3')
    kept = {key(n) for n in after.get('notes', [])}
    lost = [n for n in before.get('notes', []) if n[0] >= 16 and key(n) not in kept]
    if lost:
        faults.append(f'{len(lost)} of the seed\'s notes from bar 5 on are gone, the first {lost[0]}')
    faults += rerender_faults(seed_folder, seed, folder, song, track)
    return '; '.join(faults) or None


if __name__ == '__main__':
    fault = main(*sys.argv[1:3])
    if fault:
        print(f'chops-recorded: {fault}')
        sys.exit(1)
