/*
 * Tests the words and flags that describe one track of a song: its instrument family, whether it
 * can be swapped, its key, how a library loop was fitted to the song, and where it is silent.
 * These are computed from a Part together with the Song, and from the Library entry whose path
 * equals the part's samplePath. Analysed features are optional and supply a key when no label
 * does. The small builders set only the fields the texts depend on.
 */
#include "song/library/TrackDescription.h"
#include "song/library/SampleFeatures.h"

#include <gtest/gtest.h>

using namespace sv::song;

namespace
{
Part part (const std::string& name, PartKind kind, const juce::String& source = {})
{
    Part p;
    p.name = name;
    p.kind = kind;
    p.source = source;
    return p;
}

// Keys are semitones above C, so 0 is C, 7 is G and 9 is A.
Song song (double bpm, int key, bool minor)
{
    Song s;
    s.bpm = bpm;
    s.key = key;
    s.minor = minor;
    return s;
}

// A key of -1 means that none is known. The path is what ties an entry to a part, so it must match
// samplePath exactly.
LibraryEntry loop (const juce::String& path, double bpm, int key, bool minor, LoopKind kind = LoopKind::keys)
{
    LibraryEntry e;
    e.path = path;
    e.kind = SampleKind::loop;
    e.loopKind = kind;
    e.bpm = bpm;
    e.key = key;
    e.minor = minor;
    return e;
}
} // namespace

TEST (TrackDescription, FamilyFollowsKindNameAndSource)
{
    // With an empty library the family can come only from the part itself.
    const Library none;
    struct Case
    {
        Part p;
        int family;
    } cases[] = {
        { part ("keys", PartKind::lead, "splice: Keys Pack"), 1 },
        { part ("Keys", PartKind::lead), 2 }, // names compare case-sensitively
        { part ("deep bass line", PartKind::lead), 3 },
        { part ("hats", PartKind::lead, "folder: drum stuff"), 4 },
        { part ("percussion", PartKind::lead), 4 },
        { part ("transitions", PartKind::transitions), 4 },
        { part ("808", PartKind::bass), 3 },
        { part ("chords", PartKind::chords), 1 },
        { part ("lead", PartKind::lead), 2 },
    };
    // An exact name can outrank the kind: "keys" gives family 1 although its kind is lead, while
    // "Keys" falls back to the lead's 2. Words inside a name count too, as in "deep bass line"; a
    // name like "808" says nothing, so there its bass kind decides.
    for (auto& c : cases)
        EXPECT_EQ (sv::song::describeTrack (c.p, {}, Song(), none).family, c.family) << c.p.name;
    // Here the library is empty, so the flag has to come from the source text "splice: Keys Pack".
    EXPECT_TRUE (sv::song::describeTrack (cases[0].p, {}, Song(), none).fromLibrary);
}

TEST (TrackDescription, FlagsAndStemComeFromThePart)
{
    const Library none;
    auto loopPart = part ("loop", PartKind::libraryLoop);
    // A single candidate makes the loop swappable but isn't an alternative; it takes the second
    // one, added below, to set hasAlternatives.
    loopPart.candidates = { "a" };
    auto info = sv::song::describeTrack (loopPart, juce::File ("/tmp/03 loop.wav"), Song(), none);
    EXPECT_TRUE (info.swappable);
    EXPECT_FALSE (info.hasAlternatives);
    EXPECT_TRUE (info.isLoop);
    EXPECT_EQ (info.file, "/tmp/03 loop.wav");
    loopPart.candidates.add ("b");
    EXPECT_TRUE (sv::song::describeTrack (loopPart, {}, Song(), none).hasAlternatives);
    // For drums it is the source text that decides: a built-in kit can't be swapped, one made of
    // WAV files can.
    EXPECT_FALSE (sv::song::describeTrack (part ("drums", PartKind::drums, "built in"), {}, Song(), none).swappable);
    EXPECT_TRUE (sv::song::describeTrack (part ("drums", PartKind::drums, "wavs: kit"), {}, Song(), none).swappable);
    EXPECT_TRUE (sv::song::describeTrack (part ("vox chop", PartKind::lead), {}, Song(), none).vocal);
    // Drums offer alternatives even with an empty candidate list, unlike the loop above.
    EXPECT_TRUE (sv::song::describeTrack (part ("drums", PartKind::drums), {}, Song(), none).hasAlternatives);
}

TEST (TrackDescription, KeyTextOfALibraryLoop)
{
    Library library;
    library.entries = { loop ("/l/a.wav", 90, 9, true), loop ("/l/nokey.wav", 90, -1, false),
                        loop ("/l/drum.wav", 90, 2, false, LoopKind::drums), loop ("/l/fx.wav", 90, 2, false, LoopKind::fx) };
    auto p = part ("keys", PartKind::libraryLoop);
    p.samplePath = "/l/a.wav";
    // The song is in C minor and the first loop in A minor: from 9 up to 12, the next C, is 3
    // semitones.
    const auto s = song (120, 0, true);
    p.autoTune = 3;
    EXPECT_EQ (sv::song::describeTrack (p, {}, s, library).keyText, "A minor to C minor, up 3 st");
    // The text follows autoTune, not the labels. At 0 it says the loop is already in the song's
    // key although the entry is labelled A minor, and a negative value is worded as "down" with
    // its sign removed.
    p.autoTune = 0;
    EXPECT_EQ (sv::song::describeTrack (p, {}, s, library).keyText, "in C minor already");
    p.autoTune = -2;
    EXPECT_EQ (sv::song::describeTrack (p, {}, s, library).keyText, "A minor to C minor, down 2 st");
    p.samplePath = "/l/nokey.wav";
    EXPECT_TRUE (sv::song::describeTrack (p, {}, s, library).keyText.startsWith ("its own key"));
    // Drum and fx loops get no key text even when the entry has a key, and neither does a path the
    // library doesn't hold.
    for (auto path : { "/l/drum.wav", "/l/fx.wav", "/l/unknown.wav" })
    {
        p.samplePath = path;
        EXPECT_EQ (sv::song::describeTrack (p, {}, s, library).keyText, "") << path;
    }
}

TEST (TrackDescription, RemixTextSaysHowTheSampleWasFitted)
{
    Library library;
    // The tempo comes from the entry's bpm, not from the file name: the loop called 60.wav is
    // entered at 340.
    library.entries = { loop ("/l/90.wav", 90, 9, true), loop ("/l/120.5.wav", 120.5, 9, true), loop ("/l/60.wav", 340, -1, false) };
    auto p = part ("keys", PartKind::libraryLoop);

    p.samplePath = "/l/90.wav";
    // 90 bpm is far from 174 but close to half of it, 87, so the loop counts as half-time. The
    // other way round, 340 is close to twice 174.5, which is 349, and counts as double-time.
    EXPECT_EQ (sv::song::remixText (p, 0, song (174, 0, false), library, nullptr),
               "stretched 90 > 174 bpm, pitch kept (half-time loop), already in C major, arranged into this song's sections");
    p.samplePath = "/l/60.wav";
    EXPECT_TRUE (sv::song::remixText (p, 0, song (174.5, 0, false), library, nullptr)
                     .startsWith ("stretched 340 > 174.5 bpm, pitch kept (double-time loop)"));
    p.samplePath = "/l/120.5.wav";
    // 120 / 120.5 = 0.9959, a change of -0.4 %. That is small enough to play the recording
    // slightly slower instead of stretching it.
    EXPECT_EQ (sv::song::remixText (p, 0, song (120, 0, false), library, nullptr),
               "plays as recorded, fitted to 120 bpm (-0.4%), already in C major, arranged into this song's sections");
    // This path has no library entry and so no tempo to compare, and the text leaves out the
    // fitting altogether.
    p.samplePath = "/elsewhere.wav";
    EXPECT_EQ (sv::song::remixText (p, 0, song (120, 0, false), library, nullptr),
               "plays as recorded, already in C major, arranged into this song's sections");
    // A percentage passed as the second argument is shown as given, even without an entry. With 0,
    // as in the calls above, the change is worked out from the entry's bpm.
    EXPECT_EQ (sv::song::remixText (p, 3.0, song (120, 0, false), library, nullptr),
               "plays as recorded, fitted to 120 bpm (+3.0%), already in C major, arranged into this song's sections");

    // The key note: a label that decided, or what was heard.
    sv::song::SampleFeatures features;
    sv::song::Heard heard;
    heard.key = 4;
    heard.minor = false;
    heard.clear = true; // a label decides only where the loop's own reading is clear
    heard.reading.best = 0.6f;
    // Both paths get the same heard key, E major. For the first the entry's label, A minor, wins;
    // the second has no entry, so what was heard is named instead.
    features.put ("/l/90.wav", heard);
    features.put ("/elsewhere.wav", heard);
    p.autoTune = -2;
    p.samplePath = "/l/90.wav";
    EXPECT_EQ (sv::song::remixText (p, 0, song (90, 7, false), library, &features),
               "plays as recorded, tuned -2 st into G major (labelled A minor), arranged into this song's sections");
    p.samplePath = "/elsewhere.wav";
    EXPECT_EQ (sv::song::remixText (p, 0, song (90, 7, false), library, &features),
               "plays as recorded, tuned -2 st into G major (heard in E major), arranged into this song's sections");
}

TEST (TrackDescription, MovedClipsCarryTheirSilenceAndArrangementIsListed)
{
    auto p = part ("keys", PartKind::libraryLoop);
    p.silent.add (0, 2048);
    Part::MovedClip clip;
    clip.start = 1024;
    clip.end = 3072;
    clip.from = 4096;
    // The clip plays the material from 4096 on at 1024, so its silences shift by -3072: 4608..4864
    // becomes 1536..1792, and 5896..9000 becomes 2824..5928, cut at the clip's end, 3072.
    clip.silent = { { 4096.0 + 512, 4096.0 + 768 }, { 4096.0 + 1800, 9000.0 } }; // the second runs past the clip
    p.moved = { clip };
    auto silent = sv::song::heardSilence (p);
    Spans expected;
    // The part's own silence 0..2048 shrinks to 0..1024, because from there on the moved clip
    // sounds in its place.
    expected.add (0, 1024);
    expected.add (1536, 1792);
    expected.add (2824, 3072);
    EXPECT_EQ (silent, expected);

    // Moved clips alone add nothing to this text. Once chop and gap are filled it names the kind
    // of change, not the values 2 and 7.
    EXPECT_EQ (sv::song::arrangementText (p), "");
    p.chop = { 2 };
    p.gap = { 7 };
    EXPECT_EQ (sv::song::arrangementText (p), ". produced: chopped variations, drop-outs before the chorus");
}
