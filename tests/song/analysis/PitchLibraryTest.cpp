// Checks on real recordings from the test sample library (SV_TEST_LIBRARY; see support/TestLibrary.h).

#include "support/TestLibrary.h"

#include "song/analysis/DrumHits.h"
#include "song/analysis/PitchTrack.h"
#include "song/analysis/SamplePitch.h"
#include "song/analysis/Tune.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
// A decoded file at its own rate. An empty buffer with rate 0 means that it could not be read.
struct Loaded
{
    juce::AudioBuffer<float> buffer;
    double rate = 0.0;
};

// Does not report a failure itself, so each test asserts that there are samples before it goes on.
Loaded load (const juce::String& relative)
{
    Loaded a;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (sv::test::testLibrary().getChildFile (relative)));
    if (reader == nullptr)
        return a;
    a.rate = reader->sampleRate;
    a.buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&a.buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    return a;
}

std::vector<float> mono (const juce::AudioBuffer<float>& b)
{
    std::vector<float> m ((size_t) b.getNumSamples());
    // For a mono file the second index is min (1, 2) - 1 = 0, so channel 0 is read twice and keeps
    // its level. With two or more channels it is 1, and further channels are ignored.
    for (int i = 0; i < b.getNumSamples(); ++i)
        m[(size_t) i] = 0.5f * (b.getSample (0, i) + b.getSample (std::min (b.getNumChannels(), 2) - 1, i));
    return m;
}
} // namespace

TEST (PitchLibrary, InstrumentSamplesReadAtTheirNotes)
{
    const std::pair<const char*, int> samples[] = { { "lmms/instruments/church_organ01.wav", 69 },
                                                    { "lmms/instruments/church_organ04.wav", 45 },
                                                    { "lmms/instruments/piano01.wav", 60 },
                                                    { "lmms/instruments/trumpet01.wav", 69 },
                                                    { "lmms/instruments/violin_pizzicato01.wav", 67 } };
    SV_NEED_TEST_LIBRARY (sv::test::testLibrary(), "lmms/instruments");
    for (auto [path, note] : samples)
    {
        const auto a = load (path);
        ASSERT_GT (a.buffer.getNumSamples(), 0) << path;
        const double hz = sv::song::detectPitch (mono (a.buffer), a.rate);
        ASSERT_GT (hz, 0.0) << path;
        // Converts Hz to a MIDI note: 440 Hz gives 69 and 110 Hz gives 69 - 24 = 45. The
        // difference is not folded by octave, so a reading one octave off fails by 12.
        EXPECT_NEAR (69.0 + 12.0 * std::log2 (hz / 440.0), note, 0.3) << path;
    }
}

TEST (PitchLibrary, TrackerAndTunerOnAnOrganNote)
{
    SV_NEED_TEST_LIBRARY (sv::test::testLibrary(), "lmms/instruments/church_organ01.wav");
    const auto a = load ("lmms/instruments/church_organ01.wav");
    ASSERT_GT (a.buffer.getNumSamples(), 0);
    const int hop = sv::song::tune::tuningHop (a.rate);
    auto pitch = sv::song::tune::track (mono (a.buffer), a.rate, hop);
    std::vector<double> voiced;
    // The track holds one value per hop, and 0 marks a hop without a pitch. Those are left out, as
    // they would pull the median down.
    for (double p : pitch)
        if (p > 0.0)
            voiced.push_back (p);
    // This also makes sure that voiced is not empty, which the median below relies on.
    ASSERT_GT (voiced.size(), pitch.size() / 2);
    // Only the middle element has to be in its sorted place, so a full sort is not needed. The
    // median ignores a few stray hops at the attack or the end.
    std::nth_element (voiced.begin(), voiced.begin() + (long) voiced.size() / 2, voiced.end());
    EXPECT_NEAR (voiced[voiced.size() / 2], 69.0, 0.1);

    const auto tuned = sv::song::tune::apply (a.buffer, a.rate, sv::song::tune::hardSettings (0, 0));
    // Tuning must change the pitch without changing the length, or the result would no longer line
    // up with its source.
    EXPECT_EQ (tuned.getNumSamples(), a.buffer.getNumSamples());
    EXPECT_EQ (tuned.getNumChannels(), 2);
}

TEST (PitchLibrary, DrumLoopHitsAreOrderedAndApart)
{
    SV_NEED_TEST_LIBRARY (sv::test::testLibrary(), "lmms/beats");
    for (const char* path : { "lmms/beats/909beat01.wav", "lmms/beats/break01.wav", "lmms/beats/house_loop01.wav" })
    {
        const auto a = load (path);
        ASSERT_GT (a.buffer.getNumSamples(), 0) << path;
        const auto hits = sv::song::slice::findHits (a.buffer, a.rate);
        ASSERT_GE (hits.size(), 4u) << path;
        // Positions are in samples. At 44100 Hz the gap must exceed 2646 - 220 = 2426 samples,
        // about 55 ms, which also proves that the hits are in rising order.
        for (size_t i = 1; i < hits.size(); ++i)
            EXPECT_GT (hits[i].pos - hits[i - 1].pos, (int) (0.06 * a.rate) - (int) (0.005 * a.rate)) << path;
        // findHits may label a hit with one of these five notes only; a new label there has to be
        // added here.
        for (const auto& h : hits)
            EXPECT_TRUE (h.note == 36 || h.note == 38 || h.note == 42 || h.note == 46 || h.note == 70);
    }
}
