// The sound page's loaders as the processor publishes them: the user-sample slot, its texts,
// overview and parameters; the sampler's layers, texts and overview, and the voices a load silences.

#include "PluginTestEnvironment.h"
#include "plugin/ProcessorPeers.h"

#include "support/AudioFixtures.h"

namespace
{
using sv::plugin::HeadlessHost;
using sv::test::TempFolder;

// Loads generated files into the user-sample slot and the sampler, then checks what the processor
// publishes: names, texts, overviews, parameters and sounding voices. A good load replaces what
// was there and a failed one leaves it alone, so the tests first set a recognisable state and then
// look for it. The user sample is passed to the engine as a pointer to a sound the processor keeps
// in a short list, and processed blocks let the audio side move on to a newer one. Texts and
// overviews are read under their spin locks.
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
    for (const auto& v : p.sounds.samplerVoices())
        active += v.active ? 1 : 0;
    return active;
}

/** Counts the host notifications of parameter changes. */
struct ChangeCounter : juce::AudioProcessorListener
{
    juce::StringArray changed;
    void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float) override
    {
        // The index is turned into an ID so that a test can compare names in the order they were
        // reported. A parameter without an ID is skipped.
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
    // Moves both away from the values a load sets, so the checks below can tell a reset from a
    // parameter that was never touched. It is done before the listener is added and so isn't
    // recorded.
    p.parameters.getParameter ("smpStart")->setValueNotifyingHost (0.3f);
    p.parameters.getParameter ("smpTune")->setValueNotifyingHost (0.9f);
    ChangeCounter counter;
    p.addListener (&counter);

    const auto file = toneFile (folder, "Bell A.wav", 440.0, 24000);
    p.sounds.loadSample (file);
    // counter is destroyed before host, so it has to be taken off the processor's listener list
    // before the test ends.
    p.removeListener (&counter);

    const auto* slot = p.engine.userSample.latest();
    ASSERT_NE (slot, nullptr);
    EXPECT_EQ (slot->name, "Bell A");
    EXPECT_EQ (slot->foldSemis, 8.0f);
    EXPECT_EQ (svtest::soundsOf (p).userSounds.size(), 1u);
    // The engine sees the very object that the list owns, not a copy, so an entry must stay in
    // userSounds for as long as the engine can still reach it.
    EXPECT_EQ (svtest::soundsOf (p).userSounds.back().get(), slot);
    EXPECT_EQ (svtest::soundsOf (p).samplePath, file.getFullPathName());
    EXPECT_EQ (svtest::soundsOf (p).sampleName, "Bell A");
    EXPECT_EQ (svtest::soundsOf (p).sampleInfo, "pitch A4");
    {
        const juce::SpinLock::ScopedLockType hold (svtest::soundsOf (p).samplePeaksLock);
        ASSERT_EQ (svtest::soundsOf (p).samplePeaks.size(), 400u);
        // The file peaks at 0.5, so an overview reaching 0.9 is scaled rather than a copy of the
        // file's levels.
        EXPECT_NEAR (*std::max_element (svtest::soundsOf (p).samplePeaks.begin(), svtest::soundsOf (p).samplePeaks.end()), 0.9f, 0.01f);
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
    p.sounds.loadSample (first);
    const auto* loaded = p.engine.userSample.latest();
    // A load resets smpEnd to 1, so the 0.5 that survives below shows that failed loads leave the
    // parameters alone too.
    p.parameters.getParameter ("smpEnd")->setValueNotifyingHost (0.5f);

    // 4095 frames are too few for the loader. Together with a missing file and a broken header
    // this covers three different ways to fail.
    p.sounds.loadSample (toneFile (folder, "short.wav", 220.0, 4095));
    p.sounds.loadSample (folder.file ("missing.wav"));
    folder.file ("broken.wav").replaceWithText ("RIFF....WAVEfmt broken");
    p.sounds.loadSample (folder.file ("broken.wav"));
    EXPECT_EQ (p.engine.userSample.latest(), loaded);
    EXPECT_EQ (svtest::soundsOf (p).samplePath, first.getFullPathName());
    EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue ("smpEnd")->load(), 0.5f);
    EXPECT_EQ (svtest::soundsOf (p).userSounds.size(), 1u);

    for (int i = 0; i < 3; ++i)
    {
        p.sounds.loadSample (toneFile (folder, "n" + juce::String (i) + ".wav", 220.0 * (i + 2), 8000));
        // Without a block between loads the engine would not have left the older sound, which may
        // only be dropped once it is out of use.
        host.process (512); // the audio side moves on to each new sound
    }
    // Four loads succeeded in all: one, n0, n1 and n2. Three are kept and the oldest goes first,
    // which leaves n0 at the front.
    ASSERT_EQ (svtest::soundsOf (p).userSounds.size(), 3u);
    EXPECT_EQ (svtest::soundsOf (p).userSounds.front()->name, "n0");
    EXPECT_EQ (svtest::soundsOf (p).userSounds.back()->name, "n2");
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
    // Writes the soft file again with the same content, just to get its path. The hard one is
    // never passed on: the loader has to find it beside the given file by its name.
    const auto given = toneFile (folder, "Keys_C4_soft.wav", 261.63, 24000, 0.1f);

    ASSERT_TRUE (p.sounds.loadSamplerInstrument (given));
    EXPECT_TRUE (p.sounds.samplerIsOn());
    {
        const juce::SpinLock::ScopedLockType hold (svtest::soundsOf (p).samplerLock);
        EXPECT_EQ (svtest::soundsOf (p).samplerName, "Keys C4 soft");
        EXPECT_EQ (svtest::soundsOf (p).samplerInfo, "2 velocity layers, recorded at C4");
        // Although two files make up the instrument, only the one that was given is remembered.
        EXPECT_EQ (svtest::soundsOf (p).samplerFiles, juce::StringArray (given.getFullPathName()));
        ASSERT_EQ (svtest::soundsOf (p).samplerPeaks.size(), 240u);
        // The files peak at 0.1 and 0.6, so a highest point of 1 means that the overview is scaled
        // to its own maximum.
        EXPECT_FLOAT_EQ (*std::max_element (svtest::soundsOf (p).samplerPeaks.begin(), svtest::soundsOf (p).samplerPeaks.end()), 1.0f);
    }
    EXPECT_EQ (p.sounds.samplerOverviewVersion(), 1);

    // Three voices are started on the sampler directly, so that a load which silences them can be
    // told from one that doesn't.
    for (int note : { 60, 62, 64 })
        svtest::soundsOf (p).sampler.startVoice (note, 0.9f, 0, 1.0f, false);
    EXPECT_EQ (activeVoices (p), 3);

    // A failed load keeps what is loaded, sounding voices included.
    EXPECT_FALSE (p.sounds.loadSamplerInstrument (folder.file ("missing.wav")));
    EXPECT_FALSE (p.sounds.loadSamplerInstrument (folder.dir));
    // 255 frames are too few for an instrument, while the 4800 of Other.wav below are enough.
    EXPECT_FALSE (p.sounds.loadSamplerInstrument (toneFile (folder, "tiny.wav", 440.0, 255)));
    juce::AudioBuffer<float> zeros (2, 48000);
    zeros.clear();
    ASSERT_TRUE (sv::test::writeTestWav (folder.file ("zeros.wav"), zeros, 48000.0));
    // A second of pure silence holds nothing to cut, so the count is 0, and this too is a failed
    // load that leaves the instrument in place.
    EXPECT_EQ (p.sounds.loadVocalChops (folder.file ("zeros.wav")), 0);
    EXPECT_EQ (activeVoices (p), 3);
    // The version rises only with a successful load, so a display that compares it won't redraw
    // for a failed one.
    EXPECT_EQ (p.sounds.samplerOverviewVersion(), 1);
    {
        const juce::SpinLock::ScopedLockType hold (svtest::soundsOf (p).samplerLock);
        EXPECT_EQ (svtest::soundsOf (p).samplerInfo, "2 velocity layers, recorded at C4");
    }

    ASSERT_TRUE (p.sounds.loadSamplerInstrument (toneFile (folder, "Other.wav", 440.0, 4800)));
    EXPECT_EQ (activeVoices (p), 0) << "a load silences every voice";
    EXPECT_EQ (p.sounds.samplerOverviewVersion(), 2);
}

TEST (Loaders, ChopsGoOnTheKeysFromC3AndAreSavedAsChops)
{
    TempFolder folder;
    HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();
    juce::AudioBuffer<float> audio (2, 48000);
    audio.clear();
    // Three bursts of 7200 frames, 0.15 seconds each, start 0.3 seconds apart. That leaves 0.15
    // seconds of silence between them, and the cutter should find exactly three pieces.
    for (double start : { 0.1, 0.4, 0.7 })
    {
        auto burst = sv::test::sine (330.0, 48000.0, 7200, 2, 0.5f);
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, (int) (start * 48000.0), burst, ch, 0, 7200);
    }
    const auto file = folder.file ("Hey Ho.wav");
    ASSERT_TRUE (sv::test::writeTestWav (file, audio, 48000.0));
    // Empties the sampler first, so the layers checked below can only come from the chops.
    svtest::soundsOf (p).sampler.setLayers ({});

    EXPECT_EQ (p.sounds.loadVocalChops (file), 3);
    EXPECT_TRUE (p.sounds.samplerIsOn());
    {
        const juce::SpinLock::ScopedLockType hold (svtest::soundsOf (p).samplerLock);
        EXPECT_EQ (svtest::soundsOf (p).samplerName, "chops of Hey Ho");
        EXPECT_EQ (svtest::soundsOf (p).samplerInfo, "3 chops on C3 to D3: play them in Play mode");
        // The prefix is what tells chops from an instrument loaded from the same path, so whatever
        // reads this list back has to look for it.
        EXPECT_EQ (svtest::soundsOf (p).samplerFiles, juce::StringArray ("chops:" + file.getFullPathName()));
        EXPECT_EQ (svtest::soundsOf (p).samplerPeaks.size(), 240u);
    }
    // chop 2 answers its own key only, and a new hit on it stops the one playing
    svtest::soundsOf (p).sampler.startVoice (49, 1.0f, 0, 1.0f, false);
    // C3 is note 48, so the three chops sit on 48, 49 and 50. Notes 47 and 51 lie just outside on
    // either side and must start nothing, which leaves the voice on 49 as the only one.
    svtest::soundsOf (p).sampler.startVoice (47, 1.0f, 0, 1.0f, false);
    svtest::soundsOf (p).sampler.startVoice (51, 1.0f, 0, 1.0f, false);
    EXPECT_EQ (activeVoices (p), 1);
}

TEST (Loaders, RealLibrarySounds)
{
    const auto root = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (root, "lmms/stringsnpads/strings01.wav", "lmms/drums/kick_soft01.wav", "lmms/beats/break01.wav");
    HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();

    p.sounds.loadSample (root.getChildFile ("lmms/stringsnpads/strings01.wav"));
    ASSERT_NE (p.engine.userSample.latest(), nullptr);
    // Both texts are accepted because a recorded string sound may or may not give a clear pitch;
    // the test pins the wording, not the outcome.
    EXPECT_TRUE (svtest::soundsOf (p).sampleInfo.startsWith ("pitch ") || svtest::soundsOf (p).sampleInfo == "texture (no clear pitch)")
        << svtest::soundsOf (p).sampleInfo;

    ASSERT_TRUE (p.sounds.loadSamplerInstrument (root.getChildFile ("lmms/drums/kick_soft01.wav")));
    {
        const juce::SpinLock::ScopedLockType hold (svtest::soundsOf (p).samplerLock);
        EXPECT_TRUE (svtest::soundsOf (p).samplerInfo.startsWith ("1 layer, softer plays darker, recorded at "))
            << svtest::soundsOf (p).samplerInfo;
    }

    const int chops = p.sounds.loadVocalChops (root.getChildFile ("lmms/beats/break01.wav"));
    // How many pieces a real drum loop yields isn't fixed here, only that it is cut at all and
    // stays within 24.
    EXPECT_GT (chops, 1);
    EXPECT_LE (chops, 24);
    // Blocks are processed after all three loads, so the audio side runs with the new sounds in
    // place and must not put out infinities or NaNs.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE (host.process (512).finite);
}
