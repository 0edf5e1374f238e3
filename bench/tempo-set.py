#!/usr/bin/env python3
"""Tempo of full mixes whose tempo comes from their source, read by svtool and by aubio.

bench/tempo-set.py [--dir DIR] [--only NAME,...] [--quick] [--min-share X] TOOL=SVTOOL...

Builds a labelled set in DIR (kept, so a second run only analyses) and prints, per tool, every file's
reading and the shares within 4 % of the truth, within 4 % allowing a factor of 2 or 1/2, and the
number of 3/2 and 2/3 readings; `aubio tempo` is read in the same run. The set:
  - songs written here as General MIDI (drums, bass, chords, lead in a style at a stated tempo),
    rendered by fluidsynth with Debian's FluidR3_GM soundfont; some play their drums through lmms's
    real one-shots instead;
  - accompaniments of Debian's mma groove library at stated tempos (needs the mma package, and its groove
    index made once as root with `mma -G`);
  - the MIDI music of Debian's openttd-openmsx and planetblupi-music-midi (their tempo event is the
    truth; used when installed);
  - lmms-common's beat and bass loops repeated and layered (the tempo follows from the loop's length
    and its bars).
mma, openttd-openmsx and planetblupi-music-midi are not in scripts/deps: install them by hand for the
full set. File names hold no digits, so svtool's tempo-from-the-name rule never reads them. With
--min-share X the exit code is 1 when any svtool tool's share within 4 % is below X, or a 3/2 or 2/3
reading of binary material appears. --quick analyses with svtool only; --seconds sets the length of the
songs written here (175 s).
"""

import argparse
import array
import concurrent.futures
import json
import os
import random
import resource
import shutil
import struct
import subprocess
import sys
import time
import wave

RATE = 44100
SECONDS = 175.0  # length of the songs written here; --seconds changes it
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
LMMS = "/usr/share/lmms/samples"


# --- MIDI writing ---------------------------------------------------------------------------------

def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


def write_midi(path, bpm, tracks, numerator=4, ppq=480):
    """tracks: lists of (beat, status, data1, data2) note events; beat is a float."""
    chunks = []
    head = [(0, b"\xff\x51\x03" + int(round(60000000 / bpm)).to_bytes(3, "big")),
            (0, bytes([0xFF, 0x58, 4, numerator, 2, 24, 8]))]
    for events in [[]] + tracks:
        timed = list(head) if not chunks else []
        for beat, status, d1, d2 in events:
            timed.append((int(round(beat * ppq)), bytes([status, d1, d2]) if d2 is not None else bytes([status, d1])))
        # note-offs before note-ons at the same tick
        timed.sort(key=lambda e: (e[0], 0 if e[1][0] & 0xF0 == 0x80 else 1))
        body, last = b"", 0
        for tick, data in timed:
            body += vlq(tick - last) + data
            last = tick
        body += b"\x00\xff\x2f\x00"
        chunks.append(b"MTrk" + struct.pack(">I", len(body)) + body)
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), ppq) + b"".join(chunks))


def note(events, channel, beat, length, pitch, velocity):
    events.append((beat, 0x90 | channel, pitch, velocity))
    events.append((beat + length, 0x80 | channel, pitch, 0))


# --- Styles ---------------------------------------------------------------------------------------
# Drum lanes are strings over one bar (16 = sixteenths, 12 = triplet eighths, 32/24 = two bars):
# 'x' a hit, 'o' a soft hit, '.' rest. "swing" delays the off sixteenths (or eighths) to the triplet.

K, S, CLAP, RIM, CH, OH, RIDE, SHAKER, CRASH, TOM = 36, 38, 39, 37, 42, 46, 51, 70, 49, 45

STYLES = {
    # name: bpm, kind, drums, bass lane, bass program, chord program, chord lane, lead program, extras
    "house": dict(bpm=124, kind="binary", drums={K: "x...x...x...x...", CLAP: "....x.......x...", CH: "x.x.x.x.x.x.x.x.", OH: "..x...x...x...x."},
                  bass="..x...x...x...x.", bassprog=38, chordprog=4, chords="x..x..x...x..x..", leadprog=81),
    "techno": dict(bpm=138, kind="binary", drums={K: "x...x...x...x...", OH: "..x...x...x...x.", CH: "oxoxoxoxoxoxoxox", CLAP: "............x..."},
                   bass=".xx..xx..xx..xx.", bassprog=39, chordprog=90, chords="x...............", leadprog=81),
    "trap": dict(bpm=140, kind="half-time", drums={K: "x......x..x.....x.....x...x.....", S: "........x...............x.......",
                                                  CH: "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
                 bass="x......x..x.....", bassprog=38, chordprog=89, chords="x...............", leadprog=80, rolls=True),
    "trapslow": dict(bpm=150, kind="half-time", drums={K: "x.....x...x.....x......x..x.....", S: "........x...............x.......",
                                                      CH: "x.x.x.x.xxx.x.x.x.x.x.x.xxxxx.x."},
                     bass="x.....x...x.....", bassprog=38, chordprog=52, chords="x.......x.......", leadprog=73, rolls=True),
    "dnb": dict(bpm=174, kind="binary", drums={K: "x.........x.....", S: "....x.......x...", CH: "x.x.x.x.x.x.x.x."},
                bass="x.....x...x.....", bassprog=38, chordprog=89, chords="x...............", leadprog=81),
    "poprock": dict(bpm=132, kind="binary", drums={K: "x.....x.x.......", S: "....x.......x...", CH: "x.x.x.x.x.x.x.x."},
                    bass="x.x.x.x.x.x.x.x.", bassprog=33, chordprog=29, chords="x.x.x.x.x.x.x.x.", leadprog=65),
    "punk": dict(bpm=178, kind="binary", drums={K: "x.......x.x.....", S: "....x.......x...", CRASH: "x.x.x.x.x.x.x.x."},
                 bass="x.x.x.x.x.x.x.x.", bassprog=34, chordprog=30, chords="x.x.x.x.x.x.x.x.", leadprog=30),
    "dembow": dict(bpm=96, kind="binary", drums={K: "x...x...x...x...", S: "...x..x....x..x.", CH: "x.x.x.x.x.x.x.x."},
                   bass="x..x..x.x..x..x.", bassprog=38, chordprog=4, chords="x..x..x.........", leadprog=80),
    "afrobeats": dict(bpm=106, kind="binary", drums={K: "x..x..x.x..x..x.", RIM: "...x..x....x..x.", SHAKER: "xxxxxxxxxxxxxxxx"},
                      bass="x..x..x...x.....", bassprog=33, chordprog=11, chords="..x...x...x...x.", leadprog=73),
    "funk": dict(bpm=108, kind="binary", drums={K: "x.x.......x..x..", S: "....x..o.o..x..o", CH: "xoxoxoxoxoxoxoxo"},
                 bass="x..x.xx...x.x.x.", bassprog=36, chordprog=28, chords=".x.x.x.x.x.x.x.x", leadprog=61),
    "electro": dict(bpm=128, kind="binary", drums={K: "x.....x...x.....", CLAP: "....x.......x...", CH: "..x...x...x...x."},
                    bass="x.xx..x.x.xx..x.", bassprog=81, chordprog=90, chords="x...............", leadprog=84),
    "edm": dict(bpm=150, kind="binary", drums={K: "x...x...x...x...", CLAP: "....x.......x...", OH: "..x...x...x...x.", CH: "xxxxxxxxxxxxxxxx"},
                bass="..x...x...x...x.", bassprog=38, chordprog=81, chords="x..x..x.x..x..x.", leadprog=81),
    "reggae": dict(bpm=76, kind="binary", drums={K: "........x.......", RIM: "........x.......", CH: "x.x.x.x.x.x.x.x."},
                   bass="x..x..x.........", bassprog=33, chordprog=17, chords="..x...x...x...x.", leadprog=56),
    "boombap": dict(bpm=90, kind="binary", drums={K: "x......x..x.....", S: "....x.......x...", CH: "x.x.x.x.x.x.x.x."},
                    bass="x......x..x.....", bassprog=33, chordprog=4, chords="x.......x.......", leadprog=11),
    "ballad": dict(bpm=72, kind="binary", drums={K: "x.......x.......", S: "....x.......x...", CH: "x.x.x.x.x.x.x.x."},
                   bass="x.......x.......", bassprog=33, chordprog=0, chords="x...x...x...x...", leadprog=48),
    "garage": dict(bpm=132, kind="swung", swing=True, drums={K: "x.....x...x.....", S: "....x.......x...", CH: "xxxxxxxxxxxxxxxx"},
                   bass="x..x..x...x.....", bassprog=38, chordprog=4, chords=".x.x...x.x...x..", leadprog=80),
    "swunghiphop": dict(bpm=88, kind="swung", swing=True, drums={K: "x.....x.x.......", S: "....x.......x...", CH: "xxxxxxxxxxxxxxxx"},
                        bass="x.....x.x.......", bassprog=33, chordprog=4, chords="x.......x.......", leadprog=11),
    "jazzswing": dict(bpm=160, kind="swung", drums={K: "x.....x.....", S: "...o.....o..", RIDE: "x..x.xx..x.x", 44: "...x.....x.."},
                      bass="x..x..x..x..", bassprog=32, chordprog=0, chords="...x.....x..", leadprog=66),
    "shuffle": dict(bpm=96, kind="triplet", drums={K: "x.....x.....", S: "...x.....x..", CH: "x.xx.xx.xx.x"},
                    bass="x.xx.xx.xx.x", bassprog=33, chordprog=16, chords="x.....x.....", leadprog=26),
    "sixeight": dict(bpm=118, kind="triplet", drums={K: "x.....x..x..", S: "...x.....x..", CH: "xxxxxxxxxxxx"},
                     bass="x.....x.....", bassprog=32, chordprog=0, chords="x..x..x..x..", leadprog=73),
    "waltz": dict(bpm=150, kind="triple", metre=3, drums={K: "x...........", S: "....x...x...", CH: "x.x.x.x.x.x."},
                  bass="x...........", bassprog=32, chordprog=0, chords="....x...x...", leadprog=40),
}

# (name, style, bpm or None for the style's own, drums through lmms one-shots)
GENERATED = [
    ("house", "house", None, False), ("housekit", "house", 126, True), ("techno", "techno", None, False),
    ("technokit", "techno", 135, True), ("trap", "trap", None, False), ("trapkit", "trap", 145, True),
    ("trapslow", "trapslow", None, False), ("dnb", "dnb", None, False), ("dnbkit", "dnb", 170, True),
    ("poprock", "poprock", None, False), ("poprockfast", "poprock", 160, False), ("punk", "punk", None, False),
    ("dembow", "dembow", None, False), ("dembowfast", "dembow", 128, True), ("afrobeats", "afrobeats", None, False),
    ("funk", "funk", None, False), ("electro", "electro", None, False), ("edm", "edm", None, False),
    ("edmkit", "edm", 144, True), ("reggae", "reggae", None, False), ("boombap", "boombap", None, False),
    ("boombapkit", "boombap", 94, True), ("ballad", "ballad", None, False), ("garage", "garage", None, False),
    ("swunghiphop", "swunghiphop", None, False), ("jazzswing", "jazzswing", None, False), ("shuffle", "shuffle", None, False),
    ("sixeight", "sixeight", None, False), ("waltz", "waltz", None, False), ("rockhigh", "poprock", 148, True),
]

# mma grooves: (name, groove, bpm, kind, metre)
MMA = [
    ("mmaeightbeat", "8Beat", 140, "binary", 4), ("mmasoftrock", "SoftRock", 84, "binary", 4),
    ("mmatrance", "Trance2", 138, "binary", 4), ("mmaska", "Ska", 150, "binary", 4),
    ("mmafunk", "BVFunk", 112, "binary", 4), ("mmarb", "R&B", 128, "binary", 4),
    ("mmasamba", "Samba", 100, "binary", 4), ("mmarockfifties", "50sRock", 164, "swung", 4),
    ("mmaswing", "Swing", 140, "swung", 4), ("mmablues", "Blues128", 76, "triplet", 4),
    ("mmarocktriplet", "Rock128", 90, "triplet", 4), ("mmashuffle", "ShuffleBoggie", 126, "swung", 4),
    ("mmawaltz", "JazzWaltz", 168, "triple", 3),
]

# real MIDI music from Debian packages: (name, path, kind); the truth is the file's tempo event. busy_schedule
# and the_fast_route have no time signature, but their kick drum repeats every three beats: triple metre.
REAL = [
    ("msxcarelessperc", "/usr/share/games/openttd/baseset/openmsx/careless_perc_redfarn.mid", "binary"),
    ("msxcityblues", "/usr/share/games/openttd/baseset/openmsx/city_blues_redfarn.mid", "binary"),
    ("msxcoconut", "/usr/share/games/openttd/baseset/openmsx/coconut_run2.mid", "binary"),
    ("msxharp", "/usr/share/games/openttd/baseset/openmsx/harp_harmony.mid", "binary"),
    ("msxkeeprolling", "/usr/share/games/openttd/baseset/openmsx/keep_on_rolling.mid", "binary"),
    ("msxmightygiant", "/usr/share/games/openttd/baseset/openmsx/mighty_giant_run.mid", "binary"),
    ("msxmosey", "/usr/share/games/openttd/baseset/openmsx/mosey_along_redfarn.mid", "binary"),
    ("msxnowork", "/usr/share/games/openttd/baseset/openmsx/no_work_song_redfarn.mid", "binary"),
    ("msxrunforlife", "/usr/share/games/openttd/baseset/openmsx/run_for_your_life.mid", "binary"),
    ("msxsaywhat", "/usr/share/games/openttd/baseset/openmsx/say_what_redfarn.mid", "binary"),
    ("msxslowneasy", "/usr/share/games/openttd/baseset/openmsx/slow_neasy_redfarn.mid", "binary"),
    ("msxultimate", "/usr/share/games/openttd/baseset/openmsx/ultimate_run.mid", "binary"),
    ("msxfastroute", "/usr/share/games/openttd/baseset/openmsx/the_fast_route.mid", "triple"),
    ("msxbusy", "/usr/share/games/openttd/baseset/openmsx/busy_schedule.mid", "triple"),
    ("msxtheme", "/usr/share/games/openttd/baseset/openmsx/tttheme2.mid", "binary"),
    ("msxchemistry", "/usr/share/games/openttd/baseset/openmsx/chemistry_lab.mid", "binary"),
    ("msxmarabi", "/usr/share/games/openttd/baseset/openmsx/boogi_marabi_redfarn.mid", "triple"),
    ("msxscotsman", "/usr/share/games/openttd/baseset/openmsx/flying_scotsman.mid", "binary"),
    ("msxlinn", "/usr/share/games/openttd/baseset/openmsx/linns_basket.mid", "binary"),
    ("msxwood", "/usr/share/games/openttd/baseset/openmsx/wood_whistles.mid", "binary"),
    ("blupifive", "/usr/share/planetblupi/music/music005.mid", "binary"),
    ("blupiseven", "/usr/share/planetblupi/music/music007.mid", "binary"),
    ("blupieight", "/usr/share/planetblupi/music/music008.mid", "binary"),
    ("blupifour", "/usr/share/planetblupi/music/music004.mid", "binary"),
]

# lmms loops: (name, [(loop, bars)], kind); the first loop sets the tempo, the others are stretched to it
LOOPS = [
    ("loopbreakriff", [("beats/break02", 1), ("bassloops/techno_bass02", 1)], "binary"),
    ("loopbreakfast", [("beats/break01", 1), ("bassloops/briff01", 1)], "binary"),
    ("loopelectro", [("beats/electro_beat01", 2), ("bassloops/tb303_01", 2)], "binary"),
    ("loopnineohnine", [("beats/909beat01", 2), ("bassloops/techno_synth02", 2)], "binary"),
    ("loophouse", [("beats/house_loop01", 1), ("bassloops/techno_synth04", 4)], "binary"),
    ("loopjungle", [("beats/jungle01", 2), ("bassloops/rave_bass01", 2)], "binary"),
    ("looprave", [("beats/rave_kick01", 2), ("beats/rave_snare01", 2), ("beats/rave_hihat01", 2), ("bassloops/rave_bass02", 2)], "binary"),
    ("loopsynth", [("bassloops/techno_synth01", 2), ("beats/electro_beat02", 1)], "binary"),
]

ONE_SHOTS = {K: "drums/bassdrum01", S: "drums/snare01", CLAP: "drums/clap01", RIM: "drums/rim01", CH: "drums/hihat_closed01",
             OH: "drums/hihat_opened01", RIDE: "drums/ride01", SHAKER: "drums/shaker01", CRASH: "drums/crash01", 44: "drums/hihat_foot_pedal01",
             TOM: "drums/tom01"}


def lane_times(lane, metre, swing):
    """Beat offsets (within the lane's span) and strengths of a lane string."""
    steps = len(lane)
    bars = 2 if steps in (24, 32) else 1
    per_beat = steps / (metre * bars)
    out = []
    for i, c in enumerate(lane):
        if c == ".":
            continue
        t = i / per_beat
        if swing and per_beat == 4 and i % 2 == 1:
            t += 1.0 / 12.0  # a sixteenth of 1/4 beat moved to the triplet's 1/3 of a half beat
        out.append((t, 1.0 if c == "x" else 0.55))
    return out, bars * metre


def song_events(name, style, bpm):
    """Drum hits (beat, note, velocity) and melodic tracks of a whole song in the style."""
    rnd = random.Random(name)
    metre = style.get("metre", 4)
    swing = style.get("swing", False)
    target_bars = max(16, int(round(SECONDS * bpm / 60.0 / metre)))
    # sections: intro (no kick), verse, chorus, breakdown (no drums), chorus, ..., outro
    plan = [("intro", 8)]
    while sum(b for _, b in plan) < target_bars - 8:
        plan += [("verse", 8), ("chorus", 8)]
        if len(plan) == 5:
            plan.append(("break", 4))
    plan.append(("outro", 4))
    minor = rnd.random() < 0.6
    root = 36 + rnd.randrange(12)
    prog = [0, 8, 3, 10] if minor else [0, 5, 7, 9]
    chord_shapes = {0: [0, 3 if minor else 4, 7], 8: [0, 4, 7], 3: [0, 4, 7], 10: [0, 4, 7], 5: [0, 4, 7], 7: [0, 4, 7], 9: [0, 3, 7]}
    scale = [0, 2, 3, 5, 7, 8, 10] if minor else [0, 2, 4, 5, 7, 9, 11]
    drums, bass, chords, lead = [], [], [], []
    bar = 0
    for section, count in plan:
        for b in range(count):
            start = bar * metre
            deg = prog[(bar // 2) % len(prog)]
            if section != "break" and not (section == "intro" and b < 4):
                for pitch, lane in style["drums"].items():
                    if section == "intro" and pitch in (K, S, CLAP):
                        continue
                    times, span = lane_times(lane, metre, swing)
                    offset = (bar % (span // metre)) * metre
                    for t, strength in times:
                        if offset <= t < offset + metre:
                            vel = int(100 * strength) + rnd.randrange(-8, 8)
                            drums.append((start + t - offset, pitch, max(20, min(127, vel))))
                if style.get("rolls") and b % 4 == 3:  # a hat roll in triplet 32nds on the last beat
                    for k in range(6):
                        drums.append((start + metre - 1 + k / 6.0, CH, 70 + 5 * k))
                if b == 0 and section in ("verse", "chorus"):
                    drums.append((start, CRASH, 100))
            if section not in ("intro",) or b >= 2:
                times, _ = lane_times(style["bass"], metre, swing)
                for t, strength in times:
                    p = root + deg + (12 if rnd.random() < 0.15 else 0)
                    note(bass, 0, start + t, 0.22 if len(style["bass"]) >= 12 else 0.4, p, int(95 * strength))
            times, _ = lane_times(style["chords"], metre, swing)
            length = metre if len(times) == 1 else 0.3
            for t, strength in times:
                for iv in chord_shapes[deg]:
                    note(chords, 1, start + t, min(length, metre - t), root + 24 + deg + iv, int(70 * strength))
            if section == "chorus":
                step = 1.0 if metre == 3 else 0.5
                t = 0.0
                while t < metre:
                    if rnd.random() < 0.7:
                        p = root + 36 + scale[rnd.randrange(7)]
                        note(lead, 2, start + t, step * 0.9, p, 80)
                    t += step
            bar += 1
    return drums, bass, chords, lead, metre


def render_midi(mid, wav, gain=0.5):
    subprocess.run(["fluidsynth", "-ni", "-g", str(gain), "-r", str(RATE), "-F", wav, SOUNDFONT, mid],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def read_mono(path):
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2 and w.getframerate() == RATE
        data = array.array("h", w.readframes(w.getnframes()))
        ch = w.getnchannels()
    return [data[i] / 32768.0 for i in range(0, len(data), ch)]


def shot(cache, key):
    path = os.path.join(cache, key.replace("/", "_") + ".wav")
    if not os.path.exists(path):
        src = os.path.join(LMMS, key + ".ogg")
        subprocess.run(["sox", "-q", src, "-r", str(RATE), "-c", "1", "-b", "16", path, "trim", "0", "0.35"], check=True)
    return read_mono(path)


def render_hits(hits, bpm, seconds, cache, path):
    out = array.array("f", bytes(4 * int(seconds * RATE)))
    n = len(out)
    shots = {}
    for beat, pitch, vel in hits:
        if pitch not in shots:
            shots[pitch] = shot(cache, ONE_SHOTS.get(pitch, "drums/hihat_closed01"))
        s = shots[pitch]
        g = 0.5 * vel / 127.0
        at = int(beat * 60.0 / bpm * RATE)
        for i in range(min(len(s), n - at)):
            out[at + i] += g * s[i]
    pcm = array.array("h", (max(-32767, min(32767, int(v * 32767))) for v in out))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def make_generated(d, name, style_name, bpm, kit, cache):
    style = STYLES[style_name]
    bpm = bpm or style["bpm"]
    drums, bass, chords, lead, metre = song_events(name, style, bpm)
    melodic = [[(0, 0xC0, style["bassprog"], None)] + bass, [(0, 0xC1, style["chordprog"], None)] + chords,
               [(0, 0xC2, style["leadprog"], None)] + lead]
    drum_track = []
    for beat, pitch, vel in drums:
        note(drum_track, 9, beat, 0.1, pitch, vel)
    mid = os.path.join(d, "work", name + ".mid")
    wav = os.path.join(d, name + ".wav")
    if not kit:
        write_midi(mid, bpm, melodic + [drum_track], metre)
        render_midi(mid, wav)
    else:
        write_midi(mid, bpm, melodic, metre)
        tonal = os.path.join(d, "work", name + "-tonal.wav")
        hits = os.path.join(d, "work", name + "-drums.wav")
        render_midi(mid, tonal)
        seconds = float(subprocess.run(["soxi", "-D", tonal], capture_output=True, text=True, check=True).stdout)
        render_hits(drums, bpm, seconds, cache, hits)
        subprocess.run(["sox", "-q", "-m", "-v", "1", hits, "-v", "0.8", tonal, "-c", "2", wav], check=True)
    return bpm


def make_mma(d, name, groove, bpm, metre):
    chords = ["Am", "F", "C", "G"] if metre == 4 else ["C", "Am", "Dm", "G7"]
    bars = max(16, int(round(SECONDS * bpm / 60.0 / metre)))
    lines = ["Tempo %d" % bpm, "Groove %s" % groove]
    lines += ["%d %s" % (i + 1, chords[(i // 2) % 4]) for i in range(bars)]
    src = os.path.join(d, "work", name + ".mma")
    mid = os.path.join(d, "work", name + ".mid")
    with open(src, "w") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run(["mma", src, "-f", mid], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    render_midi(mid, os.path.join(d, name + ".wav"))
    return bpm


def midi_tempo(path):
    """The tempo of a MIDI file with a single tempo, read from its bytes; None when it changes."""
    data = open(path, "rb").read()
    tempos = set()
    i = data.find(b"\xff\x51\x03")
    while i >= 0:
        tempos.add(int.from_bytes(data[i + 3:i + 6], "big"))
        i = data.find(b"\xff\x51\x03", i + 1)
    return 60000000.0 / tempos.pop() if len(tempos) == 1 else None


def make_real(d, name, path):
    bpm = midi_tempo(path)
    if bpm is None:
        return None
    full = os.path.join(d, "work", name + "-full.wav")
    render_midi(path, full)
    subprocess.run(["sox", "-q", full, os.path.join(d, name + ".wav"), "trim", "0", "240"], check=True)
    return round(bpm, 2)


def make_loops(d, name, loops):
    parts = []
    first_len = None
    for i, (loop, bars) in enumerate(loops):
        src = os.path.join(LMMS, loop + ".ogg")
        length = float(subprocess.run(["soxi", "-D", src], capture_output=True, text=True, check=True).stdout)
        bar = length / bars
        if first_len is None:
            first_len = bar
            bpm = 240.0 / bar
        part = os.path.join(d, "work", "%s-%d.wav" % (name, i))
        stretch = bar / first_len
        repeats = int(180.0 / length) + 1
        effects = ["tempo", "-m", "%.6f" % stretch] if abs(stretch - 1.0) > 1e-4 else []
        subprocess.run(["sox", "-q", src, "-r", str(RATE), "-c", "2", part] + effects + ["repeat", str(repeats), "trim", "0", "180"], check=True)
        parts.append(part)
    mix = ["sox", "-q", "-m"] + parts + [os.path.join(d, name + ".wav")] if len(parts) > 1 else ["cp", parts[0], os.path.join(d, name + ".wav")]
    subprocess.run(mix, check=True)
    return round(bpm, 2)


def build(d, only):
    os.makedirs(os.path.join(d, "work"), exist_ok=True)
    cache = os.path.join(d, "work")
    labels_path = os.path.join(d, "labels.tsv")
    labels = {}
    if os.path.exists(labels_path):
        for line in open(labels_path):
            n, bpm, kind, source = line.rstrip("\n").split("\t")
            labels[n] = (float(bpm), kind, source)

    def want(n):
        return (only is None or n in only) and n not in labels

    jobs = []
    for name, style, bpm, kit in GENERATED:
        if want(name):
            source = "generated, lmms one-shots" if kit else "generated, GM drums"
            jobs.append((name, STYLES[style]["kind"], source, make_generated, (d, name, style, bpm, kit, cache)))
    if shutil.which("mma"):
        for name, groove, bpm, kind, metre in MMA:
            if want(name):
                jobs.append((name, kind, "mma " + groove, make_mma, (d, name, groove, bpm, metre)))
    for name, path, kind in REAL:
        if want(name) and os.path.exists(path):
            jobs.append((name, kind, os.path.basename(path), make_real, (d, name, path)))
    for name, loops, kind in LOOPS:
        if want(name):
            jobs.append((name, kind, "lmms loops " + " + ".join(l for l, _ in loops), make_loops, (d, name, loops)))
    with concurrent.futures.ThreadPoolExecutor(3) as pool:
        futures = [(name, kind, source, pool.submit(fn, *a)) for name, kind, source, fn, a in jobs]
        for name, kind, source, future in futures:
            bpm = future.result()
            if bpm:
                labels[name] = (bpm, kind, source)
    with open(labels_path, "w") as f:
        for n, (bpm, kind, source) in labels.items():
            f.write("%s\t%s\t%s\t%s\n" % (n, bpm, kind, source))
    return {n: v for n, v in labels.items() if only is None or n in only}


# --- Reading and scoring --------------------------------------------------------------------------

def read_svtool(tool, wav):
    out = subprocess.run([tool, "analyse", wav], capture_output=True, text=True)
    return json.loads(out.stdout)["bpm"] if out.returncode == 0 else None


def read_aubio(wav):
    out = subprocess.run(["aubio", "tempo", "-i", wav], capture_output=True, text=True)
    for line in reversed(out.stdout.splitlines()):
        if line.endswith("bpm"):
            return float(line.split()[0])
    return None


def verdict(est, truth):
    if est is None:
        return "none"
    r = est / truth
    for label, factor in (("ok", 1.0), ("x2", 2.0), ("x1/2", 0.5), ("3/2", 1.5), ("2/3", 2.0 / 3.0), ("4/3", 4.0 / 3.0), ("3/4", 0.75)):
        if abs(r / factor - 1.0) <= 0.04:
            return label
    return "other"


def set_length(seconds):
    global SECONDS
    SECONDS = seconds


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tools", nargs="+", help="NAME=PATH of an svtool to compare")
    ap.add_argument("--dir", default=os.path.join(os.environ.get("TMPDIR", "/tmp"), "sv-tempo-set"))
    ap.add_argument("--only", default=None)
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--min-share", type=float, default=None)
    ap.add_argument("--seconds", type=float, default=SECONDS, help="length of the songs written here")
    args = ap.parse_args()
    set_length(args.seconds)
    only = set(args.only.split(",")) if args.only else None
    for need in ("fluidsynth", "sox", "soxi"):
        if not shutil.which(need):
            sys.exit("%s is missing: scripts/deps installs it" % need)
    if not os.path.exists(SOUNDFONT):
        sys.exit("no General MIDI soundfont at %s: scripts/deps installs fluid-soundfont-gm" % SOUNDFONT)

    started = time.time()
    labels = build(args.dir, only)
    print("set of %d files built in %.1f s (%s)" % (len(labels), time.time() - started, args.dir))
    tools = [tuple(t.split("=", 1)) for t in args.tools]
    readers = [(n, lambda w, p=p: read_svtool(p, w)) for n, p in tools]
    if not args.quick and shutil.which("aubio"):
        readers.append(("aubio", read_aubio))
    results = {n: {} for n, _ in readers}
    seconds = {n: 0.0 for n, _ in readers}
    for name in sorted(labels):
        wav = os.path.join(args.dir, name + ".wav")
        for n, read in readers:
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            results[n][name] = read(wav)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            seconds[n] += after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime

    header = "%-16s %7s %-9s" % ("file", "truth", "kind") + "".join(" %14s" % n for n, _ in readers)
    print(header)
    for name in sorted(labels, key=lambda n: labels[n][0]):
        truth, kind, _ = labels[name]
        row = "%-16s %7.2f %-9s" % (name, truth, kind)
        for n, _ in readers:
            est = results[n][name]
            row += " %14s" % ("%.1f %s" % (est, verdict(est, truth)) if est is not None else "failed")
        print(row)
    total = len(labels)
    fast = sum(1 for v in labels.values() if 125 <= v[0] <= 175)
    print("%d files, %d at 125-175 BPM; kinds: %s" % (total, fast, ", ".join(
        "%s %d" % (k, sum(1 for v in labels.values() if v[1] == k)) for k in sorted({v[1] for v in labels.values()}))))
    failed = False
    for n, _ in readers:
        v = {name: verdict(results[n][name], labels[name][0]) for name in labels}
        ok = sum(1 for x in v.values() if x == "ok")
        octave = sum(1 for x in v.values() if x in ("ok", "x2", "x1/2"))
        thirds = [name for name, x in v.items() if x in ("3/2", "2/3")]
        binary_thirds = [name for name in thirds if labels[name][1] in ("binary", "half-time")]
        print("%-8s within 4%%: %5.1f %%  allowing x2 or x1/2: %5.1f %%  3/2 or 2/3 readings: %d (%d of binary material)  %.1f s of CPU"
              % (n, 100.0 * ok / total, 100.0 * octave / total, len(thirds), len(binary_thirds), seconds[n]))
        if thirds:
            print("         3/2 or 2/3: " + ", ".join("%s %s" % (name, v[name]) for name in sorted(thirds)))
        if args.min_share is not None and n != "aubio" and (ok < args.min_share * total or binary_thirds):
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
