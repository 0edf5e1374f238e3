// Where an added loop plays and what it is called: plain placement by kind, the span of a flip or
// a layer, a layer's chord shifts and name, and the order of the found loops.

#include "song/edits/AddInstrument.h"
#include "song/edits/EditHelpers.h"
#include "song/model/SongBars.h"

#include <gtest/gtest.h>

using namespace sv::song;

namespace
{
Song withSections (std::vector<Section> sections)
{
    Song song;
    song.bpm = 120.0;
    song.sections = std::move (sections);
    return song;
}

chords::Chord chordAt (int root, double start, double length)
{
    chords::Chord c;
    c.valid = true;
    c.root = root;
    c.bass = root;
    c.start = start;
    c.length = length;
    return c;
}
} // namespace

TEST (AddInstrument, PlainLoopsPlayInTheirKindsSections)
{
    const auto named = withSections ({ { "intro", 0, 4, 0.3f },
                                       { "verse 1", 4, 8, 0.5f },
                                       { "chorus 1", 12, 8, 0.8f },
                                       { "bridge", 20, 2, 0.4f },
                                       { "pre-chorus", 22, 4, 0.6f },
                                       { "outro", 26, 4, 0.3f } });
    struct Case
    {
        int kind;
        int loopBars;
        std::vector<int> starts;
    } cases[] = {
        { 9, 4, { 0, 26 } },            // a pad: intro and outro; the 2-bar bridge is too short
        { 9, 2, { 0, 2, 20, 26, 28 } }, // a shorter pad fits the bridge too
        { 1, 4, { 12, 16, 22 } },       // drum loops: choruses and pre-choruses ("pre-chorus" isn't a chorus)
        { 15, 4, { 12, 16, 22 } },
        { 6, 8, { 12 } },           // vocals: choruses and bridges
        { 16, 4, { 22 } },          // fx: the pre-chorus
        { 3, 4, { 4, 8, 12, 16 } }, // every other kind: verses and choruses
        { 0, 4, { 4, 8, 12, 16 } },
    };
    for (auto& c : cases)
        EXPECT_EQ (plainStarts (named, clampedKind (c.kind), c.loopBars), c.starts) << c.kind << " " << c.loopBars;

    // 8- and 6-bar choruses at bar 16 with a 4-bar loop.
    EXPECT_EQ (plainStarts (withSections ({ { "verse", 0, 16, 0.5f }, { "chorus", 16, 8, 0.8f } }), LoopKind::drums, 4),
               (std::vector<int>{ 16, 20 }));
    EXPECT_EQ (plainStarts (withSections ({ { "verse", 0, 16, 0.5f }, { "chorus", 16, 6, 0.8f } }), LoopKind::drums, 4),
               (std::vector<int>{ 16 }));
    // None of a pad's sections: through the whole song, whole loops only.
    EXPECT_EQ (plainStarts (withSections ({ { "verse", 0, 5, 0.5f }, { "chorus", 5, 6, 0.8f } }), LoopKind::pad, 4),
               (std::vector<int>{ 0, 4 }));
    EXPECT_TRUE (plainStarts (withSections ({}), LoopKind::pad, 4).empty());
}

TEST (AddInstrument, FlipsAndLayersPlayOverTheirRunOfSections)
{
    const auto song = withSections ({ { "intro", 0, 4, 0.3f },
                                      { "verse", 4, 4, 0.5f },
                                      { "chorus", 8, 8, 0.8f },
                                      { "verse 2", 16, 8, 0.5f },
                                      { "outro", 24, 4, 0.3f } });
    const auto span = spanOver (song, 2, 2, 4);
    EXPECT_EQ (span.loopStarts, (std::vector<int>{ 8, 12, 16, 20 }));
    ASSERT_EQ (span.barSrc.size(), 28u);
    for (int bar = 0; bar < 28; ++bar)
        EXPECT_EQ (span.barSrc[(size_t) bar], bar >= 8 && bar < 24 ? (bar - 8) % 4 : -1) << bar;

    struct Case
    {
        int first, count, loopBars;
        int startBar, endBar;
        std::vector<int> starts;
    } cases[] = {
        { 9, 2, 4, 24, 28, { 24 } },         // beyond the last section: the last one
        { -3, 1, 4, 0, 4, { 0 } },           // before the first: the first
        { 1, 0, 4, 4, 8, { 4 } },            // no count: the one section
        { 3, 5, 4, 16, 28, { 16, 20, 24 } }, // past the end: up to the end
        { 2, 1, 3, 8, 16, { 8, 11, 14 } },   // the last loop may run past the span, and is cut there
    };
    for (auto& c : cases)
    {
        const auto s = spanOver (song, c.first, c.count, c.loopBars);
        EXPECT_EQ (s.startBar, c.startBar) << c.first;
        EXPECT_EQ (s.endBar, c.endBar) << c.first;
        EXPECT_EQ (s.loopStarts, c.starts) << c.first;
    }
    EXPECT_EQ (spanOver (song, 2, 1, 3).barSrc[16], -1);
    EXPECT_EQ (spanOver (song, 2, 1, 3).barSrc[15], 1);
    EXPECT_TRUE (spanOver (withSections ({}), 0, 2, 4).loopStarts.empty());
}

TEST (AddInstrument, LayersShiftToTheChordOfEachHalfBar)
{
    // Merged chords: G (7 above C) for a bar and a half, then C, then nothing.
    const std::vector<chords::Chord> merged{ chordAt (7, 0.0, 6.0), chordAt (0, 6.0, 4.0) };
    const auto halves = chordsPerHalfBar (merged, 8);
    ASSERT_EQ (halves.size(), 8u);
    EXPECT_EQ (halves[2].root, 7);
    EXPECT_EQ (halves[3].root, 0);
    EXPECT_FALSE (halves[5].valid);

    EXPECT_EQ (layerShifts (halves, 0, 0, 4), (std::map<int, int>{ { 0, -5 }, { 1, -5 }, { 2, -5 } }));
    EXPECT_EQ (layerShifts (halves, 0, 1, 4), (std::map<int, int>{ { 2, -5 } }));
    EXPECT_EQ (layerShifts (halves, 2, 0, 1), (std::map<int, int>{ { 0, 5 }, { 1, 5 } })); // 5 above D: +5
    EXPECT_EQ (layerShifts (halves, 1, 0, 1), (std::map<int, int>{ { 0, 6 }, { 1, 6 } })); // 6 up, not 6 down
    EXPECT_TRUE (layerShifts (halves, 0, 0, 40).count (7) == 0);
}

TEST (AddInstrument, NamesAndKinds)
{
    struct Case
    {
        const char* words;
        const char* name;
    } cases[] = {
        { "create a warm piano", "warm piano" },
        { "  Make An  airy pad ", "airy pad" },
        { "an a piano", "a piano" }, // each lead word once, in order
        { "a create piano", "create piano" },
        { "create", "create" },   // no space after it: a word of its own
        { "create  ", "create" }, // trimmed first
        { "", "layer" },
        { "abcdefghijklmnopqrstuvwxyz01", "abcdefghijklmnopqrstuvwxyz01" }, // 28 characters stay
        { "abcdefghijklmnopqrstuvwxyz012", "abcdefghijklmnopqrstuvwxyz.." },
        { "abcdefghijklmnopqrstuvwxy  more words", "abcdefghijklmnopqrstuvwxy.." },
    };
    for (auto& c : cases)
        EXPECT_EQ (layerName (c.words), c.name) << c.words;

    EXPECT_EQ (clampedKind (-4), LoopKind::none);
    EXPECT_EQ (clampedKind (40), LoopKind::fx);
    EXPECT_EQ (loopKindName (clampedKind (9)), "pad");

    // Loop lengths in song bars: a slow loop counts double, a half bar is no loop.
    EXPECT_EQ (songBarsOf (4, 72.0, 140.0), 8);
    EXPECT_EQ (songBarsOf (1, 280.0, 140.0), 0);
    EXPECT_EQ (songBarsOf (2, 140.0, 140.0), 2);
}

TEST (AddInstrument, FoundLoopsOrderBySoundAndTuneWithoutWords)
{
    const std::vector<FoundLoop> found{ { "a", 4, 3, 0.5f }, { "b", 4, -1, 0.5f }, { "c", 4, 1, 0.5f }, { "d", 4, 0, 0.9f } };
    auto plain = found;
    orderFound (plain, false);
    std::vector<juce::String> order;
    for (auto& f : plain)
        order.push_back (f.path);
    EXPECT_EQ (order, (std::vector<juce::String>{ "d", "b", "c", "a" })); // -1 and +1 tie: b keeps its place

    auto words = found;
    orderFound (words, true);
    EXPECT_EQ (words.front().path, "a");
}
