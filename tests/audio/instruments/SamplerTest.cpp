/*
 * Checks how the Sampler picks a zone, sets up a voice and reuses or releases voices. Notes reach
 * it in two ways: startVoice acts at once, so the snapshot can be read straight away, while
 * queueNote waits for renderBlock, which starts or releases the note at its frame offset. Layers
 * have to be set before either, because a voice plays the layer chosen for its note and velocity.
 */
#include "audio/instruments/Sampler.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The sample is a mono sine of amplitude 0.5 that starts at zero, so the first frame of a note is
// silent even when the note has begun.
sv::Sampler::Layer zone (const char* name, float vLow, float vHigh, int nLow = 0, int nHigh = 127, int frames = 48000)
{
    sv::Sampler::Layer layer;
    layer.sample = std::make_shared<juce::AudioBuffer<float>> (1, frames);
    layer.sample->clear();
    for (int i = 0; i < frames; ++i)
        layer.sample->setSample (0, i, 0.5f * std::sin (0.05f * (float) i));
    layer.velocityLow = vLow;
    layer.velocityHigh = vHigh;
    layer.noteLow = nLow;
    layer.noteHigh = nHigh;
    layer.name = name;
    return layer;
}

// The result points into the array passed in, so callers keep the snapshot in a local variable for
// as long as they use the voice.
const sv::Sampler::Voice* firstActive (const std::array<sv::Sampler::Voice, 32>& voices)
{
    for (auto& v : voices)
        if (v.active)
            return &v;
    return nullptr;
}
} // namespace

TEST (Sampler, ZoneChoice)
{
    struct Case
    {
        const char* name;
        int note;
        float velocity;
        const char* expected; // nullptr: nothing starts
    };
    const Case cases[] = {
        { "the later zone wins at a shared edge", 60, 0.5f, "hard" },
        { "soft hit", 60, 0.2f, "soft" },
        { "velocity outside every range: last zone holding the note", 60, 1.2f, "hard" },
        { "note outside every zone", 100, 0.5f, nullptr },
    };
    for (auto& c : cases)
    {
        sv::Sampler sampler;
        sampler.setLayers ({ zone ("soft", 0.0f, 0.5f, 40, 80), zone ("hard", 0.5f, 1.0f, 40, 80) });
        sampler.startVoice (c.note, c.velocity, 0, 1.0f, false);
        const auto voices = sampler.voicesSnapshot();
        auto* v = firstActive (voices);
        if (c.expected == nullptr)
            EXPECT_EQ (v, nullptr) << c.name;
        else
            ASSERT_NE (v, nullptr) << c.name;
        if (v != nullptr && c.expected != nullptr)
            EXPECT_EQ (v->layer->name, c.expected) << c.name;
    }
}

TEST (Sampler, RestrikeReleasesTheKeysOwnVoicesOnly)
{
    sv::Sampler sampler;
    sampler.setLayers ({ zone ("all", 0.0f, 1.0f) });
    sampler.startVoice (60, 0.8f, 0, 1.0f, false);
    sampler.startVoice (72, 0.8f, 0, 0.5f, true); // the octave-up double of 60
    sampler.startVoice (64, 0.8f, 0, 1.0f, false);
    sampler.startVoice (60, 0.8f, 0, 1.0f, false);
    // The double of the second strike also belongs to key 60. It must not release voice 3, the
    // main voice of the same strike, which started just before it.
    sampler.startVoice (72, 0.8f, 0, 0.5f, true);
    auto v = sampler.voicesSnapshot();
    EXPECT_TRUE (v[0].releasing);
    EXPECT_TRUE (v[1].releasing);
    EXPECT_FALSE (v[2].releasing);
    EXPECT_EQ (v[1].note, 60) << "a double carries its key";
    EXPECT_FALSE (v[3].releasing);
    EXPECT_FALSE (v[4].releasing);
}

TEST (Sampler, PitchStartPointLevelAndBrightness)
{
    sv::Sampler sampler;
    sampler.setSampleRate (48000.0);
    auto layer = zone ("all", 0.0f, 1.0f);
    layer.rootNote = 60.0;
    layer.sourceRate = 44100.0;
    sampler.setLayers ({ layer });
    sampler.startAmount = 1.0f;
    sampler.startVoice (67, 1.0f, 0, 1.0f, false);
    auto v = sampler.voicesSnapshot()[0];
    // Note 67 is seven semitones above the root, a ratio of about 1.498; times 44100 / 48000 that
    // is about 1.377 source frames for each output frame.
    EXPECT_DOUBLE_EQ (v.increment, std::pow (2.0, 7.0 / 12.0) * 44100.0 / 48000.0);
    // A full startAmount skips 80% of the sample: 48000 * 0.8 = frame 38400.
    EXPECT_DOUBLE_EQ (v.position, 48000 * 0.8);
    EXPECT_FLOAT_EQ (v.gain, 0.9f);
    EXPECT_NEAR (v.filterCoef, 1.0f - std::exp (-2.0f * 3.14159265f * 20000.0f / 48000.0f), 1e-6f);

    sampler.startVoice (50, 0.0f, 0, 1.0f, false); // silent velocity still a quarter level; 2.5 kHz
    v = sampler.voicesSnapshot()[1];
    EXPECT_FLOAT_EQ (v.gain, 0.25f * 0.9f);
    EXPECT_NEAR (v.filterCoef, 1.0f - std::exp (-2.0f * 3.14159265f * 2500.0f / 48000.0f), 1e-6f);
}

TEST (Sampler, FullPoolTakesTheQuietestVoice)
{
    sv::Sampler sampler;
    sampler.setLayers ({ zone ("all", 0.0f, 1.0f) });
    // Note i starts at frame 2 * i, so after 64 frames the first voice has run for 64 frames and
    // the last, in slot 31, for two. An attack of 2 ms lasts 96 frames, so slot 31 is the quietest
    // and must be the one taken.
    for (int i = 0; i < 32; ++i)
        sampler.queueNote ({ 30 + i, 0.8f, i * 2, true });
    std::vector<float> l (64), r (64);
    sampler.renderBlock (l.data(), r.data(), 64, 48000.0); // later notes are still early in their 2 ms attack
    sampler.queueNote ({ 100, 0.8f, 0, true });
    sampler.renderBlock (l.data(), r.data(), 1, 48000.0);
    auto voices = sampler.voicesSnapshot();
    EXPECT_EQ (voices[31].note, 100);
}

TEST (Sampler, QueuedNotesRenderWithReleaseAndAllocateNothing)
{
    sv::Sampler sampler;
    sampler.setLayers ({ zone ("all", 0.0f, 1.0f) });
    sampler.releaseSeconds = 0.05f;
    std::vector<float> l (256), r (256);
    svtest::ScopedAllocationCount allocations;
    sampler.queueNote ({ 60, 1.0f, 10, true });
    sampler.renderBlock (l.data(), r.data(), 256, 48000.0);
    // The note starts at frame 10, so frame 9 is still silent.
    EXPECT_EQ (l[9], 0.0f);
    EXPECT_NE (l[200], 0.0f);
    sampler.queueNote ({ 60, 0.0f, 0, false });
    // A hundred blocks are 25600 frames, about 0.53 s or more than ten times the release, so the
    // voice has time to end and free its slot.
    for (int i = 0; i < 100; ++i)
        sampler.renderBlock (l.data(), r.data(), 256, 48000.0);
    EXPECT_EQ (allocations.count(), 0u);
    const auto voices = sampler.voicesSnapshot();
    EXPECT_EQ (firstActive (voices), nullptr) << "released voices die away";
}
