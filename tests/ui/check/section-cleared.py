#!/usr/bin/env python3
"""Checks a song after a grid cleared one section of its drum part:

    section-cleared.py SEED_SONG SONG SECTION

The drum part (kind 5) of SONG/song.json holds no note starting in SECTION and every note of the seed's
drum part outside it, the seed had notes there, the drum stem is a new file that exists, and the song's
MIDI file differs from the seed's. Prints what does not hold and exits 1; exits 0 when all hold.
"""
import sys

from drum_song import drums, load, rerender_faults


def main(seed_folder, folder, section_name):
    seed, song = load(seed_folder), load(folder)
    section = next((s for s in song['song']['sections'] if s[0] == section_name), None)
    if section is None:
        return f'no section "{section_name}"'
    start, end = section[1] * 4.0, (section[1] + section[2]) * 4.0
    inside = lambda n: start - 1e-6 <= n[0] < end - 1e-6  # noqa: E731
    track, before = drums(seed)
    _, after = drums(song)
    faults = []
    if not any(inside(n) for n in before):
        faults.append('the seed has no drum note in the section: the check proves nothing')
    left = [n for n in after if inside(n)]
    if left:
        faults.append(f'{len(left)} drum notes still start in the section, the first at beat {left[0][0]}')
    kept = lambda notes: sorted((round(n[0], 6), n[2]) for n in notes if not inside(n))  # noqa: E731
    if kept(before) != kept(after):
        faults.append(f'the notes outside the section changed: {len(kept(before))} before, {len(kept(after))} after')
    faults += rerender_faults(seed_folder, seed, folder, song, track)
    return '; '.join(faults) or None


if __name__ == '__main__':
    fault = main(*sys.argv[1:4])
    if fault:
        print(f'section-cleared: {fault}')
        sys.exit(1)
