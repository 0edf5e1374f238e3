// The sampler instrument: velocity-layer siblings ordered by loudness, one root, texts, overview.

#include "song/library/SamplerInstrumentLoad.h"

#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

namespace
{
using namespace sv::song;
using sv::test::TempFolder;

// Writes a sine as a WAV and returns its file. The default 440 Hz is MIDI note 69, the root most
// tests expect, and the level decides where the file lands in the loudness order.
juce::File tone (const TempFolder& folder, const juce::String& name, float level, double hz = 440.0, int length = 24000, int channels = 2,
                 double rate = 48000.0)
{
    const auto file = folder.file (name);
    EXPECT_TRUE (sv::test::writeTestWav (file, sv::test::sine (hz, rate, length, channels, level), rate));
    return file;
}

// The fixture helper writes WAV only, so the Ogg files are encoded here: always two channels, 5
// being the index into the encoder's quality list. The writer is destroyed on return, which
// finishes the file before a test reads it.
bool writeOgg (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    juce::OggVorbisAudioFormat ogg;
    std::unique_ptr<juce::AudioFormatWriter> writer (ogg.createWriterFor (stream.get(), rate, 2, 16, {}, 5));
    if (writer == nullptr)
        return false;
    // The writer owns the stream once it has been created. Releasing before the null check would
    // leak the stream on failure; not releasing at all would delete it twice.
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
} // namespace

TEST (SamplerInstrumentLoad, SiblingsBecomeLayersOrderedByLoudnessNotWords)
{
    TempFolder folder;
    tone (folder, "Piano C4 soft.wav", 0.6f); // the words lie: "soft" is the loudest
    tone (folder, "Piano C4 hard.wav", 0.1f);
    tone (folder, "Piano C4 medium.wav", 0.3f);
    tone (folder, "Piano C4 medium extra.wav", 0.2f); // another base name
    tone (folder, "Other.wav", 0.2f);
    juce::File (folder.dir.getChildFile ("sub")).createDirectory();
    tone (folder, "sub/Piano C4 mf.wav", 0.2f); // not in sub-folders

    // The given file is neither the quietest nor the loudest, so the order below can't come from
    // putting it first or last.
    const auto prepared = prepareInstrument (folder.file ("Piano C4 medium.wav"));
    ASSERT_EQ (prepared.layers.size(), 3u);
    EXPECT_EQ (prepared.layers[0].file.getFileName(), "Piano C4 hard.wav");
    EXPECT_EQ (prepared.layers[1].file.getFileName(), "Piano C4 medium.wav");
    EXPECT_EQ (prepared.layers[2].file.getFileName(), "Piano C4 soft.wav");
    // Three layers split the velocity range 0..1 into equal thirds that touch: 0 to 1/3, 1/3 to
    // 2/3, 2/3 to 1. The quietest recording answers the softest playing.
    for (int i = 0; i < 3; ++i)
    {
        const auto& layer = prepared.layers[(size_t) i].layer;
        EXPECT_FLOAT_EQ (layer.velocityLow, i / 3.0f);
        EXPECT_FLOAT_EQ (layer.velocityHigh, (i + 1) / 3.0f);
        // Files written at 0.1, 0.3 and 0.6 all come out with a peak of 0.8, so the order has to
        // rest on loudness measured before this scaling.
        EXPECT_NEAR (layer.sample->getMagnitude (0, layer.sample->getNumSamples()), 0.8f, 1e-4f) << "normalised alone";
        EXPECT_NEAR (layer.rootNote, 69.0, 0.1);
        EXPECT_FALSE (layer.choke);
        EXPECT_EQ (layer.noteLow, 0);
        EXPECT_EQ (layer.noteHigh, 127);
        EXPECT_TRUE (layer.name.isEmpty());
    }
    EXPECT_LT (prepared.layers[0].loudness, prepared.layers[1].loudness);
    EXPECT_EQ (prepared.info, "3 velocity layers, recorded at A4");
    EXPECT_EQ (prepared.path, folder.file ("Piano C4 medium.wav").getFullPathName());
    // The name and path are those of the file that was asked for, velocity word included, not of
    // the quietest layer or the shared base name.
    EXPECT_EQ (prepared.name, "Piano C4 medium");
}

TEST (SamplerInstrumentLoad, SeparatorsAndCaseDoNotSplitAnInstrument)
{
    TempFolder folder;
    tone (folder, "Kick-01.wav", 0.5f);
    const auto aif = folder.file ("kick_01.aif");
    {
        // The inner block ends the writer's life, so the AIFF header is complete before
        // prepareInstrument opens the file.
        std::unique_ptr<juce::OutputStream> stream (aif.createOutputStream().release());
        juce::AiffAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        const auto audio = sv::test::sine (220.0, 48000.0, 24000, 1, 0.2f);
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    // Lower-cased, with separators unified and FF dropped, this becomes kick_01, as do the other
    // two names.
    tone (folder, "KICK 01 FF.WAV", 0.3f); // an upper-case extension is still a WAV
    const auto prepared = prepareInstrument (folder.file ("Kick-01.wav"));
    ASSERT_EQ (prepared.layers.size(), 3u);
    // The levels are 0.2, 0.3 and 0.5, so the AIFF is the quietest and comes first although
    // another file was given.
    EXPECT_EQ (prepared.layers[0].file, aif);
    EXPECT_NEAR (prepared.root, 69.0, 0.1) << "the root comes from the given file only";
    // The AIFF holds 220 Hz, which alone would be note 57. Its layer still gets 69, the root of
    // the given 440 Hz file, so that all layers of one instrument transpose alike.
    EXPECT_NEAR (prepared.layers[0].layer.rootNote, 69.0, 0.1);
    const auto& mono = *prepared.layers[0].layer.sample;
    EXPECT_EQ (mono.getNumChannels(), 2);
    for (int i = 0; i < mono.getNumSamples(); i += 97)
        ASSERT_EQ (mono.getSample (0, i), mono.getSample (1, i)) << "a mono file plays on both channels";
    // A sine's RMS is its peak / sqrt (2), here 0.2 / 1.414 = 0.141. After normalising to 0.8 it
    // would be about 0.566, so this also shows that loudness describes the file as recorded.
    EXPECT_NEAR (prepared.layers[0].loudness, 0.2f / std::sqrt (2.0f), 0.005f) << "a mono file's loudness is its RMS";
}

TEST (SamplerInstrumentLoad, OnlyWavAiffAndFlacSiblingsJoinAnotherFormatsFile)
{
    TempFolder folder;
    const auto given = folder.file ("Pad soft.ogg");
    ASSERT_TRUE (writeOgg (given, sv::test::sine (440.0, 48000.0, 24000, 2, 0.4f), 48000.0));
    ASSERT_TRUE (writeOgg (folder.file ("Pad hard.ogg"), sv::test::sine (440.0, 48000.0, 24000, 2, 0.5f), 48000.0));
    tone (folder, "Pad loud.wav", 0.2f);
    const auto prepared = prepareInstrument (given);
    // Three files share the base name "pad", but the second Ogg is left out: only the given file
    // may have a format outside WAV, AIFF and FLAC. That leaves the WAV at 0.2 below the given
    // file at 0.4.
    ASSERT_EQ (prepared.layers.size(), 2u);
    EXPECT_EQ (prepared.layers[1].file, given) << "the given file is a layer whatever its format";
    EXPECT_EQ (prepared.layers[0].file.getFileName(), "Pad loud.wav");
}

TEST (SamplerInstrumentLoad, LengthsAndWhatLoadsNothing)
{
    TempFolder folder;
    // 256 samples is the shortest file that loads; one fewer gives no layers.
    EXPECT_TRUE (prepareInstrument (tone (folder, "short.wav", 0.5f, 440.0, 255)).layers.empty());
    const auto just = prepareInstrument (tone (folder, "just.wav", 0.5f, 440.0, 256));
    ASSERT_EQ (just.layers.size(), 1u);
    // A single layer has to cover the whole velocity range, or some key strokes would find no
    // sample.
    EXPECT_FLOAT_EQ (just.layers[0].layer.velocityLow, 0.0f);
    EXPECT_FLOAT_EQ (just.layers[0].layer.velocityHigh, 1.0f);
    EXPECT_TRUE (just.info.startsWith ("1 layer, softer plays darker, recorded at "));

    // The cap is 20 seconds at the file's own rate: 240000 samples at 8000 Hz are cut to 160000,
    // and the rate is passed on without resampling.
    const auto cut = prepareInstrument (tone (folder, "long.wav", 0.5f, 440.0, 30 * 8000, 1, 8000.0));
    ASSERT_EQ (cut.layers.size(), 1u);
    EXPECT_EQ (cut.layers[0].layer.sample->getNumSamples(), 20 * 8000);
    EXPECT_EQ (cut.layers[0].layer.sourceRate, 8000.0);

    // An empty path, a folder, a missing file and an unreadable one all end the same way, with no
    // layers and no exception, so an empty list is the sign of failure.
    EXPECT_TRUE (prepareInstrument (juce::File()).layers.empty());
    EXPECT_TRUE (prepareInstrument (folder.dir).layers.empty());
    EXPECT_TRUE (prepareInstrument (folder.file ("missing.wav")).layers.empty());
    folder.file ("broken.wav").replaceWithText ("not audio");
    EXPECT_TRUE (prepareInstrument (folder.file ("broken.wav")).layers.empty());
}

// Silence is long enough to load and so still gives a layer. Without a detectable pitch the root
// falls back to exactly 60 and pitched stays false, though the text names C4 just as it would for
// a detected root.
TEST (SamplerInstrumentLoad, NoClearPitchIsRecordedAtC4)
{
    TempFolder folder;
    juce::AudioBuffer<float> silence (2, 4800);
    silence.clear();
    ASSERT_TRUE (sv::test::writeTestWav (folder.file ("air.wav"), silence, 48000.0));
    const auto prepared = prepareInstrument (folder.file ("air.wav"));
    ASSERT_EQ (prepared.layers.size(), 1u);
    EXPECT_EQ (prepared.root, 60.0);
    EXPECT_FALSE (prepared.pitched);
    EXPECT_EQ (prepared.info, "1 layer, softer plays darker, recorded at C4");
}

// 56.5 rounds to 57, which is A3, while 56.49 rounds to 56, G#3. With a single layer the text
// speaks of darker soft notes instead of a layer count.
TEST (SamplerInstrumentLoad, InfoRoundsTheRootHalvesAwayFromZero)
{
    EXPECT_EQ (instrumentInfo (3, 56.5), "3 velocity layers, recorded at A3");
    EXPECT_EQ (instrumentInfo (2, 56.49), "2 velocity layers, recorded at G#3");
    EXPECT_EQ (instrumentInfo (1, 60.0), "1 layer, softer plays darker, recorded at C4");
}

// Each buffer gives 2400 / 8 = 300 values, laid end to end to 600 and spread over 240 bins. Value
// 1 falls in bin 1 * 240 / 600 = 0, value 300 in bin 120. The largest magnitude, 0.5, becomes 1,
// so 0.25 becomes 0.5.
TEST (SamplerInstrumentLoad, PeaksTakeEveryEighthSampleOfTheFirstChannelScaledToOne)
{
    auto a = std::make_shared<juce::AudioBuffer<float>> (2, 2400);
    auto b = std::make_shared<juce::AudioBuffer<float>> (2, 2400);
    a->clear();
    b->clear();
    a->setSample (0, 8, -0.5f); // value 1 of 600: bin 0
    a->setSample (0, 9, 1.0f);  // not an eighth sample
    a->setSample (1, 16, 1.0f); // not the first channel
    b->setSample (0, 0, 0.25f); // value 300 of 600: bin 120
    const auto peaks = samplerPeaksOf ({ a, b });
    ASSERT_EQ (peaks.size(), 240u);
    EXPECT_FLOAT_EQ (peaks[0], 1.0f);
    EXPECT_FLOAT_EQ (peaks[120], 0.5f);
    EXPECT_FLOAT_EQ (peaks[1], 0.0f);
    // The bin count stays fixed even without any layer, so a drawing loop needs no special case.
    const auto none = samplerPeaksOf ({});
    EXPECT_EQ (none.size(), 240u);
}
