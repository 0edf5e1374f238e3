/*
 * Checks what Library reads out of a path without opening the file: kind, loop role, tempo, key,
 * pack and styles. Most tests walk a table whose rows pair a path with the expected result, so a
 * new naming rule is pinned by adding a row. The remaining ones call the steps behind parse
 * directly, namely splitting into tokens and classifying, and the conversions between kinds and
 * text. The last test runs the same parsing over a real sample library.
 */
#include "support/TestLibrary.h"

#include "song/library/Library.h"

#include <gtest/gtest.h>

using namespace sv::song;

namespace
{
// Nothing has to exist here, since parse looks at the path and not at the disk.
const juce::File root ("/music/Library");

LibraryEntry parseUnder (const juce::File& libraryRoot, const juce::String& relative)
{
    return Library::parse (libraryRoot.getChildFile (relative), libraryRoot);
}

// One path with everything parse should find in it. A loop always has a role here and any other
// kind has LoopKind::none. A tempo can be enough to make a loop, as in "Lead 100", but "one shot
// 120" keeps its tempo and stays unclassified.
struct NameCase
{
    const char* relative;
    SampleKind kind;
    LoopKind loopKind;
    // 0 means no tempo was found. Bare numbers count from 60 to 200: "pad 60 loop" gives 60, while
    // 59 and 201 give 0. When folder and name both hold a number, the earlier one in the path
    // wins, so "90/loop_100.wav" is 90.
    double bpm;
    // Semitones above C, from 0 to 11, or -1 for none: "c#m" is 1 and "bb" is 10. A lone letter
    // needs support from its surroundings: "loop_90_a" gives 9, but the "a" in "loop_a_hit" is no
    // key.
    int key;
    bool minor;
};

// Kind, loop role, tempo and key from real-world-shaped names.
const NameCase nameCases[] = {
    { "sounds/packs/Lofi Dreams/Loops/keys_90_Am.wav", SampleKind::loop, LoopKind::keys, 90, 9, true },
    { "Loop 128 BPM.wav", SampleKind::loop, LoopKind::other, 128, -1, false },
    { "synth 1200bpm.wav", SampleKind::loop, LoopKind::synth, 200, -1, false },
    { "Drums/kick_300.wav", SampleKind::kick, LoopKind::none, 0, -1, false },
    { "90/loop_100.wav", SampleKind::loop, LoopKind::other, 90, -1, false },
    { "x/pad 100 bpm.wav", SampleKind::loop, LoopKind::pad, 100, -1, false },
    { "x/pad_85_bpm.wav", SampleKind::loop, LoopKind::pad, 85, -1, false },
    { "x/pad 59 loop.wav", SampleKind::loop, LoopKind::pad, 0, -1, false },
    { "x/pad 201 loop.wav", SampleKind::loop, LoopKind::pad, 0, -1, false },
    { "x/pad 60 loop.wav", SampleKind::loop, LoopKind::pad, 60, -1, false },
    { "x/keys_c#m_loop.wav", SampleKind::loop, LoopKind::keys, 0, 1, true },
    { "x/keys_bb_loop.wav", SampleKind::loop, LoopKind::keys, 0, 10, false },
    { "x/keys_dbmaj_loop.wav", SampleKind::loop, LoopKind::keys, 0, 1, false },
    { "x/keys_gflat_loop.wav", SampleKind::loop, LoopKind::keys, 0, 6, false },
    { "x/keys_fsharp_loop.wav", SampleKind::loop, LoopKind::keys, 0, 6, false },
    { "x/keys_as_loop.wav", SampleKind::loop, LoopKind::keys, 0, 10, false },
    { "x/keys_120_e_minor.wav", SampleKind::loop, LoopKind::keys, 120, 4, true },
    { "x/loop_a_hit.wav", SampleKind::loop, LoopKind::other, 0, -1, false },
    { "x/cmaj_minor.wav", SampleKind::unclassified, LoopKind::none, 0, 0, true },
    { "x/loop_f_min.wav", SampleKind::loop, LoopKind::other, 0, 5, true },
    { "x/loop_e_bass.wav", SampleKind::loop, LoopKind::bass, 0, -1, false },
    { "x/loop_90_a.wav", SampleKind::loop, LoopKind::other, 90, 9, false },
    { "x/gbm loop.wav", SampleKind::loop, LoopKind::other, 0, 6, true },
    { "Kick_Hard_01.wav", SampleKind::kick, LoopKind::none, 0, -1, false },
    { "808_Boom.wav", SampleKind::impact, LoopKind::none, 0, -1, false },
    { "OH_hat_1.wav", SampleKind::openHat, LoopKind::none, 0, -1, false },
    { "Reverse Cymbal.wav", SampleKind::reverseSwell, LoopKind::none, 0, -1, false },
    { "Sub Drop 2.wav", SampleKind::subDrop, LoopKind::none, 0, -1, false },
    { "Texture Drop.wav", SampleKind::unclassified, LoopKind::none, 0, -1, false },
    { "x/Guitar Chops 92bpm.wav", SampleKind::loop, LoopKind::vocal, 92, -1, false },
    { "x/melody_loop.wav", SampleKind::loop, LoopKind::synth, 0, -1, false },
    { "x/one shot 120.wav", SampleKind::unclassified, LoopKind::none, 120, -1, false },
    { "x/kicks2.wav", SampleKind::kick, LoopKind::none, 0, -1, false },
    { "x/bdx.wav", SampleKind::unclassified, LoopKind::none, 0, -1, false },
    { "x/BD 03.wav", SampleKind::kick, LoopKind::none, 0, -1, false },
    { "x/Downlifter Riser.wav", SampleKind::downlifter, LoopKind::none, 0, -1, false },
    { "x/Big Whoosh.wav", SampleKind::riser, LoopKind::none, 0, -1, false },
    { "x/808 Long.wav", SampleKind::bass808, LoopKind::none, 0, -1, false },
    { "x/Clap Snare.wav", SampleKind::clap, LoopKind::none, 0, -1, false },
    { "x/Open Hat 2.wav", SampleKind::openHat, LoopKind::none, 0, -1, false },
    { "x/hihat_opened01.wav", SampleKind::openHat, LoopKind::none, 0, -1, false },
    { "x/Closed HH.wav", SampleKind::hat, LoopKind::none, 0, -1, false },
    { "x/Shaker 4.wav", SampleKind::perc, LoopKind::none, 0, -1, false },
    { "x/Crash Hit.wav", SampleKind::crash, LoopKind::none, 0, -1, false },
    { "x/Tops Loop 120.wav", SampleKind::loop, LoopKind::percussion, 120, -1, false },
    { "x/Top Loop 120.wav", SampleKind::loop, LoopKind::percussion, 120, -1, false },
    { "x/Drum Break 95.wav", SampleKind::loop, LoopKind::drums, 95, -1, false },
    { "x/Reese 140 F.wav", SampleKind::loop, LoopKind::bass, 140, 5, false },
    { "x/Sax Riff 100.wav", SampleKind::loop, LoopKind::woodwind, 100, -1, false },
    { "x/Kalimba 100.wav", SampleKind::loop, LoopKind::bells, 100, -1, false },
    { "x/Electric 100.wav", SampleKind::loop, LoopKind::guitar, 100, -1, false },
    { "x/Chords 100.wav", SampleKind::loop, LoopKind::keys, 100, -1, false },
    { "x/Cello 100.wav", SampleKind::loop, LoopKind::strings, 100, -1, false },
    { "x/Noise 100.wav", SampleKind::loop, LoopKind::fx, 100, -1, false },
    { "x/Lead 100.wav", SampleKind::loop, LoopKind::lead, 100, -1, false },
    { "x/Arp 100.wav", SampleKind::loop, LoopKind::pluck, 100, -1, false },
    { "x/Horns 100.wav", SampleKind::loop, LoopKind::brass, 100, -1, false },
    // Folders speak when the name doesn't.
    { "Kicks/0001.wav", SampleKind::kick, LoopKind::none, 0, -1, false },
    { "Pads/thing loop 90.wav", SampleKind::loop, LoopKind::pad, 90, -1, false },
    { "One Shots/120.wav", SampleKind::unclassified, LoopKind::none, 120, -1, false },
    { "One Shots/thing.wav", SampleKind::melodicShot, LoopKind::none, 0, -1, false },
    { "Shots/thing.wav", SampleKind::melodicShot, LoopKind::none, 0, -1, false },
    { "x/Stab 3.wav", SampleKind::melodicShot, LoopKind::none, 0, -1, false },
    { "Vocals/Guitar Loop 90.wav", SampleKind::loop, LoopKind::guitar, 90, -1, false },
};

// The root is part of each row because its own folder names matter: the same relative path gives
// "Alpha - Beta" under WAVS/Samples but only "Alpha" under Library. A file lying directly in the
// root takes the root's name as its pack.
struct PackCase
{
    const char* root;
    const char* relative;
    const char* pack;
};

const PackCase packCases[] = {
    { "/m/WAVS/Samples", "packs/Alpha/Beta/Drums/k.wav", "Alpha - Beta" },
    { "/m/WAVS/Samples", "packs/Alpha/k.wav", "Alpha" },
    { "/m/Library", "packs/Alpha/Beta/Drums/k.wav", "Alpha" },
    { "/m/wavs/samples", "x/PACKS/Alpha/Beta/k.wav", "Alpha - Beta" },
    { "/m/Library", "sounds/Tape Keys/k.wav", "Tape Keys" },
    { "/m/Library", "sounds/k.wav", "sounds" },
    { "/m/My Samples", "k.wav", "My Samples" },
    { "/m/Library", "Drum Kit/Kicks/k.wav", "Drum Kit" },
};

struct StyleCase
{
    const char* relative;
    // A bit mask with one bit per style, so a path can belong to several. The row with six style
    // words sets all six bits: 1 + 2 + 4 + 8 + 16 + 32 = 63.
    int styles;
};

const StyleCase styleCases[] = {
    { "Lo-Fi Keys/k.wav", 1 },
    { "90's Soul/k.wav", 2 },
    { "Trap Drums/k.wav", 4 },
    { "Deep House/k.wav", 8 },
    { "Brushes Jazz/k.wav", 16 },
    { "EDM/k.wav", 32 },
    { "Dark Lofi Techno Jazz Pop Rap/k.wav", 63 },
    { "Lofty Hippo/k.wav", 0 }, // "lo" and "hip" match whole tokens only
    { "Vinyls/k.wav", 1 },
};
} // namespace

TEST (LibraryNaming, KindTempoKeyFromNamesAndFolders)
{
    for (auto& c : nameCases)
    {
        SCOPED_TRACE (c.relative);
        auto e = parseUnder (root, c.relative);
        EXPECT_EQ (e.kind, c.kind);
        EXPECT_EQ (e.loopKind, c.loopKind);
        EXPECT_EQ (e.bpm, c.bpm);
        EXPECT_EQ (e.key, c.key);
        EXPECT_EQ (e.minor, c.minor);
        EXPECT_EQ (e.path, root.getChildFile (c.relative).getFullPathName());
    }
}

TEST (LibraryNaming, PackFromFolderLayouts)
{
    for (auto& c : packCases)
    {
        SCOPED_TRACE (c.relative);
        // Built for each row instead of using the shared root, because the pack depends on both
        // paths.
        juce::File r (c.root);
        EXPECT_EQ (Library::parse (r.getChildFile (c.relative), r).pack, juce::String (c.pack));
    }
}

TEST (LibraryNaming, StylesFromPathWords)
{
    for (auto& c : styleCases)
    {
        SCOPED_TRACE (c.relative);
        EXPECT_EQ (parseUnder (root, c.relative).styles, c.styles);
    }
}

TEST (LibraryNaming, TokensSplitAtSeparatorsAndDropBlanks)
{
    // Folders and extension become tokens too, all in lower case. "(Vol.2)" splits into "vol" and
    // "2", and neighbouring separators such as ")/" leave no empty token between them.
    EXPECT_EQ (Library::tokens ("My-Pack (Vol.2)/Kick [A]&B+c,D_e.WAV"),
               (Library::Tokens{ "my", "pack", "vol", "2", "kick", "a", "b", "c", "d", "e", "wav" }));
    EXPECT_EQ (Library::tokens ("__ \t _x"), (Library::Tokens{ "x" }));
    EXPECT_TRUE (Library::tokens ("").empty());
}

TEST (LibraryNaming, ClassifyKeepsTempoAndKeyAndUsesFullPaths)
{
    LibraryEntry e;
    e.bpm = 0;
    e.key = 3;
    // The name gives no hint, so the kind and the style bit come from the folder "Trap Kicks" in
    // the full path. The key set beforehand must come through unchanged, because classify decides
    // only on kind, role and styles.
    Library::classify (e, "something", "/Users/me/Samples/Trap Kicks/something.wav");
    EXPECT_EQ (e.kind, SampleKind::kick);
    EXPECT_EQ (e.styles, 4);
    EXPECT_EQ (e.key, 3);

    LibraryEntry none;
    Library::classifyKind (none, {});
    EXPECT_EQ (none.kind, SampleKind::unclassified);
    // With no words to go by, the tempo alone now tips the same entry from unclassified to a loop
    // of no special role.
    none.bpm = 100;
    Library::classifyKind (none, {});
    EXPECT_EQ (none.kind, SampleKind::loop);
    EXPECT_EQ (none.loopKind, LoopKind::other);
}

TEST (LibraryNaming, KindNames)
{
    EXPECT_EQ (loopKindName (LoopKind::none), "");
    EXPECT_EQ (loopKindName (LoopKind::drums), "drum loop");
    EXPECT_EQ (loopKindName (LoopKind::other), "loop");
    EXPECT_EQ (loopKindName (LoopKind::fx), "fx");

    SampleKind k;
    EXPECT_TRUE (sampleKindFromText ("openhat", k));
    EXPECT_EQ (k, SampleKind::openHat);
    // Text may also be the number of the kind. 16 and -1 fall outside the range and are refused,
    // and "kicker" is refused because a name has to match as a whole.
    EXPECT_TRUE (sampleKindFromText ("9", k));
    EXPECT_EQ (k, SampleKind::riser);
    EXPECT_FALSE (sampleKindFromText ("16", k));
    EXPECT_FALSE (sampleKindFromText ("-1", k));
    EXPECT_FALSE (sampleKindFromText ("kicker", k));
    LoopKind l;
    EXPECT_TRUE (loopKindFromText ("Percussion", l));
    EXPECT_EQ (l, LoopKind::percussion);
    EXPECT_FALSE (loopKindFromText ("17", l));
}

// Real names written by people who never heard of these rules: drums must still sort.
TEST (LibraryNaming, RealLibraryDrumsClassify)
{
    const auto libraryRoot = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (libraryRoot, "lmms/drums");
    int drums = 0, wrong = 0;
    for (const auto& item : juce::RangedDirectoryIterator (libraryRoot, true, "*.wav"))
    {
        // The expected kind comes from the start of the file name alone. Files with other
        // beginnings are skipped before they are counted, so they can't fail the test however they
        // are classified.
        auto name = item.getFile().getFileNameWithoutExtension().toLowerCase();
        auto e = Library::parse (item.getFile(), libraryRoot);
        SampleKind want;
        if (name.startsWith ("kick") || name.startsWith ("bassdrum"))
            want = SampleKind::kick;
        else if (name.startsWith ("snare"))
            want = SampleKind::snare;
        else if (name.startsWith ("hihat_closed"))
            want = SampleKind::hat;
        else if (name.startsWith ("hihat_open"))
            want = SampleKind::openHat;
        else
            continue;
        ++drums;
        if (e.kind != want)
        {
            ++wrong;
            ADD_FAILURE() << item.getFile().getFullPathName() << " is " << sampleKindName (e.kind);
        }
    }
    // Without a minimum the test would pass on a folder in which no name matched any of the
    // prefixes.
    EXPECT_GT (drums, 10);
    EXPECT_EQ (wrong, 0);
}
