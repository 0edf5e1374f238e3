// The transitions track: which effect samples are chosen, where each lands, and that the same
// seed always places the same hits.

#include "support/AudioFixtures.h"

#include "song/compose/Transitions.h"
#include "song/render/PartRenderer.h"

#include <gtest/gtest.h>

#include <set>

using namespace sv::song;
using namespace sv::song;

namespace
{
// The paths are made up and only compared as text, so the choice has to work from the entry's
// pack, kind and path without opening a file.
void addFx (Library& library, SampleKind kind, const juce::String& name, const juce::String& pack = "Other")
{
    LibraryEntry e;
    e.path = "/fx/" + pack + "/" + name + ".wav";
    e.pack = pack;
    e.kind = kind;
    library.entries.push_back (e);
}

// Must build the path exactly as addFx does, or the expected hits would match nothing.
juce::String fx (const juce::String& name, const juce::String& pack = "Other")
{
    return "/fx/" + pack + "/" + name + ".wav";
}

// Two of each list (one crash, one sub drop). The song pack's entry always ranks first, so each
// list's order is known: index 0 is the "Song" pack's sample.
Library fullLibrary (bool risers = true, bool swells = true)
{
    // The risers and impacts are added with the other pack first, so a result in the order of
    // insertion would not pass for one ranked by pack.
    Library lib;
    if (risers)
    {
        addFx (lib, SampleKind::riser, "riser b");
        addFx (lib, SampleKind::riser, "riser a", "Song");
    }
    if (swells)
    {
        addFx (lib, SampleKind::reverseSwell, "swell a", "Song");
        addFx (lib, SampleKind::reverseSwell, "swell b");
    }
    addFx (lib, SampleKind::impact, "impact b");
    addFx (lib, SampleKind::impact, "impact a", "Song");
    addFx (lib, SampleKind::crash, "crash a", "Song");
    addFx (lib, SampleKind::downlifter, "down a", "Song");
    addFx (lib, SampleKind::downlifter, "down b");
    addFx (lib, SampleKind::subDrop, "sub a", "Song");
    addFx (lib, SampleKind::kick, "kick", "Song"); // never a transition
    return lib;
}

// Lays the sections end to end, counted in bars. Hits are placed in beats, four to the bar, so a
// section after 12 bars starts at beat 48.
Song songOf (std::vector<std::pair<std::string, int>> sections)
{
    Song song;
    song.bpm = 120;
    int bar = 0;
    for (auto& [name, bars] : sections)
    {
        song.sections.push_back ({ name, bar, bars, 0.5f });
        bar += bars;
    }
    return song;
}

const juce::StringArray songPack{ "Song" };

FxHit hit (const juce::String& name, const juce::String& pack, double beat, bool lands, float db)
{
    return { fx (name, pack), beat, lands, db };
}

// Makes failures readable, and also serves as a key for telling whole placements apart, so it has
// to include each field of a hit.
std::string describe (const std::vector<FxHit>& hits)
{
    std::string text;
    for (auto& h : hits)
        text += (h.path.fromLastOccurrenceOf ("/", false, false) + " @" + juce::String (h.at) + (h.leadIn ? " lands " : " ") +
                 juce::String (h.gainDb) + "\n")
                    .toStdString();
    return text;
}
} // namespace

TEST (Transitions, EverySectionOfATypicalSongGetsItsHits)
{
    // The sections start at beats 0, 16, 48, 80, 112, 144, 176 and 208. The three choruses cover
    // the different roles: the first, a middle one and the last.
    const auto song = songOf ({ { "intro", 4 },
                                { "verse 1", 8 },
                                { "chorus 1", 8 },
                                { "verse 2", 8 },
                                { "chorus 2", 8 },
                                { "bridge", 8 },
                                { "chorus 3", 8 },
                                { "outro", 4 } });
    const auto part = makeTransitions (fullLibrary(), song, 7, songPack, {});

    // Seed 7 is odd, so the first chorus takes index 1 of the risers and impacts, and each further
    // chorus moves on by one: impact b, a, b. Downlifters go by section index instead: sections 3,
    // 5 and 7 all leave 1 when divided by 2, hence down b each time. The comparison is exact, so
    // the order of hits sharing a beat counts too.
    const std::vector<FxHit> expected{
        hit ("swell a", "Song", 16, true, -34),                                                // verse 1, not the first section
        hit ("riser b", "Other", 48, true, -29),    hit ("impact b", "Other", 48, false, -27), // chorus 1
        hit ("crash a", "Song", 48, false, -32),    hit ("sub a", "Song", 48, false, -28),
        hit ("down b", "Other", 80, false, -33),                                               // verse 2: index 3 of 2
        hit ("swell a", "Song", 112, true, -30),    hit ("impact a", "Song", 112, false, -27), // chorus 2: a swell
        hit ("crash a", "Song", 112, false, -32),   hit ("down b", "Other", 144, false, -33),  // bridge
        hit ("riser b", "Other", 176, true, -29),   hit ("swell a", "Song", 176, true, -33),   // chorus 3, the last
        hit ("impact b", "Other", 176, false, -27), hit ("crash a", "Song", 176, false, -32),
        hit ("sub a", "Song", 176, false, -28),     hit ("down b", "Other", 208, false, -33), // outro
    };
    EXPECT_EQ (part.fxHits, expected) << describe (part.fxHits);
    EXPECT_EQ (part.name, "transitions");
    EXPECT_EQ (part.kind, PartKind::transitions);
    EXPECT_EQ (part.candidate, 0);
    EXPECT_TRUE (part.notes.empty());
    // The number is that of the placed hits, not of the samples in the library, which has fewer.
    EXPECT_EQ (part.source, "library: 16 transition fx");
    EXPECT_EQ (part.remix, "placed by Brakkensol: risers landing on each chorus, reverse swells, impacts / crashes on the "
                           "downbeat, sub drops, downlifters where the energy drops. swap for a different set");
}

TEST (Transitions, BuildUpsFollowTheListsFound)
{
    struct Case
    {
        const char* what;
        bool risers, swells;
        std::vector<std::pair<std::string, int>> sections;
        std::vector<FxHit> leadIns; // the landing hits only
    };
    // With both lists present, choruses alternate between riser and swell; with one list, that
    // list serves each chorus. Seed 3 starts at index 1 and steps by one, so the risers run b, a,
    // b. The extra swell at -33 belongs to the last chorus and needs a riser there to go with.
    const Case cases[] = {
        { "swells only: a swell on every chorus, no extra one on the last",
          false,
          true,
          { { "chorus", 4 }, { "verse 2", 4 }, { "chorus 2", 4 } },
          { hit ("swell b", "Other", 0, true, -30), hit ("swell a", "Song", 32, true, -30) } },
        { "risers only: a riser on every chorus",
          true,
          false,
          { { "chorus", 4 }, { "chorus 2", 4 }, { "chorus 3", 4 } },
          { hit ("riser b", "Other", 0, true, -29), hit ("riser a", "Song", 16, true, -29), hit ("riser b", "Other", 32, true, -29) } },
        { "one chorus is first and last: a riser and the extra swell",
          true,
          true,
          { { "intro", 4 }, { "chorus", 4 }, { "outro", 4 } },
          { hit ("riser b", "Other", 16, true, -29), hit ("swell a", "Song", 16, true, -33) } },
        { "neither: nothing lands", false, false, { { "verse", 4 }, { "verse", 4 }, { "chorus", 4 } }, {} },
    };
    for (auto& c : cases)
    {
        const auto part = makeTransitions (fullLibrary (c.risers, c.swells), songOf (c.sections), 3, songPack, {});
        // Keeps only the hits that land on a downbeat, so the impacts, crashes and sub drops on
        // the same choruses do not have to be listed in each case.
        std::vector<FxHit> leadIns;
        for (auto& h : part.fxHits)
            if (h.leadIn)
                leadIns.push_back (h);
        EXPECT_EQ (leadIns, c.leadIns) << c.what << "\n" << describe (part.fxHits);
    }

    // One chorus gets its sub drop once; without swells a later plain verse gets the crash.
    const auto one =
        makeTransitions (fullLibrary (true, false), songOf ({ { "verse", 4 }, { "verse", 4 }, { "chorus", 4 } }), 3, songPack, {});
    // The only chorus is both first and last, and each of those roles brings a sub drop, so this
    // guards against placing it twice.
    EXPECT_EQ (std::count (one.fxHits.begin(), one.fxHits.end(), hit ("sub a", "Song", 32, false, -28)), 1);
    // The second verse starts at beat 16. The crash stands in for the missing swell at the same
    // -34 dB, and being the front hit it shows that nothing sits at beat 0.
    EXPECT_EQ (one.fxHits.front(), hit ("crash a", "Song", 16, false, -34)) << "the opening verse gets nothing";
    EXPECT_FALSE (one.remix.contains ("reverse swells"));
}

TEST (Transitions, SectionNamesDecideTheKind)
{
    // Names are matched exactly and with case: "pre-chorus 1", "drop", "Chorus" and "chorus-ish"
    // get no hits, although a loose search would take three of them for choruses. A plain "verse"
    // gets a swell once it is not the first section, while a verse numbered 2 or higher gets a
    // downlifter.
    const auto song = songOf ({ { "verse", 4 },
                                { "pre-chorus 1", 4 },
                                { "verse", 4 },
                                { "verse 2", 4 },
                                { "verse 3", 4 },
                                { "drop", 4 },
                                { "Chorus", 4 },
                                { "chorus-ish", 4 } });
    const auto part = makeTransitions (fullLibrary(), song, 11, songPack, {});
    const std::vector<FxHit> expected{
        hit ("swell a", "Song", 32, true, -34),  // a later plain verse
        hit ("down b", "Other", 48, false, -33), // verse 2, section 3
        hit ("down a", "Song", 64, false, -33),  // verse 3, section 4
    };
    EXPECT_EQ (part.fxHits, expected) << describe (part.fxHits);
}

TEST (Transitions, NothingToPlaceGivesAnEmptyTrack)
{
    // A library with entries of the wrong kinds must behave like an empty one.
    Library drumsOnly;
    addFx (drumsOnly, SampleKind::kick, "kick");
    addFx (drumsOnly, SampleKind::loop, "beat");
    const auto song = songOf ({ { "verse", 4 }, { "chorus", 4 }, { "bridge", 4 } });
    Library empty;
    for (const Library* library : { &drumsOnly, &empty })
    {
        const auto part = makeTransitions (*library, song, 1, {}, {});
        EXPECT_TRUE (part.fxHits.empty());
        // The source stays empty rather than reporting zero effects, while the remix text keeps
        // its frame around an empty list.
        EXPECT_EQ (part.source, "");
        EXPECT_EQ (part.remix, "placed by Brakkensol: . swap for a different set");
    }

    const auto noSections = makeTransitions (fullLibrary(), Song(), 1, songPack, {});
    EXPECT_TRUE (noSections.fxHits.empty());
    EXPECT_EQ (noSections.source, "");
    EXPECT_TRUE (noSections.remix.contains ("risers landing on each chorus")) << "texts follow the lists found";

    // A section before the song start is never marked.
    auto early = songOf ({ { "chorus", 4 } });
    early.sections[0].startBar = -1;
    EXPECT_TRUE (makeTransitions (fullLibrary(), early, 1, songPack, {}).fxHits.empty());
}

TEST (Transitions, SameSeedSameHitsOtherSeedsOtherDraws)
{
    // Each sample has its own pack, and no song packs or genre words are passed below, so none is
    // preferred and the seed alone decides.
    Library lib;
    for (int i = 0; i < 6; ++i)
    {
        addFx (lib, SampleKind::riser, "riser " + juce::String (i), "P" + juce::String (i));
        addFx (lib, SampleKind::impact, "impact " + juce::String (i), "P" + juce::String (i));
    }
    const auto song = songOf ({ { "intro", 4 }, { "chorus", 4 }, { "verse 2", 4 }, { "chorus 2", 4 } });

    const auto first = makeTransitions (lib, song, 42, {}, {});
    // Compares the whole part, so names and texts have to repeat as well as the hits.
    EXPECT_EQ (makeTransitions (lib, song, 42, {}, {}), first);

    // The seeds are 1000 apart, and divided by 6 they leave only 0, 4 and 2. An offset into a
    // fixed list of six would therefore give at most three placements; asking for four makes the
    // seed change the order of the list too.
    std::set<std::string> placements;
    for (juce::uint32 seed : { 42u, 1042u, 2042u, 3042u, 4042u, 5042u })
        placements.insert (describe (makeTransitions (lib, song, seed, {}, {}).fxHits));
    EXPECT_GE (placements.size(), 4u);
}

TEST (Transitions, SongPacksAndGenreWordsAreChosenFirst)
{
    // Two of the five should win: one through its pack, one through a genre word. The words ignore
    // case, as "lofi" has to find "LoFi hit".
    Library lib;
    addFx (lib, SampleKind::impact, "plain hit");
    addFx (lib, SampleKind::impact, "LoFi hit");
    addFx (lib, SampleKind::impact, "other plain");
    addFx (lib, SampleKind::impact, "song hit", "Song");
    addFx (lib, SampleKind::impact, "near miss", "song"); // packs compare exactly
    const auto song = songOf ({ { "chorus", 4 }, { "chorus 2", 4 } });
    const std::set<juce::String> preferred{ fx ("LoFi hit"), fx ("song hit", "Song") };
    for (juce::uint32 seed = 1; seed <= 30; ++seed)
    {
        // The empty genre word must match nothing. If it matched each name, the plain hits would
        // rank as high as the LoFi one and could turn up for some of the 30 seeds.
        const auto part = makeTransitions (lib, song, seed, songPack, { "", "lofi" });
        // An assertion rather than an expectation, because the next line reads both hits by index.
        ASSERT_EQ (part.fxHits.size(), 2u);
        EXPECT_EQ ((std::set<juce::String>{ part.fxHits[0].path, part.fxHits[1].path }), preferred) << "seed " << seed;
    }

    // With a single impact, it sits on every chorus.
    Library single;
    // Three choruses share a list of one, so the index has to wrap around instead of running out.
    addFx (single, SampleKind::impact, "only");
    const auto part = makeTransitions (single, songOf ({ { "chorus", 4 }, { "chorus 2", 4 }, { "chorus 3", 4 } }), 5, {}, {});
    ASSERT_EQ (part.fxHits.size(), 3u);
    for (auto& h : part.fxHits)
        EXPECT_EQ (h.path, fx ("only"));
}

TEST (Transitions, RealLibraryEffects)
{
    const auto root = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (root, "lmms/beats", "lmms/effects");

    // The second library holds only the files lying directly in a folder named "beats"; they are
    // in the first one as well.
    Library all, noEffects;
    for (const auto& file : root.findChildFiles (juce::File::findFiles, true, "*.wav"))
    {
        const auto entry = Library::parse (file, root);
        all.entries.push_back (entry);
        if (file.getParentDirectory().getFileName() == "beats")
            noEffects.entries.push_back (entry);
    }
    // With no beats found, the check at the end would pass on an empty library and prove nothing.
    ASSERT_FALSE (noEffects.entries.empty());

    const auto song = songOf ({ { "intro", 4 }, { "verse", 8 }, { "chorus", 8 }, { "verse 2", 8 }, { "chorus 2", 8 }, { "outro", 4 } });
    const auto part = makeTransitions (all, song, 9, { "lmms" }, { "house" });
    // Fails only if both kinds are absent; either one is enough to put a hit on the choruses.
    ASSERT_FALSE (all.fxOfKind (SampleKind::riser).empty() && all.fxOfKind (SampleKind::crash).empty())
        << "no riser or crash is named in the library";
    ASSERT_FALSE (part.fxHits.empty());
    const std::set<SampleKind> transitionKinds{ SampleKind::riser, SampleKind::reverseSwell, SampleKind::impact,
                                                SampleKind::crash, SampleKind::downlifter,   SampleKind::subDrop };
    for (auto& h : part.fxHits)
    {
        EXPECT_TRUE (juce::File (h.path).existsAsFile()) << h.path;
        bool known = false;
        // A file can also qualify through its loop kind, so an effect that was not given one of
        // the six transition kinds is accepted when it is marked as an fx loop.
        for (auto& e : all.entries)
            if (e.path == h.path)
                known = transitionKinds.count (e.kind) > 0 || e.loopKind == LoopKind::fx;
        EXPECT_TRUE (known) << h.path;
        // The sections start at beats 0, 16, 48, 80, 112 and 144. Beats 80 and 144, "verse 2" and
        // the outro, would carry a downlifter if the library had one, so adding such a sample to
        // it makes this check fail.
        EXPECT_TRUE (h.at == 16.0 || h.at == 48.0 || h.at == 112.0) << "the later verse and the choruses only: " << h.at;
    }
    EXPECT_EQ (makeTransitions (all, song, 9, { "lmms" }, { "house" }), part);

    // The same song and seed with beats alone must give no hits, so drum loops are not taken for
    // effects.
    const auto none = makeTransitions (noEffects, song, 9, { "lmms" }, {});
    EXPECT_TRUE (none.fxHits.empty());
    EXPECT_EQ (none.source, "");
}

TEST (Transitions, RealEffectsRenderAroundTheChorus)
{
    const auto root = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (root, "lmms/effects");
    Library lib;
    for (const auto& file : root.findChildFiles (juce::File::findFiles, true, "*.wav"))
        lib.entries.push_back (Library::parse (file, root));

    // The opening verse gets no hits of its own, which leaves the chorus at beat 16 as the only
    // place for sound.
    auto song = songOf ({ { "verse", 4 }, { "chorus", 4 } });
    song.bpm = 120;
    const auto part = makeTransitions (lib, song, 3, {}, {});
    ASSERT_FALSE (part.fxHits.empty()) << "no transition effects are named in the library";

    RenderSettings settings;
    settings.sampleRate = 24000.0;
    juce::AudioBuffer<float> out;
    ASSERT_TRUE (renderPart (song, part, settings, out, [] { return false; }));
    ASSERT_TRUE (sv::test::allFinite (out));
    // 16 beats of half a second make 8 seconds, or 192000 samples at this rate.
    const int chorus = (int) (8.0 * settings.sampleRate); // bar 4 at 120 BPM
    // A lead-in has to start before the chorus to land on it, so the verse is not silent
    // throughout; only its first two seconds are checked.
    EXPECT_LT (sv::test::rms (out, 0, 0, (int) (2.0 * settings.sampleRate)), 1e-4) << "nothing at the song's start";
    // The window opens a second before the downbeat, so the tail end of a lead-in counts as well
    // as a hit on the chorus itself.
    EXPECT_GT (sv::test::rms (out, 0, chorus - (int) settings.sampleRate, chorus + (int) settings.sampleRate), 0.003);
}
