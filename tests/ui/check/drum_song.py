"""What the drum checks read of a song folder: its song file, its drum part, and whether an edit of
that part rendered it anew (a new drum stem that exists and a MIDI file other than the seed's)."""
import json
import os


def load(folder):
    with open(os.path.join(folder, 'song.json'), encoding='utf-8') as f:
        return json.load(f)


def drums(doc):
    """The drum part's (kind 5) index and notes."""
    parts = doc['song']['parts']
    index = next(i for i, p in enumerate(parts) if p.get('kind') == 5)
    return index, parts[index].get('notes', [])


def rerender_faults(seed_folder, seed, folder, song, track):
    """What shows the drum part was not rendered anew: the stem and the MIDI file left as the seed's."""
    faults = []
    stem, seed_stem = song['stems'][track], seed['stems'][track]
    if stem == seed_stem:
        faults.append(f'the drum stem is still the seed\'s "{stem}"')
    elif not os.path.isfile(os.path.join(folder, stem)):
        faults.append(f'the new drum stem "{stem}" does not exist')
    with open(os.path.join(seed_folder, seed['midi']), 'rb') as f:
        seed_midi = f.read()
    midi = os.path.join(folder, song['midi'])
    if not os.path.isfile(midi):
        faults.append(f'no MIDI file "{song["midi"]}"')
    else:
        with open(midi, 'rb') as f:
            if f.read() == seed_midi:
                faults.append('the MIDI file is the seed\'s')
    return faults
