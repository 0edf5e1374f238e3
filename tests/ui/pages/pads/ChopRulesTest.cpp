// The chop pads' pure rules and audio: which chop a press hits, how far drags go, where a new chop
// ends, the pads' keys and colours, the remap a commit sends, a take over the bars it covered, and
// the pads' sounds with their fades.

#include "ui/pages/pads/ChopRules.h"
#include "ui/pages/pads/ChopAudio.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace pads = sv::ui::pads;
using sv::song::ChopSlice;
using Part = pads::ChopPart;

namespace
{
// 100 px for 10 s: 10 px a second, from x 0.
const pads::WaveMap map{ 0.0f, 100.0f, 10.0 };
} // namespace

TEST (ChopRules, APressHitsThePickedChopsEdgesFirstThenAnyEdgeThenTheLastMiddle)
{
    // Chop 0 ends where chop 1 starts (x 30); chop 2 (x 45 to 65) lies inside chop 1 (to x 80).
    const std::vector<ChopSlice> chops{ { 1.0, 2.0, 0.0 }, { 3.0, 5.0, 0.0 }, { 4.5, 2.0, 0.0 } };
    const struct
    {
        float x;
        int picked, chop;
        Part part;
    } cases[] = {
        { 30.0f, -1, 0, Part::rightEdge }, // the first chop in order wins a shared edge
        { 31.0f, 1, 1, Part::leftEdge },   // unless the other is picked
        { 12.0f, -1, 0, Part::leftEdge },  { 20.0f, -1, 0, Part::middle },
        { 38.0f, -1, 1, Part::middle },    { 55.0f, -1, 2, Part::middle }, // the later of two middles
        { 56.0f, 1, 2, Part::middle },                                     // a picked chop's middle gives way to a later one
        { 95.0f, -1, -1, Part::none },     { -20.0f, -1, -1, Part::none },
    };
    for (const auto& c : cases)
    {
        Part part = Part::middle;
        EXPECT_EQ (pads::chopAt (chops, c.picked, map, c.x, part), c.chop) << "at x " << c.x;
        EXPECT_EQ (part, c.part) << "at x " << c.x;
    }
}

TEST (ChopRules, DragsKeepTheLengthOrTheEndAndStayWithinTheirLimits)
{
    const ChopSlice was{ 2.0, 1.0, 64.0 };
    const struct
    {
        Part part;
        double at, start, length;
    } cases[] = {
        { Part::middle, 4.5, 4.0, 1.0 },                                          // pressed at 2.5: moved on by 2
        { Part::middle, 0.0, 0.0, 1.0 },                                          // not before the vocal
        { Part::middle, 10.0, 9.0, 1.0 },                                         // nor past its end
        { Part::rightEdge, 2.01, 2.0, 0.04 },                                     // never shorter than 0.04 s
        { Part::rightEdge, 3.5, 2.0, 1.5 },   { Part::rightEdge, 9.0, 2.0, 4.0 }, // at most 4 s
        { Part::leftEdge, 1.0, 1.0, 2.0 },                                        // the end stays
        { Part::leftEdge, 5.0, 2.96, 0.04 },                                      // past the end: 0.04 s left
    };
    for (const auto& c : cases)
    {
        const auto moved = pads::dragChop (was, c.part, c.at, 2.5, 10.0);
        EXPECT_NEAR (moved.start, c.start, 1e-9) << (int) c.part << " to " << c.at;
        EXPECT_NEAR (moved.length, c.length, 1e-9) << (int) c.part << " to " << c.at;
        EXPECT_EQ (moved.pitch, 64.0);
    }
    // Near the end of a short vocal the right edge stops at the end.
    EXPECT_NEAR (pads::dragChop ({ 1.0, 0.2, 0.0 }, Part::rightEdge, 1.5, 1.1, 1.3).length, 0.3, 1e-9);
}

TEST (ChopRules, ANewChopRunsAThirdOfASecondUpToTheNextChopOrTheEnd)
{
    const std::vector<ChopSlice> chops{ { 2.0, 0.5, 0.0 }, { 2.1, 0.1, 0.0 } };
    const struct
    {
        double t, end;
    } cases[] = {
        { 1.0, 1.35 },  // nothing near
        { 1.9, 2.0 },   // stops at the next chop 0.1 s on
        { 1.99, 2.1 },  // a chop starting within 0.04 s is stepped over
        { 9.97, 10.0 }, // the vocal's end
    };
    for (const auto& c : cases)
        EXPECT_NEAR (pads::newChopEnd (chops, c.t, 10.0), c.end, 1e-9) << "at " << c.t;
}

TEST (ChopRules, KeysColoursAndTheWaveMapsEdges)
{
    EXPECT_EQ (pads::chopPadOfKey ('z'), 0);
    EXPECT_EQ (pads::chopPadOfKey ('V'), 3);
    EXPECT_EQ (pads::chopPadOfKey ('q'), 8);
    EXPECT_EQ (pads::chopPadOfKey ('4'), 15);
    EXPECT_EQ (pads::chopPadOfKey ('b'), -1);

    EXPECT_EQ (pads::padColour (0), juce::Colour (0xff8b6cf6));
    EXPECT_NEAR (pads::padColour (4).getHue(), juce::Colour (0xff8b6cf6).getHue(), 0.01f);
    EXPECT_NEAR (pads::padColour (13).getBrightness(), juce::Colour (0xff5fbf8f).getBrightness() * 0.79f, 0.01f); // third row up

    const pads::WaveMap flat{ 40.0f, 0.0f, 10.0 };
    EXPECT_EQ (flat.timeAt (500.0f), 0.0); // no width: every x is the start
    EXPECT_EQ (map.timeAt (250.0f), 10.0);
    EXPECT_EQ (map.xAt (5.0), 50.0f);
}

TEST (ChopRules, TheRemapSendsEachOldChopToWhereItWentAndRemovedOnesNowhere)
{
    EXPECT_EQ (pads::remapOf ({ 0, 1, 3, 4 }, 5), (std::vector<int>{ 0, 1, -1, 2, 3 })); // pad 3 of 5 removed
    EXPECT_EQ (pads::remapOf ({ -1, 0, -1 }, 2), (std::vector<int>{ 1, -1 }));           // a chop added in front
    EXPECT_EQ (pads::remapOf ({ -1, -1 }, 3), (std::vector<int>{ -1, -1, -1 }));         // found again
    EXPECT_TRUE (pads::remapOf ({ 0, 1 }, 0).empty());
}

TEST (ChopRules, ATakeReplacesTheBarsItCovered)
{
    const std::vector<ChopSlice> chops{ { 0.0, 0.05, 0.0 }, { 0.5, 3.0, 66.6 } };
    const std::vector<sv::song::Note> before{
        { 2.0, 1.0, 60, 0.5f, false, 0 },  // bar 1: kept
        { 4.0, 1.0, 60, 0.5f, false, 0 },  // bar 2: replaced
        { 15.9, 1.0, 60, 0.5f, false, 1 }, // bar 4: replaced
        { 16.0, 1.0, 60, 0.5f, false, 1 }, // bar 5: kept
    };
    const std::vector<pads::TakeHit> hits{
        { 0, 0.1f, 6.1 },  // snapped to 6, velocity at least 0.2
        { 1, 1.0f, 3.9 },  // 0.1 beat early: kept, where it was
        { 1, 0.5f, 3.8 },  // too early
        { 1, 0.5f, 16.0 }, // past the take's bars
        { 2, 0.9f, 8.0 },  // a pad without a chop
    };
    const auto take = pads::chopTake (before, hits, chops, 5.5, 13.2, 120.0, true);
    EXPECT_EQ (take.fromBar, 2);
    EXPECT_EQ (take.toBar, 4);
    EXPECT_EQ (take.made, 2);
    const std::vector<sv::song::Note> expected{
        { 2.0, 1.0, 60, 0.5f, false, 0 },
        { 4.0, 2.0, 67, 1.0f, false, 1 },   // 3.9 snaps to 4; 3 s at 120 bpm is 6 beats, held to 2
        { 6.0, 0.125, 60, 0.2f, false, 0 }, // no pitch: 60; 0.05 s is 0.1 beat, at least 0.125
        { 16.0, 1.0, 60, 0.5f, false, 1 },
    };
    EXPECT_EQ (take.notes, expected);

    // Unsnapped, a hit before the song's start lands on beat 0 and the early one keeps its place.
    const auto early = pads::chopTake ({}, { { 1, 0.5f, -0.1 }, { 1, 0.5f, 3.9 } }, chops, 4.0, 5.0, 120.0, false);
    ASSERT_EQ (early.notes.size(), 1u);
    EXPECT_EQ (early.notes[0].start, 3.9);
    const auto first = pads::chopTake ({}, { { 1, 0.5f, -0.1 } }, chops, 0.0, 2.0, 120.0, false);
    ASSERT_EQ (first.notes.size(), 1u);
    EXPECT_EQ (first.notes[0].start, 0.0);
    EXPECT_EQ (first.fromBar, 1);
}

TEST (ChopAudio, APadsSoundIsItsChopCutWithFadesAndTooShortChopsHaveNone)
{
    juce::AudioBuffer<float> audio (2, 48000);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (audio.getWritePointer (ch), ch == 0 ? 1.0f : 0.5f, 48000);

    const auto pad = pads::cutPad (audio, { 0.25, 0.5, 0.0 });
    ASSERT_NE (pad, nullptr);
    ASSERT_EQ (pad->getNumSamples(), 24000);
    EXPECT_EQ (pad->getSample (0, 0), 0.0f);
    EXPECT_NEAR (pad->getSample (0, 72), 0.5f, 1e-6f); // halfway through the 144-sample fade-in
    EXPECT_EQ (pad->getSample (0, 144), 1.0f);
    EXPECT_EQ (pad->getSample (1, 5000), 0.5f);                    // each channel its own
    EXPECT_NEAR (pad->getSample (0, 23999), 1.0f / 960.0f, 1e-7f); // the 960-sample fade-out's last step
    EXPECT_NEAR (pad->getSample (0, 24000 - 480), 0.5f, 1e-6f);

    const auto shortOne = pads::cutPad (audio, { 0.5, 100.0 / 48000.0, 0.0 });
    ASSERT_NE (shortOne, nullptr); // 100 samples: fades of 25 and 33
    EXPECT_NEAR (shortOne->getSample (0, 5), 0.2f, 1e-6f);
    EXPECT_NEAR (shortOne->getSample (0, 99), 1.0f / 33.0f, 1e-6f);

    EXPECT_EQ (pads::cutPad (audio, { 0.5, 31.0 / 48000.0, 0.0 }), nullptr);
    EXPECT_EQ (pads::cutPad (audio, { 0.9999, 0.5, 0.0 }), nullptr); // cut at the end to 5 samples
    EXPECT_EQ (pads::cutPad (audio, { 2.0, 0.5, 0.0 }), nullptr);    // past the end
    const auto tail = pads::cutPad (audio, { 0.9, 0.5, 0.0 });
    ASSERT_NE (tail, nullptr);
    EXPECT_EQ (tail->getNumSamples(), 4800);

    std::vector<ChopSlice> many (20, ChopSlice{ 0.0, 0.1, 0.0 });
    many[3].length = 0.0;
    const auto sounds = pads::cutPads (audio, many);
    EXPECT_EQ (sounds.size(), 15u); // 16 pads at most, the empty chop without sound
    EXPECT_FALSE (sounds.contains (3));
    EXPECT_TRUE (sounds.contains (15));
}

TEST (ChopAudio, AVocalIsReadAtFortyEightKilohertzOnBothChannelsAndAnUnreadableFileGivesNone)
{
    const auto dir = juce::File::createTempFile ("chop-audio");
    ASSERT_TRUE (dir.createDirectory());
    const auto file = dir.getChildFile ("take.wav");
    {
        juce::AudioBuffer<float> mono (1, 22050);
        for (int i = 0; i < 22050; ++i)
            mono.setSample (0, i, 0.5f * std::sin ((float) i * 0.05f));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 22050.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (mono, 0, 22050);
    }
    const auto vocal = pads::readVocal (file);
    EXPECT_EQ (vocal.getNumChannels(), 2);
    EXPECT_NEAR (vocal.getNumSamples(), 48000, 1);
    EXPECT_NEAR (vocal.getMagnitude (0, 0, vocal.getNumSamples()), 0.5f, 0.02f);
    EXPECT_EQ (vocal.getMagnitude (0, 0, 4800), vocal.getMagnitude (1, 0, 4800));

    const auto junk = dir.getChildFile ("junk.wav");
    ASSERT_TRUE (junk.replaceWithText ("RIFF not really a wave"));
    EXPECT_EQ (pads::readVocal (junk).getNumSamples(), 0);
    EXPECT_EQ (pads::readVocal (dir.getChildFile ("missing.wav")).getNumSamples(), 0);
    dir.deleteRecursively();
}
