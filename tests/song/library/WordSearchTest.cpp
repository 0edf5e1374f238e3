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
    EXPECT_EQ (sv::song::kindsInWords ("synth lead"),
               (V{ LoopKind::synth, LoopKind::lead, LoopKind::pluck, LoopKind::pad, LoopKind::lead }));
    EXPECT_EQ (sv::song::kindsInWords ("subtle"), (V{ LoopKind::bass }));
    EXPECT_EQ (sv::song::kindsInWords ("Choir over PIANO"), (V{ LoopKind::keys, LoopKind::vocal }));
    EXPECT_TRUE (sv::song::kindsInWords ("something else").empty());
}

TEST (WordSearch, OneShotsFitTheWordsAndPlayOneNote)
{
    const auto folder = juce::File::createTempFile ("one-shots");
    folder.createDirectory();
    const double rate = 44100.0;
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
    library.entries = {
        shot ("Kick Thing", tone),             // no word fits: never opened
        shot ("Bell B", tone),                 // one word
        shot ("Soft Bell A", tone),            // two words: the best fit
        shot ("Soft Bell Chord", tone),        // a phrase, not one note
        shot ("Soft Bell Hiss", noise),        // no clear note
        shot ("Glock", tone, LoopKind::bells), // fits by its kind
    };
    library.entries[0].kind = sv::song::SampleKind::melodicShot;
    auto notAShot = shot ("Soft Bell Loop Two", tone);
    notAShot.kind = sv::song::SampleKind::loop;
    library.entries.push_back (notAShot);

    for (int seed : { 1, 2, 3 })
    {
        juce::Random random (seed);
        const auto found = sv::song::oneShotsFor (library, "a soft bell", 8, random);
        ASSERT_EQ (found.size(), 3) << found.joinIntoString (", ");
        EXPECT_TRUE (found[0].endsWith ("Soft Bell A.wav"));
        EXPECT_TRUE (found.contains (library.entries[1].path));
        EXPECT_TRUE (found.contains (library.entries[5].path));

        juce::Random again (seed);
        EXPECT_EQ (sv::song::oneShotsFor (library, "a soft bell", 1, again), juce::StringArray{ found[0] });
    }
    juce::Random random (1);
    EXPECT_TRUE (sv::song::oneShotsFor (library, "trumpet", 4, random).isEmpty());
    EXPECT_TRUE (sv::song::oneShotsFor (sv::song::Library(), "soft bell", 4, random).isEmpty());
    folder.deleteRecursively();
}
