#!/usr/bin/env python3
"""Checks a song after the piano roll added, moved, erased and softened notes of its first melodic part:

    notes-edited.py SEED_SONG SONG START PITCH

The first part of SONG/song.json that the piano roll edits (kind 1 or 4 with notes, neither a vocal nor a
layer) holds exactly one note the seed's part has not: at beat START on PITCH, a pitch in the song's key;
exactly one of the seed's notes is gone, one of those kept is softer than it was, the part's stem is a
new file that exists, and the song's MIDI file differs from the seed's. Prints what does not hold and
exits 1; exits 0 when all hold.
"""
import sys

from drum_song import load, rerender_faults

MAJOR, MINOR = {0, 2, 4, 5, 7, 9, 11}, {0, 2, 3, 5, 7, 8, 10}


def roll_part(doc):
    """The index and notes of the first part the piano roll opens."""
    for i, p in enumerate(doc['song']['parts']):
        name, notes = p.get('name', ''), p.get('notes', [])
        if p.get('midi') or (p.get('kind') in (1, 4) and notes and not name.startswith(('vocal (', 'layer ('))):
            return i, notes
    raise SystemExit('notes-edited: the seed has no part for the piano roll')


def main(seed_folder, folder, start, pitch):
    seed, song = load(seed_folder), load(folder)
    track, before = roll_part(seed)
    after = song['song']['parts'][track].get('notes', [])
    key = lambda n: (round(n[0], 6), n[2])  # noqa: E731
    old, new = {key(n): n for n in before}, {key(n): n for n in after}
    faults = []
    added = sorted(set(new) - set(old))
    if added != [(round(float(start), 6), int(pitch))]:
        faults.append(f'the notes added are {added}, not one at beat {start} on {pitch}')
    scale = MINOR if song['song'].get('minor') else MAJOR
    if (int(pitch) - song['song'].get('key', 0)) % 12 not in scale:
        faults.append(f'{pitch} is outside the song\'s key')
    gone = set(old) - set(new)
    if len(gone) != 1:
        faults.append(f'{len(gone)} of the seed\'s notes are gone, not 1')
    softer = [k for k in set(old) & set(new) if new[k][3] < old[k][3] - 0.01]
    if len(softer) != 1:
        faults.append(f'{len(softer)} notes are softer, not 1')
    faults += rerender_faults(seed_folder, seed, folder, song, track)
    return '; '.join(faults) or None


if __name__ == '__main__':
    fault = main(*sys.argv[1:5])
    if fault:
        print(f'notes-edited: {fault}')
        sys.exit(1)
