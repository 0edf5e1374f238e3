#!/usr/bin/env python3
"""Keys of loops in stated keys, read by one or more svtool builds.

bench/key-set.py [--dir DIR] [--songs SONGDIR,...] TOOL=SVTOOL...

Builds a labelled set in DIR (kept, so a second run only analyses): General MIDI loops of two bars
(bass lines, chord stabs, arpeggios) in every key and both modes, rendered by fluidsynth with Debian's
FluidR3_GM soundfont, and lmms loops whose key was checked by hand. Prints, per tool, the loops read in
exactly the stated key, in it or its relative key (which move by the same shift), and within a fifth of
that (keys compared through their major tonic). With --songs, also prints for each written song folder the share of its loop stems' pitch
content that lies in the song's scale, next to the composed stems' share (read by the first tool).
"""

import argparse
import importlib.util
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("tempo_set", os.path.join(HERE, "tempo-set.py"))
tempo_set = importlib.util.module_from_spec(spec)
spec.loader.exec_module(tempo_set)

NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
MAJOR = [0, 2, 4, 5, 7, 9, 11]
MINOR = [0, 2, 3, 5, 7, 8, 10]
LIBRARY = os.environ.get("SV_TEST_LIBRARY", "/work/test-library")
# lmms loops whose notes were read by hand (aubio's pitch track, then by ear): root, minor
HAND_CHECKED = {
    "lmms/bassloops/techno_bass02.wav": (5, False),  # C A G D Bb F: F major / D minor
    "lmms/bassloops/techno_synth03.wav": (9, True),  # A, C and E over an A pedal
}
# kind: (programs, octave)
KINDS = {"bass": ([33, 38, 39, 34], 36), "stabs": ([0, 4, 81, 89], 60), "arp": ([80, 81, 11, 46], 60)}


def tonic(key, minor):
    return (key + 3) % 12 if minor else key % 12


def scale_of(key, minor):
    return [(key + d) % 12 for d in (MINOR if minor else MAJOR)]


def loop_events(kind, key, minor, program):
    steps = MINOR if minor else MAJOR
    degree = lambda d, octave: octave + key + steps[d % 7] + 12 * (d // 7)
    events = [(0.0, 0xC0, program, None)]
    base = KINDS[kind][1]
    progression = [0, 5, 3, 4] if minor else [0, 3, 4, 5]  # i VI iv v / I IV V vi, one chord per half bar
    for bar in range(2):
        for half in range(2):
            root = progression[bar * 2 + half]
            start = bar * 4 + half * 2
            if kind == "bass":
                for i, d in enumerate([root, root, root + 4, root + 7 if half else root + 2]):
                    tempo_set.note(events, 0, start + i * 0.5, 0.4, degree(d, base), 100)
            elif kind == "stabs":
                for beat in (0.0, 0.75, 1.5):
                    for d in (root, root + 2, root + 4):
                        tempo_set.note(events, 0, start + beat, 0.3, degree(d, base), 90)
            else:
                for i, d in enumerate([root, root + 2, root + 4, root + 7, root + 4, root + 2, root + 4, root + 7]):
                    tempo_set.note(events, 0, start + i * 0.25, 0.22, degree(d, base), 90)
    return events


def build(folder):
    os.makedirs(folder, exist_ok=True)
    cases = []
    for i in range(36):
        kind, k = list(KINDS)[i // 12], i % 12
        key, minor, program = (k * 7) % 12, (k + i // 12) % 2 == 1, KINDS[kind][0][k % 4]
        name = "%s %s %s %d" % (kind, NAMES[key].replace("#", "sharp"), "minor" if minor else "major", program)
        wav = os.path.join(folder, name + ".wav")
        if not os.path.exists(wav):
            mid = os.path.join(folder, name + ".mid")
            tempo_set.write_midi(mid, 120, [loop_events(kind, key, minor, program)])
            tempo_set.render_midi(mid, wav)
        cases.append((name, wav, key, minor))
    for rel, (key, minor) in HAND_CHECKED.items():
        path = os.path.join(LIBRARY, rel)
        if os.path.exists(path):
            cases.append((rel, path, key, minor))
    return cases


def read_key(tool, path):
    out = subprocess.run([tool, "key", path], capture_output=True, text=True)
    return json.loads(out.stdout) if out.returncode == 0 else None


def in_scale(chroma, key, minor):
    total = sum(max(0.0, c) for c in chroma)
    return sum(max(0.0, chroma[pc]) for pc in scale_of(key, minor)) / total if total > 0 else 0.0


def shifted(chroma, semis):
    return [chroma[(pc - semis) % 12] for pc in range(12)]


def songs_report(tool, folders):
    """Loop stems and every tuned loop candidate (moved by its tune) against the song's scale."""
    cache = {}
    chroma_of = lambda path: cache.setdefault(path, (read_key(tool, path) or {}).get("chroma"))
    for folder in folders:
        with open(os.path.join(folder, "song.json"), encoding="utf-8") as f:
            song = json.load(f)
        body = song.get("song", song)
        key, minor = body["key"], body.get("minor", False)
        loops, composed = [], []
        for part, stem in zip(body["parts"], song.get("stems", [])):
            path = stem if os.path.isabs(stem) else os.path.join(folder, stem)
            if part.get("kind") in (5, 7) or (part.get("kind") == 6 and "drum" in part.get("source", "").lower()):
                continue
            reading = read_key(tool, path)
            if reading:
                (loops if part.get("kind") == 6 else composed).append((part["name"], in_scale(reading["chroma"], key, minor)))
        candidates = []
        for part in body["parts"]:
            if part.get("kind") != 6:
                continue
            for path, tune in zip(part.get("candidates", []), part.get("candidateTunes", [])):
                chroma = chroma_of(path) if tune != 99 else None
                if chroma and sum(chroma) > 0:
                    candidates.append(("%s %+d" % (os.path.basename(path), tune), in_scale(shifted(chroma, tune), key, minor)))
                elif tune == 99:
                    candidates.append(("%s refused" % os.path.basename(path), None))
        show = lambda rows: ", ".join("%s %s" % (n, "%.0f %%" % (100 * s) if s is not None else "") for n, s in rows) or "none"
        print("%s (%s%s): loop stems %s; composed %s\n  loop candidates as tuned: %s"
              % (os.path.basename(folder), NAMES[key], "m" if minor else "", show(loops), show(composed), show(candidates)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", default="build/key-set")
    parser.add_argument("--songs", default="")
    parser.add_argument("tools", nargs="+")
    args = parser.parse_args()
    tools = [t.split("=", 1) for t in args.tools]
    cases = build(args.dir)
    for label, tool in tools:
        exact = same = near = 0
        for name, path, key, minor in cases:
            reading = read_key(tool, path)
            if reading is None or reading["key"] < 0:
                print("  %-40s unreadable" % name)
                continue
            got = tonic(reading["key"], reading["minor"])
            want = tonic(key, minor)
            exact += reading["key"] == key and reading["minor"] == minor
            same += got == want
            near += (got - want) % 12 in (0, 5, 7)
            print("  %-40s %s%s read %s%s%s" % (name, NAMES[key], "m" if minor else "", NAMES[reading["key"]],
                                               "m" if reading["minor"] else "", "" if reading["clear"] else " (unclear)"))
        print("%s: %d of %d exactly, %d in the key or its relative (the same shift), %d within a fifth of that"
              % (label, exact, len(cases), same, near))
    if args.songs:
        songs_report(tools[0][1], [s for s in args.songs.split(",") if s])
    return 0


if __name__ == "__main__":
    sys.exit(main())
