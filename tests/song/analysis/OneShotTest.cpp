/*
 * Checks isOneDecayingEvent, which tells a single hit that dies away from loops, riffs and held
 * sounds. Real files are read through monoOf, which mixes them to one channel and reports their
 * own rate, and the answer is compared with a table of expected results. A second test covers
 * silence, a very short click, a null pointer and a rate of zero.
 */
#include "song/analysis/OneShot.h"
#include "support/TestLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{
// Returns an empty vector and leaves rate untouched when no reader can be made for the file, so
// callers must check for empty before they use the rate.
std::vector<float> monoOf (const juce::File& file, double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    const int n = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, n);
    reader->read (&audio, 0, n, 0, true, true);
    std::vector<float> mono ((size_t) n, 0.0f);
    // Each channel is divided by the channel count before it is added, so the mix is a mean and
    // stays within the range of the source whether the file is mono or stereo.
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < n; ++i)
            mono[(size_t) i] += audio.getSample (c, i) / (float) audio.getNumChannels();
    return mono;
}
} // namespace

// Long one-shots (a 2 s kick with a DC step in its tail, crashes, open hats, claps with their room, a
// ringing tom) are one decaying event; drum loops, a legato bass riff whose loudest note comes late
// and held pads are not.
TEST (OneShot, RealShotsAreOneDecayingEventAndRealLoopsAreNot)
{
    const auto library = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (library, "lmms/drums", "lmms/beats", "lmms/bassloops", "lmms/stringsnpads");
    // Paths are relative to the lmms folder. The flag is the expected answer: true for one
    // decaying event, false for anything that repeats, holds or peaks late.
    const std::pair<const char*, bool> cases[] = {
        { "drums/bassdrum_acoustic02.wav", true },
        { "drums/kick02.wav", true },
        { "drums/kick_soft01.wav", true },
        { "drums/crash01.wav", true },
        { "drums/crash02.wav", true },
        { "drums/ride01.wav", true },
        { "drums/hihat_opened01.wav", true },
        { "drums/hihat_opened02.wav", true },
        { "drums/clap01.wav", true },
        { "drums/clap04.wav", true },
        { "drums/tom03.wav", true },
        { "drums/snare_electro01.wav", true },
        { "beats/909beat01.wav", false },
        { "beats/break01.wav", false },
        { "beats/jungle01.wav", false },
        { "beats/house_loop01.wav", false },
        { "beats/rave_kick01.wav", false },
        { "beats/rave_hihat02.wav", false },
        { "beats/electro_beat02.wav", false },
        { "bassloops/briff01.wav", false },
        { "bassloops/techno_bass02.wav", false },
        { "bassloops/tb303_01.wav", false },
        { "stringsnpads/juno_pad01.wav", false },
        { "stringsnpads/strings01.wav", false },
    };
    for (const auto& [path, oneShot] : cases)
    {
        double rate = 0.0;
        const auto mono = monoOf (library.getChildFile ("lmms").getChildFile (path), rate);
        // An unreadable file must stop the test here; its empty data could otherwise match the
        // false cases by accident.
        ASSERT_FALSE (mono.empty()) << path;
        EXPECT_EQ (sv::song::isOneDecayingEvent (mono.data(), (int) mono.size(), rate), oneShot) << path;
    }
}

TEST (OneShot, EdgeInputs)
{
    // The silence lasts 1 s at 48000 Hz, the click about 2 ms. Silence holds no event at all, so
    // it is not one decaying event.
    const std::vector<float> silence (48000, 0.0f), click (100, 0.5f);
    EXPECT_FALSE (sv::song::isOneDecayingEvent (silence.data(), 48000, 48000.0));
    EXPECT_TRUE (sv::song::isOneDecayingEvent (click.data(), 100, 48000.0)); // too short for a second event
    EXPECT_FALSE (sv::song::isOneDecayingEvent (nullptr, 100, 48000.0));
    EXPECT_FALSE (sv::song::isOneDecayingEvent (click.data(), 100, 0.0));
}
