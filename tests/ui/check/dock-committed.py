#!/usr/bin/env python3
"""Checks a song after the dock's drum grid got two kicks and its piano roll one note:

    dock-committed.py SEED_SONG SONG START PITCH

The drum part (kind 5) of SONG/song.json keeps every note of the seed's drum part and holds exactly two
new kicks (36), both sent in one commit and rendered into a new drum stem; the first part the piano roll
edits holds exactly one note the seed's part has not, at beat START on PITCH, rendered into a new stem;
and the song's MIDI file differs from the seed's. Prints what does not hold and exits 1; exits 0 when all
hold.
"""
import sys

from drum_song import drums, load, rerender_faults
from importlib import import_module

roll_part = import_module('notes-edited').roll_part


def main(seed_folder, folder, start, pitch):
    seed, song = load(seed_folder), load(folder)
    key = lambda n: (round(n[0], 6), n[2])  # noqa: E731
    track, before = drums(seed)
    _, after = drums(song)
    old, new = {key(n) for n in before}, {key(n) for n in after}
    faults = []
    if old - new:
        faults.append(f'{len(old - new)} of the seed\'s drum notes are gone')
    kicks = sorted(k for k in new - old if k[1] == 36)
    if len(kicks) != 2:
        faults.append(f'{len(kicks)} new kicks, not the 2 clicked')
    faults += rerender_faults(seed_folder, seed, folder, song, track)
    roll, seed_notes = roll_part(seed)
    notes = song['song']['parts'][roll].get('notes', [])
    added = sorted({key(n) for n in notes} - {key(n) for n in seed_notes})
    if added != [(round(float(start), 6), int(pitch))]:
        faults.append(f'the roll\'s notes added are {added}, not one at beat {start} on {pitch}')
    stem, seed_stem = song['stems'][roll], seed['stems'][roll]
    if stem == seed_stem:
        faults.append(f'the roll\'s stem is still the seed\'s "{stem}"')
    return '; '.join(faults) or None


if __name__ == '__main__':
    fault = main(*sys.argv[1:5])
    if fault:
        print(f'dock-committed: {fault}')
        sys.exit(1)
