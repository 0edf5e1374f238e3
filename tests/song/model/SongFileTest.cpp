/*
 * Checks that a song survives the trip through JSON, and that older, short or damaged JSON is read
 * by fixed rules. Songs come from makeSong or from JSON literals; toText and parse go through real
 * text, so number formatting and escaping are tested along with the field mapping, and readBack
 * joins the two. Later tests go below that to the conversion helpers and the JSON parser, and
 * above it to saving and loading files. The tests share no state: each builds its own song, and
 * the one that writes to disk makes its own folder.
 */
#include "song/model/SongFile.h"
#include "base/JsonText.h"
#include "song/model/SongFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace file = sv::song::file;
using sv::song::Part;
using sv::song::PartKind;
using sv::song::Song;

namespace
{
/** A song with every field away from its default, so a field the file drops shows up. */
Song makeSong()
{
    // A field added to Song or Part needs a value here as well: one left at its default passes the
    // round trip even when it is never written.
    Song s;
    // Accented UTF-8 letters and quotes, so both the encoding and the JSON escaping are exercised.
    s.title = juce::CharPointer_UTF8 ("Night Bus \xc3\xa9t\xc3\xa9 \"2\"");
    s.bpm = 87.5;
    s.key = 9;
    s.minor = true;
    s.style = 3;
    s.sections = { { "intro", 0, 4, 0.3f }, { "verse", 4, 8, 0.62f }, { "chorus", 12, 8, 0.91f } };
    s.drumSamples = { { 36, "/lib/kick.wav" }, { 38, "/lib/snare.wav" } };
    s.refTone.valid = true;
    // Each band gets its own value, so a shifted or swapped index shows up in the comparison.
    for (int i = 0; i < sv::song::toneBands; ++i)
    {
        s.refTone.bands[(size_t) i] = -3.25f + 0.7f * (float) i;
        s.matchEqDb[(size_t) i] = 0.1f * (float) i - 0.33f;
    }
    s.refTone.rolloff = 7321.5f;
    s.refTone.air = -22.1f;
    s.refTone.rms = -14.2f;
    s.refTone.crest = 9.7f;
    s.matchGainDb = 1.7f;
    s.playbackMakeupDb = -0.8f;
    s.mixShaped = true;
    s.groove = { true, 0.11f, 0.05f, 0.12f, -0.05f, {}, 6.5f, 0.8f };
    for (int i = 0; i < 16; ++i)
        s.groove.accent[(size_t) i] = 0.3f + 0.04f * (float) i;

    Part p;
    p.name = "keys";
    p.kind = PartKind::libraryLoop;
    p.sound = 3;
    p.gainDb = -2.5f;
    // The four shapes of a note: plain, with a slide, with a slice, and with both. Slice 0 is a
    // real slice, since -1 stands for none, so it must not be dropped as if it were empty.
    p.notes = { { 0.0, 1.5, 60, 0.8f }, { 1.5, 0.25, 62, 0.61f, true }, { 2.0, 0.5, 64, 0.7f, false, 3 }, { 3.0, 0.5, 65, 0.7f, true, 0 } };
    p.variant = 2;
    p.samplePath = "/lib/loops/keys 90.wav";
    p.loopBars = 4;
    p.loopStartBars = { 0, 4, 8 };
    p.source = "wavs: keys 90";
    p.remix = "flip";
    p.candidates = { "/a.wav", "/b.wav" };
    p.candidate = 1;
    p.pitchSemis = -3;
    p.reversed = true;
    p.autoTune = 1;
    p.locked = true;
    p.candidateTunes.add (2);
    p.candidateTunes.add (-1);
    p.barSrc = { 0, 1, 0, 2 };
    p.barFilter = { { 3, 0.25f }, { 7, 0.9f } };
    p.chop = { 2, 9 };
    p.stutter = { 5 };
    p.gap = { 11 };
    p.swell = { 11, 19 };
    // The top bit is set, so the value does not fit a signed 32-bit int and would come back
    // changed if it were clamped to one.
    p.colour = 0xff3366ccu;
    p.group = "music";
    p.midi = true;
    p.resound = true;
    p.grains = "{\"size\": 80}";
    p.flipSeed = 77;
    p.flipAmount = 3;
    // Silence is held in ticks at 1024 to the bar: this is the first half of bar 0, and the next
    // range is the whole of bar 4.
    p.silent.add (0, 512);
    p.silent.add (4096, 5120);
    p.barFrom = { { 4, 0 }, { 5, 1 } };
    p.splits = { 2048, 3000 };
    p.moved = { { 8192.0, 9216.5, 1024.0, { { 1100.0, 1200.0 } } } };
    p.slotShift = { { 2, -1 } };
    p.fxHits = { { "/fx/riser.wav", 48.0, true, -30.0f } };
    p.mixDb = -1.25f;
    p.regionStart = 2;
    p.regionBars = 16;
    p.grainAmount = 0.4f;
    p.grainSizeMs = 90.0f;
    p.grainChaos = 0.2f;
    p.grainPosition = 0.6f;
    p.grainRate = 3;
    p.pan = -0.3f;
    p.kit = { { 36, "/kit/k.wav" } };
    p.voiceFx[42] = { -4.0f, 0.3f, 0.0f, 0.2f, 0.0f, 0.0f, 0.1f, 0.0f };
    p.vocal.on = true;
    p.vocal.mods = { false, true, true, false, true, true, false };
    p.vocal.eqLowCutHz = 120.0f;
    p.vocal.delayNote = 2;
    p.vocal.delayPingPong = false;
    p.vocal.airHz = 12000.0f;
    p.vocal.limitOn = true;
    p.vocal.limitGainDb = 4.0f;
    // The line break has to be escaped in the JSON text and restored on reading.
    p.vocal.analysis = "too much low end\ncut mud";
    p.tune = { "/takes/vox.wav", 9, 1, 0.0f, 0.0f, 0.9f, 0x012 };
    p.chops = { { 0.0, 0.5, 57.2 }, { 0.5, 0.25, 0.0 } };
    s.parts.push_back (p);

    // The second part leaves nearly everything at its default, so the round trip also covers keys
    // that are left out of the file.
    Part drums;
    drums.name = "drums";
    drums.kind = PartKind::drums;
    drums.notes = { { 0.0, 0.25, 36, 1.0f }, { 1.0, 0.25, 38, 0.9f } };
    s.parts.push_back (drums);
    return s;
}

juce::String toText (const Song& s)
{
    return juce::JSON::toString (file::songToVar (s));
}

juce::var parse (const juce::String& text)
{
    juce::var v;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns one. After a failure the test goes on with whatever is in
    // v.
    auto result = sv::parseJson (text, v);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    return v;
}

Song readBack (const Song& s)
{
    Song out;
    EXPECT_TRUE (file::songFromVar (parse (toText (s)), out));
    return out;
}

Part partFrom (const char* json)
{
    return file::partFromVar (parse (json));
}

using Ranges = std::map<int, int>;
} // namespace

TEST (SongFile, RoundTripKeepsEveryFieldAndIsStableAsText)
{
    auto song = makeSong();
    auto first = readBack (song);
    EXPECT_EQ (first, song);
    EXPECT_EQ (first.parts[0], song.parts[0]);

    // A second trip must give the very same text, or a song would drift a little with each save
    // even though nobody edits it.
    auto text = toText (first);
    EXPECT_EQ (toText (readBack (first)), text);
    // This searches the whole text, so a name or path in makeSong that contains these letters,
    // such as "info", would fail it too.
    EXPECT_FALSE (text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf"));
}

TEST (SongFile, StatedExceptionsComeBackAtDefaults)
{
    auto song = makeSong();
    auto& p = song.parts[1];
    p.vocal.eqLowCutHz = 300.0f; // changed knobs of a chain that is off, without analysis
    p.vocal.mods[2] = true;
    p.tune.key = 5; // a tune without a source
    p.tune.speed = 0.0f;
    p.voiceFx[38] = {}; // a default voice entry
    // Not exactly the default, yet it counts as one: 0.04 in the first place and a negative value
    // in the fourth leave nothing to keep, so the map comes back empty.
    p.voiceFx[36] = { 0.04f, 0.0f, 0.0f, -0.3f, 0, 0, 0, 0 };

    // What is absent here is lost on purpose: the knobs of a chain that is off and a tune without
    // a source are not saved, and default fields write no key.
    auto v = file::partToVar (p);
    for (auto* key : { "vocal", "tune", "moved", "grains", "locked", "chops", "kit" })
        EXPECT_FALSE (v.hasProperty (key)) << key;

    auto back = file::partFromVar (v);
    EXPECT_EQ (back.vocal, sv::song::VocalChain());
    EXPECT_EQ (back.tune, sv::song::VocalTune());
    EXPECT_TRUE (back.voiceFx.empty());

    // the same default entries in a file are dropped on reading, and an empty moved clip too
    auto read = partFrom (R"({"voiceFx": [[38, 0, 0, 0, 0, 0, 0, 0, 0], [42, -6, 0, 0, 0, 0, 0, 0, 0]],
                              "moved": [[100, 100, 0, []], [200, 100, 0, []], [0, 64, 0, [1, 2]]]})");
    EXPECT_EQ (read.voiceFx.size(), 1u);
    EXPECT_EQ (read.voiceFx.count (42), 1u);
    ASSERT_EQ (read.moved.size(), 1u);
    // Moved clips follow the grid as well. Without "ticksPerBar" the file counts 64 ticks to the
    // bar, so values grow by 1024 / 64 = 16: the end 64 becomes 1024 and the silence 1 to 2
    // becomes 16 to 32.
    EXPECT_EQ (read.moved[0].end, 1024.0);
    ASSERT_EQ (read.moved[0].silent.size(), 1u);
    EXPECT_EQ (read.moved[0].silent[0], std::make_pair (16.0, 32.0));
}

TEST (SongFile, NoteEntriesCarrySlideAndSliceOnlyWhenNeeded)
{
    Part p;
    p.notes = { { 0, 1, 60, 0.5f }, { 1, 1, 61, 0.5f, true }, { 2, 1, 62, 0.5f, false, 3 } };
    auto notes = file::partToVar (p)["notes"];
    EXPECT_EQ (notes[0].size(), 4);
    EXPECT_EQ (notes[1].size(), 5);
    // The slice is the sixth value, so a note without a slide still writes 0 in fifth place to
    // keep the slice where the reader looks for it.
    EXPECT_EQ (juce::JSON::toString (notes[2], true), "[2.0, 1.0, 62, 0.5, 0, 3]");

    auto back = partFrom (R"({"notes": [[0, 1, 60, 0.5, 1], [0, 1, 60, 0.5, 0, 7], [0, 1, 60, 0.5, 2.5, -1]]})");
    ASSERT_EQ (back.notes.size(), 3u);
    EXPECT_TRUE (back.notes[0].slide);
    EXPECT_EQ (back.notes[0].slice, -1);
    EXPECT_FALSE (back.notes[1].slide);
    EXPECT_EQ (back.notes[1].slice, 7);
    // Any non-zero fifth value is a slide, even 2.5.
    EXPECT_TRUE (back.notes[2].slide);
}

TEST (SongFile, OlderGridAndBarKeysAreRescaled)
{
    struct Case
    {
        const char* name;
        const char* json;
        // First tick to end tick of each silent stretch, on the 1024 grid used in memory.
        Ranges silent;
        std::set<int> splits;
    };
    // Ticks are scaled by 1024 / ticksPerBar and rounded: on a grid of 2048, 1 and 3 become 0.5
    // and 1.5 and round to 1 and 2; on a grid of 3, 1 becomes 341.33 and rounds to 341. The keys
    // "silent" and "splits" count whole bars whatever the grid, so bar 2 covers 2048 to 3072 and
    // joins the range that starts at 3072.
    const Case cases[] = {
        { "64-tick grid by default", R"({"silentTicks": [16, 32]})", { { 256, 512 } }, {} },
        { "written grid", R"({"silentTicks": [16, 32], "ticksPerBar": 1024})", { { 16, 32 } }, {} },
        { "bars merge with ticks", R"({"silent": [2], "silentTicks": [3072, 4096], "ticksPerBar": 1024})", { { 2048, 4096 } }, {} },
        { "odd count drops the last", R"({"silentTicks": [10, 20, 30], "ticksPerBar": 1024})", { { 10, 20 } }, {} },
        { "one value adds nothing", R"({"silentTicks": [10], "ticksPerBar": 1024})", {}, {} },
        { "halves round away from zero", R"({"silentTicks": [1, 3], "ticksPerBar": 2048})", { { 1, 2 } }, {} },
        { "zero grid reads as the older one", R"({"silentTicks": [1, 2], "ticksPerBar": 0})", { { 16, 32 } }, {} },
        { "negative grid reads as the older one", R"({"splitTicks": [4], "ticksPerBar": -5})", {}, { 64 } },
        { "split bars and ticks", R"({"splits": [1, 3], "splitTicks": [32]})", {}, { 512, 1024, 3072 } },
        { "fractional grid", R"({"splitTicks": [1], "ticksPerBar": 3})", {}, { 341 } },
    };
    for (auto& c : cases)
    {
        auto p = partFrom (c.json);
        EXPECT_EQ (p.silent.ranges, c.silent) << c.name;
        EXPECT_EQ (p.splits, c.splits) << c.name;
    }
}

TEST (SongFile, ChainAndTuneReadOlderAndShorterForms)
{
    auto p = partFrom (R"({"vocal": {"on": true, "mods": [false, false, false, false, false, false],
                                      "vals": [100, -3, 2, 1, 0.5, 0.3, 0.4, 0.2, 0.1, 2, 0.6, 0.2], "limit": [true, 3]},
                           "tune": ["/x.wav", 1, 1, 0, 0, 1]})");
    // A short list is handled in two ways. Twelve "vals" fill the knobs they reach and the others
    // keep their defaults, while six "mods" or a two-entry "limit" change nothing.
    sv::song::VocalChain defaults;
    EXPECT_TRUE (p.vocal.on);
    EXPECT_EQ (p.vocal.mods, defaults.mods);
    EXPECT_EQ (p.vocal.eqLowCutHz, 100.0f);
    EXPECT_EQ (p.vocal.delayNote, 2);
    EXPECT_EQ (p.vocal.reverbMix, 0.2f);
    EXPECT_EQ (p.vocal.compSpeed, defaults.compSpeed);
    EXPECT_EQ (p.vocal.airHz, defaults.airHz);
    EXPECT_EQ (p.vocal.limitOn, false);
    // Six entries are one short of a full tune, so the whole tune stays at its default, source
    // path included.
    EXPECT_EQ (p.tune, sv::song::VocalTune());

    // A chain that is not an object is ignored.
    EXPECT_EQ (partFrom (R"({"vocal": [true]})").vocal, defaults);
}

TEST (SongFile, MalformedInputNeverCrashesAndFollowsTheRules)
{
    struct Case
    {
        const char* name;
        const char* json;
        bool accepted;
        bool replaced; // the song in memory was replaced
    };
    // Without a "parts" array the read stops before it touches the song. With missing sections or
    // an unusable bpm it also returns false, but the song has been overwritten by then, so a
    // caller that still needs the old one must read into a copy.
    const Case cases[] = {
        { "array", R"([1, 2, 3])", false, false },
        { "no parts", R"({"bpm": 90, "sections": [["a", 0, 4, 1]]})", false, false },
        { "parts not an array", R"({"bpm": 90, "parts": {"a": 1}, "sections": [["a", 0, 4, 1]]})", false, false },
        { "no sections", R"({"bpm": 90, "parts": []})", false, true },
        { "no bpm", R"({"parts": [], "sections": [["a", 0, 4, 1]]})", false, true },
        { "negative bpm", R"({"bpm": -1, "parts": [], "sections": [["a", 0, 4, 1]]})", false, true },
        { "bpm as text", R"({"bpm": "95", "parts": [], "sections": [["a", 0, 4, 1]]})", true, true },
        { "short entries", R"({"bpm": 90, "sections": [["a", 0], 7, ["b", 0, 4, 1]],
                               "parts": [{"notes": [[1, 2, 3], [], 5, [0, 1, 60, 1]], "fxHits": [["x"]], "kit": [[36]],
                                          "moved": [[1, 2]], "chops": [[1, 2]], "barFilter": [[1]], "voiceFx": [[36, 1, 1]],
                                          "vocal": {"limit": [], "vals": [1]}, "tune": [], "silentTicks": "x"}],
                               "drumSamples": [[36], "x"], "refTone": [], "matchEqDb": [1], "groove": {"accent": [0.5]}})",
          true, true },
        { "wrong types", R"({"bpm": 90, "title": {"a": 1}, "key": [1], "sections": [[5, "x", true, "y"]],
                             "parts": [5, "x", null, {"name": [1], "notes": {"a": 1}, "kind": "drums", "colour": -16777216,
                                                      "candidates": [true, 1, {}], "chop": ["3", 4.9], "locked": "true"}]})",
          true, true },
        { "huge numbers", R"({"bpm": 1e999, "parts": [{"silent": [2147483647, -2147483648], "splits": [99999999],
                              "silentTicks": [0, 123456789012345678901234567890], "ticksPerBar": 1,
                              "notes": [[1e400, -1e400, 1e300, 1e300, 1, 1e20]], "gainDb": -1e300,
                              "moved": [[0, 1e308, 0, [1e308, 1e308]]], "colour": 1e30}],
                              "sections": [["a", 1e30, -1e30, 1e99]]})",
          false, true },
        { "a section at bar 2^31-1", R"({"bpm": 90, "parts": [], "sections": [["a", 2147483647, 2147483647, 0.5]]})", true, true },
    };
    for (auto& c : cases)
    {
        // Each case starts from a full song that differs from everything in the table, so any
        // replacement can be seen.
        Song song = makeSong();
        auto before = song;
        juce::var v;
        ASSERT_TRUE (sv::parseJson (c.json, v).wasOk()) << c.name;
        EXPECT_EQ (file::songFromVar (v, song), c.accepted) << c.name;
        EXPECT_EQ (song != before, c.replaced) << c.name;

        // whatever was read writes back as JSON that reads again, and nothing is out of range
        auto text = toText (song);
        EXPECT_TRUE (sv::parseJson (text, v).wasOk()) << c.name;
        EXPECT_FALSE (text.containsIgnoreCase ("inf") || text.containsIgnoreCase ("nan")) << c.name;
        // Start plus length of a section at bar 2^31-1 would be about 4.29e9 and overflow an int,
        // so both must be limited while reading, not when they are added.
        EXPECT_LE (std::abs ((double) sv::song::songBars (song.sections)), 4.0e6) << c.name; // bar sums stay far from overflow
        for (auto& p : song.parts)
        {
            // Each range must hold at least one tick and stay within maxTick on both sides,
            // whatever numbers the file had.
            for (auto& [first, end] : p.silent.ranges)
                EXPECT_TRUE (first < end && std::abs (first) <= file::maxTick && std::abs (end) <= file::maxTick) << c.name;
            for (auto& m : p.moved)
                EXPECT_TRUE (std::isfinite (m.start) && std::isfinite (m.end) && m.end > m.start) << c.name;
        }
    }
}

TEST (SongFile, MalformedValuesReadAsDocumented)
{
    Song song;
    ASSERT_TRUE (file::songFromVar (parse (R"({"bpm": 90, "sections": [["a", 0], ["b", 4.9, 8, 1]],
        "parts": [{"notes": [[1, 2, 3], [0.5, 1, 60.7, 0.5]], "colour": -16777216, "candidates": [true, 1, {}], "chop": ["3", 4.9]},
                  {"silent": [2147483647], "notes": [[1e400, 0, 1e300, 1e300]], "gainDb": -1e300}]})"),
                                    song));
    // An entry that is too short is skipped and the ones after it are still read: ["a", 0] goes,
    // "b" stays, and its start of 4.9 is cut to 4.
    ASSERT_EQ (song.sections.size(), 1u);
    EXPECT_EQ (song.sections[0].startBar, 4);
    auto& p = song.parts[0];
    ASSERT_EQ (p.notes.size(), 1u);
    EXPECT_EQ (p.notes[0].pitch, 60);
    // A colour may also be stored as a signed number: -16777216 has the same 32 bits as
    // 0xff000000.
    EXPECT_EQ (p.colour, 0xff000000u);
    // The trailing bar shows that the object stays in the list as an empty string, so the entries
    // keep their positions and the candidate index still fits.
    EXPECT_EQ (p.candidates.joinIntoString ("|"), juce::var (true).toString() + "|1|"); // numbers and bools as text, objects as nothing
    EXPECT_EQ (p.chop, (std::set<int>{ 3, 4 }));

    auto& q = song.parts[1];
    EXPECT_TRUE (q.silent.empty()); // bar 2^31-1 lies past the last tick
    ASSERT_EQ (q.notes.size(), 1u);
    // Infinity and numbers that are merely too large differ: 1e400 overflows a double and reads as
    // 0, while 1e300 is finite and is held at the largest int or float.
    EXPECT_EQ (q.notes[0].start, 0.0);
    EXPECT_EQ (q.notes[0].pitch, std::numeric_limits<int>::max());
    EXPECT_EQ (q.notes[0].velocity, std::numeric_limits<float>::max());
    EXPECT_EQ (q.gainDb, -std::numeric_limits<float>::max());
}

TEST (SongFile, PartKindsKeepTheirNumbersEvenUnknownOnes)
{
    // The file stores the kind as a plain number, so the values of PartKind must not be
    // renumbered. An unknown number is kept and written back, and the part does not lose it on the
    // next save.
    const struct
    {
        const char* json;
        int kind;
    } cases[] = {
        { R"({"kind": 5})", 5 },                                  // drums
        { R"({"kind": 7})", 7 },                                  // transitions
        { R"({"kind": 9})", 9 },                                  // no name: stays as read
        { R"({"kind": -2})", -2 },     { R"({"kind": 6.7})", 6 }, // truncated as any whole number
        { R"({"kind": "drums"})", 0 },                            // text is no number
        { R"({"name": "x"})", 0 },                                // missing: chords
    };
    for (const auto& c : cases)
    {
        const auto p = partFrom (c.json);
        EXPECT_EQ ((int) p.kind, c.kind) << c.json;
        EXPECT_EQ ((int) file::partToVar (p)["kind"], c.kind) << c.json;
    }
    EXPECT_EQ (partFrom (R"({"kind": 5})").kind, PartKind::drums);
}

TEST (SongFile, NonFiniteValuesNeverReachTheText)
{
    // JSON has no way to write NaN or infinity, so one bad double or float must not make the whole
    // file unreadable. The four values cover the song, a part, a note and an array of floats.
    auto song = makeSong();
    song.bpm = std::numeric_limits<double>::quiet_NaN();
    song.parts[0].gainDb = std::numeric_limits<float>::infinity();
    song.parts[0].notes[0].start = -std::numeric_limits<double>::infinity();
    song.refTone.bands[3] = std::numeric_limits<float>::quiet_NaN();
    auto text = toText (song);
    EXPECT_FALSE (text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf") || text.contains ("null")) << text;
    juce::var v;
    EXPECT_TRUE (sv::parseJson (text, v).wasOk());
}

TEST (SongFile, ManyPartsAllReadBack)
{
    Song song = makeSong();
    // Two filled parts and eighteen default ones, so an entirely default part has to come back
    // equal too.
    song.parts.resize (20);
    auto back = readBack (song);
    EXPECT_EQ (back.parts.size(), 20u);
    EXPECT_EQ (back, song);
}

TEST (SongFile, ConversionHelpers)
{
    // A set is written in ascending order, a vector in its own order.
    EXPECT_EQ (juce::JSON::toString (file::ints (std::set<int>{ 5, -1, 3 }), true), "[-1, 3, 5]");
    EXPECT_EQ (juce::JSON::toString (file::ints (std::vector<int>{ 5, -1, 3 }), true), "[5, -1, 3]");
    EXPECT_EQ (juce::JSON::toString (file::floats (nullptr, 0), true), "[]");
    EXPECT_EQ (juce::JSON::toString (file::strings ({ "a", "b" }), true), "[\"a\", \"b\"]");
    // Each entry gives exactly one int: fractions are cut towards zero, null gives 0, and values
    // out of range stop at the int limits, where a plain cast would be undefined.
    EXPECT_EQ (file::readInts (parse ("[1, 2.9, -2.9, \"7\", true, null, 1e20, -1e20]")),
               (std::vector<int>{ 1, 2, -2, 7, 1, 0, std::numeric_limits<int>::max(), std::numeric_limits<int>::min() }));
    // A value that is not an array gives an empty list, not a list of one.
    EXPECT_TRUE (file::readInts (juce::var (5)).empty());
}

TEST (JsonText, HostileNumbersAndNestingAreHandled)
{
    juce::var v;
    ASSERT_TRUE (
        sv::parseJson ("[123456789012345678901234567890, -99999999999999999999.5, 1e99999999999, \"12345678901234567890123\"]", v).wasOk());
    // Thirty digits do not fit 64 bits, so the number becomes a double. Doubles near 1.2e29 lie
    // about 1.8e13 apart, and the tolerance of 1e15 allows a few dozen such steps.
    EXPECT_NEAR ((double) v[0], 1.2345678901234568e29, 1e15);
    EXPECT_NEAR ((double) v[1], -1e20, 1e5);
    EXPECT_TRUE (std::isinf ((double) v[2]));
    // Digits inside quotes stay text and lose nothing.
    EXPECT_EQ (v[3].toString(), "12345678901234567890123");

    // Deep nesting has to come back as a failure, without using up the stack. Fifty levels must
    // still be read.
    EXPECT_TRUE (sv::parseJson (juce::String::repeatedString ("[", 100000), v).failed());
    EXPECT_TRUE (sv::parseJson (juce::String::repeatedString ("[", 50) + juce::String::repeatedString ("]", 50), v).wasOk());
    EXPECT_TRUE (sv::parseJson ("{\"a\": ", v).failed());
    // Empty text counts as success and leaves v void, so wasOk alone does not tell a caller that
    // there is any data.
    EXPECT_TRUE (sv::parseJson ("", v).wasOk());
    EXPECT_TRUE (v.isVoid());
}

TEST (SongFolder, ReadsWrappedAndBareFilesAndWritesThemBackTheSameWay)
{
    juce::TemporaryFile tempFolder;
    auto folder = tempFolder.getFile();
    ASSERT_TRUE (folder.createDirectory());
    auto song = makeSong();

    // The var takes a reference to the object and frees it, so there is no delete here.
    auto* outer = new juce::DynamicObject();
    outer->setProperty ("version", 3);
    // Saving has to put the song in place of this old value and leave "version" as it is.
    outer->setProperty ("song", "old");
    juce::var wrapper (outer);
    auto wrappedFile = folder.getChildFile (file::songFileName);
    ASSERT_TRUE (file::saveSong (wrappedFile, song, wrapper));
    auto bareFile = folder.getChildFile ("bare.json");
    // With a void wrapper the song itself becomes the top level of the file.
    ASSERT_TRUE (file::saveSong (bareFile, song, {}));

    Song fromFolder, fromBare;
    juce::var seenWrapper, bareWrapper;
    // Given a folder, loadSong opens songFileName inside it; given a file, it opens that file. The
    // wrapper it hands back is what saveSong needs to write the same form again.
    ASSERT_TRUE (file::loadSong (folder, fromFolder, &seenWrapper).wasOk());
    ASSERT_TRUE (file::loadSong (bareFile, fromBare, &bareWrapper).wasOk());
    EXPECT_EQ (fromFolder, song);
    EXPECT_EQ (fromBare, song);
    EXPECT_EQ ((int) seenWrapper["version"], 3);
    EXPECT_TRUE (bareWrapper.isVoid());
    // The file is written with CRLF line ends.
    EXPECT_TRUE (wrappedFile.loadFileAsString().contains ("\r\n"));

    EXPECT_TRUE (file::loadSong (folder.getChildFile ("missing.json"), fromBare).failed());
    // The sections and parts are fine here, so the bpm of 0 is the one reason to refuse the file,
    // and the message has to name it.
    ASSERT_TRUE (bareFile.replaceWithText ("{\"parts\": [], \"bpm\": 0, \"sections\": [[\"a\", 0, 1, 1]]}"));
    auto refused = file::loadSong (bareFile, fromBare);
    EXPECT_TRUE (refused.getErrorMessage().contains ("bpm")) << refused.getErrorMessage();
    folder.deleteRecursively();
}
