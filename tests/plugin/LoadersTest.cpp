// The sound page's loaders as the processor publishes them: the user-sample slot, its texts,
// overview and parameters; the sampler's layers, texts and overview, and the voices a load silences.

#include "PluginTestEnvironment.h"

#include "support/AudioFixtures.h"

namespace
{
using sv::plugin::HeadlessHost;
using sv::test::TempFolder;

juce::File toneFile (const TempFolder& folder, const juce::String& name, double hz, int length, float level = 0.5f)
{
    const auto file = folder.file (name);
    EXPECT_TRUE (sv::test::writeTestWav (file, sv::test::sine (hz, 48000.0, length, 2, level), 48000.0));
    return file;
}

juce::String textOf (SkyvendaleProcessor& p, const char* id)
{
    return p.parameters.getParameter (id)->getCurrentValueAsText();
}

int activeVoices (const SkyvendaleProcessor& p)
{
    int active = 0;
    for (const auto& v : p.sampler.voicesSnapshot())
        active += v.active ? 1 : 0;
    return active;
}

/** Counts the host notifications of parameter changes. */
struct ChangeCounter : juce::AudioProcessorListener
{
    juce::StringArray changed;
    void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float) override
    {
        if (auto* q = dynamic_cast<juce::RangedAudioParameter*> (p->getParameters()[index]))
            changed.add (q->getParameterID());
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};
} // namespace

TEST (Loaders, ASampleIsPublishedWithItsTextsOverviewAndParameters)
{
    TempFolder folder;
    HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();
    p.parameters.getParameter ("smpStart")->setValueNotifyingHost (0.3f);
    p.parameters.getParameter ("smpTune")->setValueNotifyingHost (0.9f);
    ChangeCounter counter;
    p.addListener (&counter);

    const auto file = toneFile (folder, "Bell A.wav", 440.0, 24000);
    p.loadSample (file);
    p.removeListener (&counter);

    const auto* slot = p.engine.userSample.latest();
    ASSERT_NE (slot, nullptr);
    EXPECT_EQ (slot->name, "Bell A");
    EXPECT_EQ (slot->foldSemis, 8.0f);
    EXPECT_EQ (p.userSounds.size(), 1u);
    EXPECT_EQ (p.userSounds.back().get(), slot);
    EXPECT_EQ (p.samplePath, file.getFullPathName());
    EXPECT_EQ (p.sampleName, "Bell A");
    EXPECT_EQ (p.sampleInfo, "pitch A4");
    {
        const juce::SpinLock::ScopedLockType hold (p.samplePeaksLock);
        ASSERT_EQ (p.samplePeaks.size(), 400u);
        EXPECT_NEAR (*std::max_element (p.samplePeaks.begin(), p.samplePeaks.end()), 0.9f, 0.01f);
    }
    EXPECT_EQ (textOf (p, "sound"), "Your Sample");
    EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue ("smpStart")->load(), 0.0f);
    EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue ("smpEnd")->load(), 1.0f);
    EXPECT_NEAR (p.parameters.getRawParameterValue ("smpTune")->load(), 0.0f, 1e-5f);
    EXPECT_EQ (counter.changed, juce::StringArray ({ "smpStart", "smpEnd", "smpTune", "sound" })) << "the host is told, in order";
}

TEST (Loaders, AFailedSampleLoadChangesNothingAndFourLoadsKeepThree)
{
    TempFolder folder;
    HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();
    const auto first = toneFile (folder, "one.wav", 220.0, 8000);
    p.loadSample (first);
    const auto* loaded = p.engine.userSample.latest();
    p.parameters.getParameter ("smpEnd")->setValueNotifyingHost (0.5f);

    p.loadSample (toneFile (folder, "short.wav", 220.0, 4095));
    p.loadSample (folder.file ("missing.wav"));
    folder.file ("broken.wav").replaceWithText ("RIFF....WAVEfmt broken");
    p.loadSample (folder.file ("broken.wav"));
    EXPECT_EQ (p.engine.userSample.latest(), loaded);
    EXPECT_EQ (p.samplePath, first.getFullPathName());
    EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue ("smpEnd")->load(), 0.5f);
    EXPECT_EQ (p.userSounds.size(), 1u);

    for (int i = 0; i < 3; ++i)
    {
        p.loadSample (toneFile (folder, "n" + juce::String (i) + ".wav", 220.0 * (i + 2), 8000));
        host.process (512); // the audio side moves on to each new sound
    }
    ASSERT_EQ (p.userSounds.size(), 3u);
    EXPECT_EQ (p.userSounds.front()->name, "n0");
    EXPECT_EQ (p.userSounds.back()->name, "n2");
    EXPECT_EQ (p.engine.userSample.latest()->name, "n2");
}

TEST (Loaders, AnInstrumentReplacesTheLayersSilencesTheVoicesAndDescribesItself)
{
    TempFolder folder;
    HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();
    toneFile (folder, "Keys_C4_soft.wav", 261.63, 24000, 0.1f);
    toneFile (folder, "Keys_C4_hard.wav", 261.63, 24000, 0.6f);
    const auto given = toneFile (folder, "Keys_C4_soft.wav", 261.63, 24000, 0.1f);

    ASSERT_TRUE (p.loadSamplerInstrument (given));
    EXPECT_TRUE (p.samplerOn.load());
    {
        const juce::SpinLock::ScopedLockType hold (p.samplerLock);
        EXPECT_EQ (p.samplerName, "Keys C4 soft");
        EXPECT_EQ (p.samplerInfo, "2 velocity layers, recorded at C4");
        EXPECT_EQ (p.samplerFiles, juce::StringArray (given.getFullPathName()));
        ASSERT_EQ (p.samplerPeaks.size(), 240u);
        EXPECT_FLOAT_EQ (*std::max_element (p.samplerPeaks.begin(), p.samplerPeaks.end()), 1.0f);
    }
    EXPECT_EQ (p.samplerPeaksVersion.load(), 1);

    for (int note : { 60, 62, 64 })
        p.sampler.startVoice (note, 0.9f, 0, 1.0f, false);
    EXPECT_EQ (activeVoices (p), 3);

    // A failed load keeps what is loaded, sounding voices included.
    EXPECT_FALSE (p.loadSamplerInstrument (folder.file ("missing.wav")));
    EXPECT_FALSE (p.loadSamplerInstrument (folder.dir));
    EXPECT_FALSE (p.loadSamplerInstrument (toneFile (folder, "tiny.wav", 440.0, 255)));
    juce::AudioBuffer<float> zeros (2, 48000);
    zeros.clear();
    ASSERT_TRUE (sv::test::writeTestWav (folder.file ("zeros.wav"), zeros, 48000.0));
    EXPECT_EQ (p.loadVocalChops (folder.file ("zeros.wav")), 0);
    EXPECT_EQ (activeVoices (p), 3);
    EXPECT_EQ (p.samplerPeaksVersion.load(), 1);
    {
        const juce::SpinLock::ScopedLockType hold (p.samplerLock);
        EXPECT_EQ (p.samplerInfo, "2 velocity layers, recorded at C4");
    }

    ASSERT_TRUE (p.loadSamplerInstrument (toneFile (folder, "Other.wav", 440.0, 4800)));
    EXPECT_EQ (activeVoices (p), 0) << "a load silences every voice";
    EXPECT_EQ (p.samplerPeaksVersion.load(), 2);
}

TEST (Loaders, ChopsGoOnTheKeysFromC3AndAreSavedAsChops)
{
    TempFolder folder;
    HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();
    juce::AudioBuffer<float> audio (2, 48000);
    audio.clear();
    for (double start : { 0.1, 0.4, 0.7 })
    {
        auto burst = sv::test::sine (330.0, 48000.0, 7200, 2, 0.5f);
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, (int) (start * 48000.0), burst, ch, 0, 7200);
    }
    const auto file = folder.file ("Hey Ho.wav");
    ASSERT_TRUE (sv::test::writeTestWav (file, audio, 48000.0));
    p.sampler.setLayers ({});

    EXPECT_EQ (p.loadVocalChops (file), 3);
    EXPECT_TRUE (p.samplerOn.load());
    {
        const juce::SpinLock::ScopedLockType hold (p.samplerLock);
        EXPECT_EQ (p.samplerName, "chops of Hey Ho");
        EXPECT_EQ (p.samplerInfo, "3 chops on C3 to D3: play them in Play mode");
        EXPECT_EQ (p.samplerFiles, juce::StringArray ("chops:" + file.getFullPathName()));
        EXPECT_EQ (p.samplerPeaks.size(), 240u);
    }
    // chop 2 answers its own key only, and a new hit on it stops the one playing
    p.sampler.startVoice (49, 1.0f, 0, 1.0f, false);
    p.sampler.startVoice (47, 1.0f, 0, 1.0f, false);
    p.sampler.startVoice (51, 1.0f, 0, 1.0f, false);
    EXPECT_EQ (activeVoices (p), 1);
}

TEST (Loaders, RealLibrarySounds)
{
    const auto root = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (root, "lmms/stringsnpads/strings01.wav", "lmms/drums/kick_soft01.wav", "lmms/beats/break01.wav");
    HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();

    p.loadSample (root.getChildFile ("lmms/stringsnpads/strings01.wav"));
    ASSERT_NE (p.engine.userSample.latest(), nullptr);
    EXPECT_TRUE (p.sampleInfo.startsWith ("pitch ") || p.sampleInfo == "texture (no clear pitch)") << p.sampleInfo;

    ASSERT_TRUE (p.loadSamplerInstrument (root.getChildFile ("lmms/drums/kick_soft01.wav")));
    {
        const juce::SpinLock::ScopedLockType hold (p.samplerLock);
        EXPECT_TRUE (p.samplerInfo.startsWith ("1 layer, softer plays darker, recorded at ")) << p.samplerInfo;
    }

    const int chops = p.loadVocalChops (root.getChildFile ("lmms/beats/break01.wav"));
    EXPECT_GT (chops, 1);
    EXPECT_LE (chops, 24);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE (host.process (512).finite);
}
