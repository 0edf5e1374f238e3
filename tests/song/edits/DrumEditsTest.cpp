// The drum edits' song changes: the walk order of a drum swap, the groove a feel change sets up and
// per-voice effects.

#include "song/edits/DrumEdits.h"
#include "song/edits/EditHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace sv::song;

namespace
{
LibraryEntry entry (const juce::String& path, const juce::String& pack, SampleKind kind = SampleKind::kick)
{
    LibraryEntry e;
    e.path = path;
    e.pack = pack;
    e.kind = kind;
    return e;
}

// Listed out of order on purpose, so a sorted result can't come from the library's own order.
// Eight entries are kicks, three of them in pack A, and the one snare must not turn up among them.
std::vector<LibraryEntry> kicksAndSnares()
{
    return { entry ("/lib/B/kick 2.wav", "B"),
             entry ("/lib/A/kick_b.wav", "A"),
             entry ("/lib/A/Kick_z.wav", "A"),
             entry ("/lib/C/kick.wav", "C"),
             entry ("/lib/A/snare.wav", "A", SampleKind::snare),
             entry ("/lib/B/kick 1.wav", "B"),
             entry ("/lib/A/kick_a.wav", "A"),
             entry ("/lib/D/kick.wav", "D"),
             entry ("/lib/E/kick.wav", "E") };
}
} // namespace

TEST (DrumSwapOrder, SamePackFirstByCharacterCodesThenOtherPacksShuffledBySeedAndNote)
{
    const auto list = sv::song::drumSwapCandidates (kicksAndSnares(), 36, "A", 7, {});
    // Also guards the list.begin() + 3 below, which needs at least three entries.
    ASSERT_EQ (list.size(), 8u);
    // Upper case sorts before lower case: character codes, not dictionary order.
    EXPECT_EQ (list[0], "/lib/A/Kick_z.wav");
    EXPECT_EQ (list[1], "/lib/A/kick_a.wav");
    EXPECT_EQ (list[2], "/lib/A/kick_b.wav");

    // Checked as a set, since the seed decides their order; the worked shuffles further down pin
    // the order itself.
    std::vector<juce::String> others (list.begin() + 3, list.end());
    std::vector<juce::String> sorted{ "/lib/B/kick 1.wav", "/lib/B/kick 2.wav", "/lib/C/kick.wav", "/lib/D/kick.wav", "/lib/E/kick.wav" };
    EXPECT_TRUE (std::is_permutation (others.begin(), others.end(), sorted.begin(), sorted.end()));

    // The same seed and note give the same order whatever order the library lists them in.
    auto reversed = kicksAndSnares();
    // This holds only if the candidates are sorted before they are shuffled. Shuffling them as
    // listed would tie the result to the library's order, and a later step through the swaps could
    // land elsewhere.
    std::reverse (reversed.begin(), reversed.end());
    EXPECT_EQ (sv::song::drumSwapCandidates (reversed, 36, "A", 7, {}), list);

    // The generator from its start state (seed x 31 + note); values worked out by hand.
    std::vector<juce::String> five{ "a", "b", "c", "d", "e" };
    // The start state is 7 x 31 + 36 = 253. A change to the generator or to the way it picks
    // places shows up here, even if it still gives a valid permutation.
    sv::song::shuffleForDrumSwap (five, 7u * 31u + 36u);
    EXPECT_EQ (five, (std::vector<juce::String>{ "b", "c", "e", "d", "a" }));
    five = { "a", "b", "c", "d", "e" };
    // The product is 124000000036, too large for 32 bits, so the ull suffix keeps the
    // multiplication itself from wrapping.
    sv::song::shuffleForDrumSwap (five, 4000000000ull * 31u + 36u);
    EXPECT_EQ (five, (std::vector<juce::String>{ "a", "e", "b", "d", "c" }));
}

TEST (DrumSwapOrder, DislikedSamplesAreLeftOutAndOtherKindsNeverCome)
{
    // Rates kick_b at -1, pack C at 0 and the rest at 1. Only the negative rating removes a
    // sample, so seven of the eight kicks remain. The other calls pass an empty function, which
    // leaves nothing out.
    const auto ratingOf = [] (const juce::String& path) { return path == "/lib/A/kick_b.wav" ? -1 : (path.contains ("/C/") ? 0 : 1); };
    const auto list = sv::song::drumSwapCandidates (kicksAndSnares(), 36, "A", 7, ratingOf);
    EXPECT_EQ (std::count (list.begin(), list.end(), "/lib/A/kick_b.wav"), 0);
    EXPECT_EQ (std::count (list.begin(), list.end(), "/lib/C/kick.wav"), 1); // rated 0 still comes
    EXPECT_EQ (list.size(), 7u);

    const auto snares = sv::song::drumSwapCandidates (kicksAndSnares(), 38, "A", 7, {});
    EXPECT_EQ (snares, (std::vector<juce::String>{ "/lib/A/snare.wav" }));
    EXPECT_TRUE (sv::song::drumSwapCandidates (kicksAndSnares(), 39, "A", 7, {}).empty()); // claps: none
}

// The voice being swapped is left out of the count while another voice has a known pack. Otherwise
// a kick that had been swapped into pack B would make B its home, and each swap could carry it
// further from the kit.
TEST (DrumSwapOrder, TheHomePackIsThatOfTheKitsOtherVoices)
{
    // Takes the one letter after "/lib/" as the pack, so "/lib/B/k" gives "B". An empty string
    // stands for a path whose pack isn't known.
    const auto packOf = [] (const juce::String& path) { return path.startsWith ("/lib/") ? path.substring (5, 6) : juce::String(); };
    struct Case
    {
        std::map<int, juce::String> kit;
        int note;
        const char* pack;
    } cases[] = {
        { { { 36, "/lib/B/k" }, { 38, "/lib/A/s" }, { 42, "/lib/A/h" } }, 36, "A" }, // the kick has wandered to B
        { { { 36, "/lib/B/k" }, { 38, "/lib/C/s" }, { 42, "/lib/A/h" } }, 36, "C" }, // a tie: the lowest other voice's
        { { { 36, "/lib/B/k" }, { 38, "/elsewhere/s" } }, 36, "B" },                 // no other voice known: its own
        { { { 36, "/lib/B/k" } }, 36, "B" },
        { { { 38, "/lib/A/s" } }, 36, "A" }, // a voice the kit hasn't got yet
        { { { 36, "/elsewhere/k" } }, 36, "" },
    };
    // The label reads the kit's first entry, so each case needs at least one voice.
    for (const auto& c : cases)
        EXPECT_EQ (sv::song::drumSwapHomePack (c.kit, c.note, packOf), c.pack) << c.kit.begin()->second;
}

TEST (DrumSwapOrder, StepsWrapBothWaysAndAnUnlistedSampleStartsAtTheFirst)
{
    // "b" is there twice to show which match counts: position 3 and not 1, so a step forward wraps
    // to 0 where the first match would give 2.
    const std::vector<juce::String> list{ "a", "b", "c", "b" };
    struct Case
    {
        const char* current;
        // Only the sign matters going back: from "c" at 2, -5 gives 1. A sample that isn't in the
        // list gives 0 in either direction, with no step added.
        int direction;
        int expected;
    } cases[] = {
        { "a", 1, 1 },  { "b", 1, 0 },  // the last "b" is the position: forward from the end wraps
        { "a", -1, 3 }, { "c", -5, 1 }, // any negative direction is one step back
        { "z", 1, 0 },  { "z", -1, 0 }, { "", 0, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sv::song::drumSwapIndex (list, c.current, c.direction), c.expected) << c.current << " " << c.direction;
}

TEST (DrumSwapOrder, EveryDrumNotePlaysItsSampleKind)
{
    // The last two rows, 37 and 0, are notes without a kind of their own and fall back to
    // percussion.
    const std::pair<int, SampleKind> table[] = { { 36, SampleKind::kick }, { 38, SampleKind::snare },   { 39, SampleKind::clap },
                                                 { 42, SampleKind::hat },  { 46, SampleKind::openHat }, { 49, SampleKind::crash },
                                                 { 37, SampleKind::perc }, { 0, SampleKind::perc } };
    for (auto [note, kind] : table)
        EXPECT_EQ (sv::song::drumSampleKind (note), kind) << note;
}

TEST (DrumFeel, AFirstFeelSetsUpTheStylesGrooveAndLaterOnesOnlyTheAmount)
{
    Song song;
    song.style = 4; // brushes
    // The groove isn't set up yet, so this call fills in the swing, lateness, humanizing and
    // accents from the style, and marks it valid.
    sv::song::applyDrumFeel (song, 0.7f);
    const auto& g = song.groove;
    EXPECT_TRUE (g.valid);
    EXPECT_FLOAT_EQ (g.amount, 0.7f);
    EXPECT_FLOAT_EQ (g.swing16, 0.2f);
    EXPECT_FLOAT_EQ (g.swing8, 0.15f);
    EXPECT_FLOAT_EQ (g.snareLate, 0.0f);
    EXPECT_FLOAT_EQ (g.kickLate, 0.0f);
    EXPECT_FLOAT_EQ (g.humanizeMs, 7.0f);
    // One beat of sixteenths, repeated four times over the 16 steps: full on the beat, 0.85 on the
    // eighth between beats and 0.65 on the other two.
    const float beat[] = { 1.0f, 0.65f, 0.85f, 0.65f };
    for (size_t i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ (g.accent[i], beat[i % 4]) << i;

    auto tweaked = song;
    // Stands for a value changed by hand after the first feel. Setting the groove up again from
    // the style would put it back to 0.2; comparing whole grooves below also catches a change to
    // any other field.
    tweaked.groove.swing16 = 0.33f;
    sv::song::applyDrumFeel (tweaked, 0.2f);
    auto expected = song.groove;
    expected.swing16 = 0.33f;
    expected.amount = 0.2f;
    EXPECT_EQ (tweaked.groove, expected);

    // A style with no groove of its own still gets a usable one: straight, with no late snare and
    // 4 ms of humanizing.
    Song odd;
    odd.style = 9;
    sv::song::applyDrumFeel (odd, 1.0f);
    EXPECT_FLOAT_EQ (odd.groove.swing16, 0.0f);
    EXPECT_FLOAT_EQ (odd.groove.snareLate, 0.0f);
    EXPECT_FLOAT_EQ (odd.groove.humanizeMs, 4.0f);
}

TEST (DrumVoiceFx, DefaultEffectsRemoveTheVoiceAndOthersReplaceIt)
{
    Part part;
    VoiceFx loud;
    loud.volume = 3.0f;
    VoiceFx wet;
    wet.space = 0.5f;
    part.voiceFx = { { 36, loud }, { 38, loud }, { 42, loud } };
    // Covers each outcome: 36 is removed by default effects, 38 is replaced, 42 isn't mentioned
    // and stays, 46 is new, and 49 has default effects and no entry, so none is added.
    sv::song::applyVoiceFx (part, { { 36, VoiceFx() }, { 38, wet }, { 46, wet }, { 49, VoiceFx() } });
    EXPECT_EQ (part.voiceFx, (std::map<int, VoiceFx>{ { 38, wet }, { 42, loud }, { 46, wet } }));
}

TEST (Recut, EverySectionStartsTheLoopAgainAndSilentBarsStay)
{
    Song song;
    song.sections = { { "verse", 0, 8, 0.5f }, { "chorus", 8, 6, 0.8f } };
    Part part;
    part.loopBars = 4;
    // The sections cover bars 0 to 13. A bar's source is its distance from its section's start,
    // modulo the loop length: bar 8 gives 0 and bar 13 gives 5 % 4 = 1. The silent bar 10 still
    // counts, so bar 11 gets 3 and not 2.
    part.barSrc = { 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, -1, 3, 3, 3, 7 }; // one bar past the song stays as it was
    sv::song::recut (part, song);
    EXPECT_EQ (part.barSrc, (std::vector<int>{ 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, -1, 3, 0, 1, 7 }));

    // A list shorter than the song keeps its length, and a one-bar loop can only give 0.
    part.loopBars = 1;
    part.barSrc = { 5, 5, -1 };
    sv::song::recut (part, song);
    EXPECT_EQ (part.barSrc, (std::vector<int>{ 0, 0, -1 }));
}

TEST (KitLabel, NamesTheSourceOfTheKitsKick)
{
    LibraryPicks picks;
    EXPECT_EQ (sv::song::kitLabel (picks), "splice: ");
    // The snare has the lower path in Splice but the kick, note 36, decides, so the label is
    // "wavs".
    picks.drumSamples = { { 38, "/Users/x/Splice/snare.wav" }, { 36, "/Users/x/WAVS/Samples/kick.wav" } };
    EXPECT_EQ (sv::song::kitLabel (picks), "wavs: ");
    picks.drumSamples.erase (36);
    EXPECT_EQ (sv::song::kitLabel (picks), "splice: ");
    // Without a kick another drum's sample names the source. This path is in neither known place,
    // so the label is "folder", while "splice" remains the answer for no samples at all.
    picks.drumSamples = { { 42, "/home/me/hats/hat.wav" } };
    EXPECT_EQ (sv::song::kitLabel (picks), "folder: ");
}
