/*
 * Runs word search and one-shot selection against text, small sample libraries and a song, and
 * compares the results with lists worked out by hand. Text is first split into search words, which
 * then pick loop kinds and rank one-shots. The selection tests write real WAV files and give the
 * library entries that point at them, because a choice depends on the sound and length of a file
 * as well as on its name. Random choices take fixed seeds, so a repeated call with the same seed
 * must return the same list.
 */
#include "song/library/WordSearch.h"

#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

using sv::song::LoopKind;

TEST (WordSearch, SearchWordsDropFillersAndWidenMoods)
{
    struct Case
    {
        const char* text;
        juce::StringArray words;
    };
    // The arrays are compared in order, so widened words must follow the word that brought them:
    // "dark" gives night, moody and shadow before "warm" starts. "lo-fi" splits at the hyphen into
    // two plain words and gets none of the extra words that "lofi" brings, and the second "keys"
    // is dropped because case and punctuation no longer tell it apart.
    const Case cases[] = {
        { "Make me a dark, warm pad", { "dark", "night", "moody", "shadow", "warm", "analog", "vintage", "soft", "pad" } },
        { "colourful", { "colourful", "bright", "color", "colour", "prism" } },
        { "bright and vibrant", { "bright", "shine", "sparkle", "vibrant", "shimmer", "glow" } },
        { "lo-fi KEYS/keys.", { "lo", "fi", "keys" } },
        { "lofi", { "lofi", "lo-fi", "dusty", "vinyl", "tape" } },
        { " the , . - / ", {} },
    };
    for (auto& c : cases)
        EXPECT_EQ (sv::song::searchWords (c.text), c.words) << c.text;
}

TEST (WordSearch, KindsFollowTheWordGroupsInTheirOrder)
{
    using V = std::vector<LoopKind>;
    // Lead comes back twice, so repeats are kept when more than one word group names the same
    // kind.
    EXPECT_EQ (sv::song::kindsInWords ("synth lead"),
               (V{ LoopKind::synth, LoopKind::lead, LoopKind::pluck, LoopKind::pad, LoopKind::lead }));
    // "subtle" contains "sub", which is enough for bass: a group can match inside a longer word.
    EXPECT_EQ (sv::song::kindsInWords ("subtle"), (V{ LoopKind::bass }));
    // Choir stands first in the text but keys come first in the result, so the order is that of
    // the groups and not of the words. Case makes no difference.
    EXPECT_EQ (sv::song::kindsInWords ("Choir over PIANO"), (V{ LoopKind::keys, LoopKind::vocal }));
    EXPECT_TRUE (sv::song::kindsInWords ("something else").empty());
}

TEST (WordSearch, OneShotsFitTheWordsAndPlayOneNote)
{
    // createTempFile only picks an unused name, so the folder has to be created before the first
    // WAV is written into it.
    const auto folder = juce::File::createTempFile ("one-shots");
    folder.createDirectory();
    const double rate = 44100.0;
    // Writes the audio under the given name and returns an entry for it. The kind defaults to
    // none, so such an entry can fit the words only through its name.
    auto shot = [&] (const juce::String& name, const juce::AudioBuffer<float>& audio, LoopKind kind = LoopKind::none)
    {
        const auto f = folder.getChildFile (name + ".wav");
        sv::test::writeTestWav (f, audio, rate);
        sv::song::LibraryEntry e;
        e.path = f.getFullPathName();
        e.pack = "Mallets";
        e.kind = sv::song::SampleKind::melodicShot;
        e.loopKind = kind;
        return e;
    };
    const auto tone = sv::test::sine (440.0, rate, (int) rate);
    juce::AudioBuffer<float> noise (2, (int) rate);
    juce::Random r (3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (c, i, r.nextFloat() - 0.5f);

    sv::song::Library library;
    // The order matters: the checks below address "Bell B" as entry 1 and "Glock" as entry 5.
    library.entries = {
        shot ("Kick Thing", tone),             // no word fits: never opened
        shot ("Bell B", tone),                 // one word
        shot ("Soft Bell A", tone),            // two words: the best fit
        shot ("Soft Bell Chord", tone),        // a phrase, not one note
        shot ("Soft Bell Hiss", noise),        // no clear note
        shot ("Glock", tone, LoopKind::bells), // fits by its kind
    };
    library.entries[0].kind = sv::song::SampleKind::melodicShot;
    // The name holds both words and the sound is a clear tone, so only the entry's kind can keep
    // it out of the result.
    auto notAShot = shot ("Soft Bell Loop Two", tone);
    notAShot.kind = sv::song::SampleKind::loop;
    library.entries.push_back (notAShot);

    // The two-word fit must lead for every seed, while the two weaker fits may come in either
    // order and are checked with contains.
    for (int seed : { 1, 2, 3 })
    {
        juce::Random random (seed);
        const auto found = sv::song::oneShotsFor (library, "a soft bell", 8, random);
        ASSERT_EQ (found.size(), 3) << found.joinIntoString (", ");
        EXPECT_TRUE (found[0].endsWith ("Soft Bell A.wav"));
        EXPECT_TRUE (found.contains (library.entries[1].path));
        EXPECT_TRUE (found.contains (library.entries[5].path));

        // A fresh generator with the same seed repeats the draw, so a limit of 1 must give the
        // head of the longer list.
        juce::Random again (seed);
        EXPECT_EQ (sv::song::oneShotsFor (library, "a soft bell", 1, again), juce::StringArray{ found[0] });
    }
    juce::Random random (1);
    // No fitting word and no entries both end in an empty list, not in a random pick.
    EXPECT_TRUE (sv::song::oneShotsFor (library, "trumpet", 4, random).isEmpty());
    EXPECT_TRUE (sv::song::oneShotsFor (sv::song::Library(), "soft bell", 4, random).isEmpty());
    folder.deleteRecursively();
}

namespace
{
/** One-shot files written for the song form, with their library entries. */
struct ShotFolder
{
    sv::test::TempFolder temp;
    sv::song::Library library;

    // Returns void because ASSERT_TRUE leaves the function without a value. After a failed write
    // no entry is added, so the library doesn't list a file that was not written.
    void add (const juce::String& name, const juce::AudioBuffer<float>& audio, sv::song::SampleKind kind, const juce::String& pack = "Pack",
              double rate = 44100.0)
    {
        const auto f = temp.file (name + ".wav");
        ASSERT_TRUE (sv::test::writeTestWav (f, audio, rate));
        sv::song::LibraryEntry e;
        e.path = f.getFullPathName();
        e.pack = pack;
        e.kind = kind;
        library.entries.push_back (e);
    }

    // Builds the path by the same rule as add, so results can be compared as plain strings.
    juce::String path (const juce::String& name) const { return temp.file (name + ".wav").getFullPathName(); }
};

// Stereo noise between -0.5 and 0.5 with a fixed seed: loud enough to count as sound, but without
// a pitch.
juce::AudioBuffer<float> hiss (int length)
{
    juce::AudioBuffer<float> b (2, length);
    juce::Random r (5);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample (c, i, r.nextFloat() - 0.5f);
    return b;
}
} // namespace

TEST (WordSearch, SongFormPicksPlayableShotsSongPacksFirst)
{
    using K = sv::song::SampleKind;
    const double rate = 44100.0;
    const auto second = (int) rate;
    ShotFolder shots;
    shots.add ("Bell C", sv::test::sine (523.25, rate, second), K::melodicShot, "Other");
    shots.add ("Bell E", sv::test::sine (659.26, rate, second), K::melodicShot, "Mine"); // the song's pack
    shots.add ("Tone G", sv::test::sine (392.0, rate, second), K::melodicShot);
    shots.add ("Pad_Chord_C", sv::test::sine (523.25, rate, second), K::melodicShot);  // a chord sample
    shots.add ("Kick Tone", sv::test::sine (523.25, rate, second), K::melodicShot);    // an excluded word
    shots.add ("Long Tone", sv::test::sine (440.0, rate, 7 * second), K::melodicShot); // over 6 s
    // 6000 samples at 6000 Hz last one second, so it isn't the length that keeps this tone out.
    shots.add ("Slow Tone", sv::test::sine (440.0, 6000.0, 6000), K::melodicShot, "Pack", 6000.0);
    // A file without samples must be passed over without upsetting the rest of the selection.
    shots.add ("Empty Tone", juce::AudioBuffer<float> (2, 0), K::melodicShot);
    shots.add ("Hiss", hiss (second), K::melodicShot);
    shots.add ("Sub A", sv::test::sine (110.0, rate, 2 * second), K::bass808);
    // At 9 s this is longer than "Long Tone", yet the bass list takes it: the hook's length limit
    // doesn't hold for this kind.
    shots.add ("808 Long", sv::test::sine (110.0, rate, 9 * second), K::bass808);
    shots.add ("808 Hiss", hiss (second), K::bass808);
    // A melodic shot with a bass name, expected in both the hook list and the bass list.
    shots.add ("Bass Tone", sv::test::sine (110.0, rate, second), K::melodicShot);

    sv::song::Song song;
    song.parts.resize (1);
    // The part's sample path is what makes "Mine" one of the song's packs, which lifts "Bell E"
    // above "Bell C".
    song.parts[0].samplePath = shots.path ("Bell E");

    // 4000000000 doesn't fit a signed 32-bit int, so the seed has to stay unsigned on its way
    // through.
    for (juce::uint32 seed : { 1u, 77u, 4000000000u })
    {
        const auto hook = sv::song::oneShotsFor (shots.library, song, false, seed);
        // Four of the thirteen files pass for the hook. The first two places are fixed by score;
        // the last two are left open here.
        ASSERT_EQ (hook.size(), 4) << hook.joinIntoString (", ");
        EXPECT_EQ (hook[0], shots.path ("Bell E")); // its pack: + 2
        EXPECT_EQ (hook[1], shots.path ("Bell C")); // a tonal word: + 1.5
        EXPECT_TRUE (hook.contains (shots.path ("Tone G")));
        EXPECT_TRUE (hook.contains (shots.path ("Bass Tone")));
        EXPECT_EQ (sv::song::oneShotsFor (shots.library, song, false, seed), hook);

        const auto bass = sv::song::oneShotsFor (shots.library, song, true, seed);
        EXPECT_EQ (bass.size(), 3) << bass.joinIntoString (", ");
        for (auto* name : { "Sub A", "808 Long", "Bass Tone" })
            EXPECT_TRUE (bass.contains (shots.path (name))) << name;
        EXPECT_EQ (sv::song::oneShotsFor (shots.library, song, true, seed), bass);
    }
    EXPECT_TRUE (sv::song::oneShotsFor (sv::song::Library(), song, false, 1).isEmpty());
}

TEST (WordSearch, SongFormStopsAtEightShots)
{
    const double rate = 44100.0;
    ShotFolder shots;
    // Twelve semitone steps from 220 Hz, half a second each. All are playable, so it is the limit
    // that cuts the list to eight.
    for (int i = 0; i < 12; ++i)
        shots.add ("Tone " + juce::String (i), sv::test::sine (220.0 * std::pow (2.0, i / 12.0), rate, (int) rate / 2),
                   sv::song::SampleKind::melodicShot);
    const auto first = sv::song::oneShotsFor (shots.library, sv::song::Song(), false, 9);
    EXPECT_EQ (first.size(), 8);
    EXPECT_EQ (sv::song::oneShotsFor (shots.library, sv::song::Song(), false, 9), first);
}

TEST (WordSearch, ChopNamesScoresAndMelodicNames)
{
    // Brackets, commas, dots and "&" separate words just as spaces do, runs of them leave no empty
    // words, and digits stay.
    EXPECT_EQ (sv::song::chopNameWords ("Vox_Chop-(Female).[Dry] & Wet,Take 2"),
               juce::StringArray ({ "vox", "chop", "female", "dry", "wet", "take", "2" }));
    EXPECT_TRUE (sv::song::chopNameWords ("__--..").isEmpty());

    // The two entries scoring 1.0 must come out as "a" then "c", as they went in; the others go
    // from high to low.
    std::vector<std::pair<double, juce::String>> scored{ { 1.0, "a" }, { 3.0, "b" }, { 1.0, "c" }, { 2.0, "d" } };
    sv::song::sortByScore (scored);
    EXPECT_EQ (scored, (std::vector<std::pair<double, juce::String>>{ { 3.0, "b" }, { 2.0, "d" }, { 1.0, "a" }, { 1.0, "c" } }));

    // "VOX 2" and "hummed line" show that case is ignored and that a match may be only part of the
    // name.
    for (auto* name : { "Lead Vocal", "VOX 2", "hummed line", "Singer", "Alto Sax", "whistle", "FLUTE", "trumpet solo" })
        EXPECT_TRUE (sv::song::isMelodicSource (name)) << name;
    for (auto* name : { "drums", "bass", "piano", "pad", "" })
        EXPECT_FALSE (sv::song::isMelodicSource (name)) << name;
}
