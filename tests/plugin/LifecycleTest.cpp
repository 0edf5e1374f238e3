// The processor's life: what the constructor starts and decides, what prepareToPlay sizes, what the
// destructor waits for, and the start-up environment.

#include "PluginTestEnvironment.h"

#include "audio/engine/DemoTap.h"
#include "plugin/ProcessorPeers.h"
#include "song/files/WavFileWriter.h"

#include <chrono>
#include <thread>

namespace
{
using sv::plugin::HeadlessHost;

// Builds real processors in a headless host and checks what construction, prepare and destruction
// leave behind. Settings from the environment are read while the processor is built, so those
// tests set the variable before creating the host. prepare then sizes buffers and limiters,
// process runs blocks, and destroy must wait until the job counter is back to zero. Timers fire on
// the message thread, so their ticks are counted after pumping messages. Most state belongs to one
// processor, but the demo tap is shared by all of them in the process.
TEST (Lifecycle, FixedAnswersToTheHost)
{
    HeadlessHost host;
    auto& p = host.processor();
    EXPECT_EQ (p.getName(), "Brakkensol");
    EXPECT_EQ (p.getTailLengthSeconds(), 8.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.parameters.state.getType().toString(), "Skyvendale");
}

TEST (Lifecycle, ThePlaceIsTokyoAndItsSeedIsTheHashOfItsName)
{
    HeadlessHost host;
    auto& p = host.processor();
    EXPECT_EQ (svtest::skyOf (p).city, "Tokyo");
    EXPECT_EQ (svtest::skyOf (p).country, "Japan");
    EXPECT_DOUBLE_EQ (svtest::skyOf (p).latitude, 35.6895);
    EXPECT_DOUBLE_EQ (svtest::skyOf (p).longitude, 139.6917);

    // This is the 32-bit FNV-1a hash of the lower-case name: xor first, then multiply, with the
    // product wrapping at 32 bits. The seed is the same bits seen as an int, so it can be
    // negative.
    std::uint32_t h = 2166136261u;
    for (char c : std::string ("tokyo"))
        h = (h ^ (std::uint8_t) c) * 16777619u;
    EXPECT_EQ (p.sky.placeSeed(), (int) h);
    EXPECT_EQ (p.engine.placeId, p.sky.placeSeed());
    EXPECT_EQ (p.engine.autoPeriod, -1);

    // Per code point, so a name beyond ASCII hashes its characters, not its bytes.
    EXPECT_EQ (SkyvendaleProcessor::placeSeedOf (juce::String::charToString ((juce::juce_wchar) 0x00e9)),
               (int) ((2166136261u ^ 0xe9u) * 16777619u));
}

TEST (Lifecycle, TheConstructorStartsTheWeatherAndTheTimersButNotTheVoiceOrRecordThreads)
{
    HeadlessHost host;
    auto& p = host.processor();
    EXPECT_TRUE (p.sky.client().isThreadRunning());
    EXPECT_EQ (p.sky.client().getThreadName(), "Sky Vendale weather");
    EXPECT_FALSE (p.voice.isThreadRunning());
    EXPECT_EQ (p.voice.getThreadName(), "Brakkensol voice");
    EXPECT_FALSE (svtest::takesOf (p).recordThread.isThreadRunning());
    EXPECT_EQ (svtest::takesOf (p).recordThread.getThreadName(), "Brakkensol record");
    EXPECT_TRUE (p.isTimerRunning());
    EXPECT_EQ (p.getTimerInterval(), 500);
    EXPECT_TRUE (p.automation.isRunning());

    // 200 ms of pumping is ample for two automation ticks yet well below the 500 ms of the
    // processor's own timer.
    HeadlessHost::pumpMessages (200);
    EXPECT_GE (p.automation.ticks(), 2);

    // The engine starts on the manual weather.
    EXPECT_EQ (p.engine.weather, p.getManualWeather());
}

TEST (Lifecycle, BuffersAreSizedToTheBlockButNeverBelow4096)
{
    // The size is the larger of the block and 4096: 64 still gives 4096, and 8192 is taken as it
    // is.
    const std::pair<int, int> cases[] = { { 512, 4096 }, { 64, 4096 }, { 4096, 4096 }, { 8192, 8192 } };
    for (auto [block, expected] : cases)
    {
        HeadlessHost host;
        auto& p = host.processor();
        host.prepare (48000.0, block);
        for (auto& s : svtest::processorOf (p).scratch)
            EXPECT_EQ ((int) s.size(), expected) << block;
        for (auto& b : svtest::processorOf (p).blockBuffers)
            EXPECT_EQ ((int) b.size(), expected) << block;
        for (auto& b : svtest::takesOf (p).recordBuffers)
            EXPECT_EQ ((int) b.size(), expected) << block;
        // Only a lower bound can be checked, since a vector may reserve more than it was asked
        // for. The room is there after prepare, before any block is processed.
        EXPECT_GE (svtest::padsOf (p).liveNotes.capacity(), 1024u);
    }
}

TEST (Lifecycle, LookaheadFollowsTheRate)
{
    // The values fit 4 ms of samples cut to a whole number, with a floor of 16: 44100 * 0.004 =
    // 176.4 gives 176, while 2000 would give 8 and 2249 just under 9, so both become 16.
    const std::pair<double, int> cases[] = { { 48000.0, 192 }, { 44100.0, 176 }, { 96000.0, 384 }, { 2000.0, 16 }, { 2249.0, 16 } };
    for (auto [rate, lookahead] : cases)
    {
        HeadlessHost host;
        auto& p = host.processor();
        host.prepare (rate, 512);
        EXPECT_EQ (svtest::masteringOf (p).limiter.getLookahead(), lookahead) << rate;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (svtest::masteringOf (p).masters[(size_t) i].getLookahead(), lookahead) << rate << " stage " << i;
        // 0.8912509 is -1 dB as a linear factor, 10 to the power of -1/20.
        EXPECT_NEAR (svtest::masteringOf (p).limiter.getCeiling(), 0.8912509f, 1e-6);
        EXPECT_EQ (sv::demo::tap().sampleRate.load(), rate);
    }
}

TEST (Lifecycle, TheTakeBufferOnlyGrowsAndTheRateFollowsTheLastPrepare)
{
    HeadlessHost host;
    auto& p = host.processor();
    EXPECT_EQ (svtest::takesOf (p).voiceTakeBuffer.getNumSamples(), 0);
    for (double rate : { 48000.0, 96000.0, 44100.0 })
        host.prepare (rate, 512);
    // The rates go up and then down on purpose. The size is 60 seconds at the highest rate, 96000
    // * 60 = 5760000 frames; 44100 needs only 2646000, so the buffer is left alone while the
    // stored rate changes. Code that turns seconds into frames must therefore use the rate, not
    // the buffer length.
    EXPECT_EQ (svtest::takesOf (p).voiceTakeBuffer.getNumChannels(), 2);
    EXPECT_EQ (svtest::takesOf (p).voiceTakeBuffer.getNumSamples(), 5760000);
    EXPECT_EQ (svtest::takesOf (p).voiceTakeRate, 44100.0);
}

TEST (Lifecycle, PreparingTwiceEqualsPreparingOnce)
{
    HeadlessHost once, twice;
    once.prepare (48000.0, 512);
    twice.prepare (48000.0, 512);
    twice.prepare (48000.0, 512);

    auto& a = once.processor();
    auto& b = twice.processor();
    EXPECT_EQ (a.takes.voiceCapture().getNumSamples(), b.takes.voiceCapture().getNumSamples());
    EXPECT_EQ (svtest::padsOf (a).liveNotes.capacity(), svtest::padsOf (b).liveNotes.capacity());
    EXPECT_EQ (svtest::processorOf (a).scratch[0].size(), svtest::processorOf (b).scratch[0].size());
    EXPECT_EQ (svtest::processorOf (a).blockBuffers[5].size(), svtest::processorOf (b).blockBuffers[5].size());
    EXPECT_EQ (svtest::masteringOf (a).limiter.getLookahead(), svtest::masteringOf (b).limiter.getLookahead());

    // Both then play the same blocks.
    for (auto* host : { &once, &twice })
    {
        // Both hosts get the same tempo, play state and parameter, so the prepare count is the
        // only difference between them.
        host->playHead.bpm = 100.0;
        host->playHead.playing = true;
        host->processor().parameters.getParameter ("play")->setValueNotifyingHost (1.0f);
    }
    for (int i = 0; i < 100; ++i)
    {
        once.process (512);
        twice.process (512);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 512; ++s)
                ASSERT_EQ (once.output().getSample (c, s), twice.output().getSample (c, s)) << "block " << i;
    }
}

TEST (Lifecycle, PreparingAgainClearsTheOutputLimiter)
{
    HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();
    // The limiter runs only while a song plays: drive it into gain reduction directly.
    std::vector<float> left (512, 0.9f), right (512, -0.9f);
    // Stops as soon as the gain has dropped, and after 20 blocks at the latest, so a limiter that
    // never reacts can't hang the test.
    for (int i = 0; i < 20 && svtest::masteringOf (p).limiter.getGain() > 0.99f; ++i)
        svtest::masteringOf (p).limiter.process (left.data(), right.data(), 512, 24.0f);
    // Without this the check below would pass on a limiter that had never reduced anything.
    ASSERT_LT (svtest::masteringOf (p).limiter.getGain(), 0.99f);
    host.prepare (48000.0, 512);
    EXPECT_EQ (svtest::masteringOf (p).limiter.getGain(), 1.0f);
}

TEST (Lifecycle, TheDestructorWaitsForALateJob)
{
    HeadlessHost host;
    auto& p = host.processor();
    std::atomic<bool> finished{ false };
    // Raised before the thread starts, so destroy can't find the count at zero and finish early.
    p.jobs++;
    std::thread job (
        [&]
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (150));
            finished = true;
            // Once the count drops the processor may be destroyed, so nothing after this line may
            // touch it. finished is set before it for the same reason: the destructor's return
            // then proves that the job's work was done.
            p.jobs--; // the last step, as every background job does
        });
    const auto start = std::chrono::steady_clock::now();
    host.destroy();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE (finished.load());
    // The clock starts after the thread does, so part of the 150 ms may already have passed; the
    // 10 ms of slack allow for that.
    EXPECT_GE (waited, std::chrono::milliseconds (140));
    // The thread has to be joined even though its work is over, because destroying a joinable
    // std::thread ends the program.
    job.join();
}

TEST (Lifecycle, TheDawTempoComesFromTheEnvironment)
{
    // A leading number counts and the rest is ignored, so "120 bpm" gives 120. A text without a
    // number and an unset variable both give 0.
    const std::pair<const char*, double> cases[] = {
        { "92.5", 92.5 }, { "abc", 0.0 }, { "120 bpm", 120.0 }, { "", 0.0 }, { nullptr, 0.0 }
    };
    for (auto [text, bpm] : cases)
    {
        svtest::ScopedEnv env ("SV_DAW_BPM", text);
        HeadlessHost host;
        // The null text of the unset case is swapped for a word, as a null char pointer must not
        // be streamed.
        EXPECT_EQ (svtest::transportOf (host.processor()).hostBpm.load(), bpm) << (text ? text : "(unset)");
    }
}

TEST (Lifecycle, OnlyAnAbsoluteReadableSampleIsLoaded)
{
    const auto folder = svtest::pluginTestFolder().getChildFile ("samples");
    folder.createDirectory();
    const auto wav = folder.getChildFile ("tone.wav");
    {
        // The writer lives in its own block, so it is finished and gone before a processor opens
        // the file.
        sv::song::WavFileWriter writer (wav, 48000.0, 1, 16);
        std::vector<float> tone (4800);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.5f * std::sin (0.05f * (float) i);
        const float* channels[] = { tone.data() };
        ASSERT_TRUE (writer.write (channels, (int) tone.size()));
        ASSERT_TRUE (writer.finish());
    }
    const auto broken = folder.getChildFile ("broken.wav");
    broken.replaceWithText ("RIFF and nothing after");

    const auto previous = juce::File::getCurrentWorkingDirectory();
    // Makes "tone.wav" a path that would really open from here. Its refusal is then due to being
    // relative, not to the file being absent.
    folder.setAsCurrentWorkingDirectory();
    struct Case
    {
        juce::String path;
        bool loaded;
    };
    const Case cases[] = { { wav.getFullPathName(), true },
                           { "tone.wav", false },
                           { broken.getFullPathName(), false },
                           { folder.getChildFile ("missing.wav").getFullPathName(), false } };
    for (auto& c : cases)
    {
        svtest::ScopedEnv env ("SV_LOAD_SAMPLE", c.path.toRawUTF8());
        HeadlessHost host;
        EXPECT_EQ (svtest::soundsOf (host.processor()).samplePath.isNotEmpty(), c.loaded) << c.path;
    }
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    previous.setAsCurrentWorkingDirectory();
}

TEST (Lifecycle, AReferenceInTheEnvironmentStartsASongWithoutAnyUserAction)
{
    const auto missing = svtest::pluginTestFolder().getChildFile ("no such reference.wav");
    svtest::ScopedEnv env ("SV_SONG_REF", missing.getFullPathName().toRawUTF8());
    HeadlessHost host;
    auto& song = host.processor().song;
    // The job takes the request and reports on it through its status; this file can't be analysed.
    const auto until = juce::Time::getMillisecondCounter() + 20000;
    // Sleeping is enough here: the job has to move on by itself, without the message loop. The
    // 20-second limit only ends the wait, and the check below decides.
    while (song.getStatus().stage == sv::song::Stage::idle && juce::Time::getMillisecondCounter() < until)
        juce::Thread::sleep (5);
    EXPECT_NE (song.getStatus().stage, sv::song::Stage::idle);
}

TEST (Lifecycle, ASecondProcessorHasItsOwnThreadsTimersAndSeedButSharesTheTap)
{
    HeadlessHost first, second;
    first.prepare (48000.0, 512);
    second.prepare (44100.0, 256);
    auto& a = first.processor();
    auto& b = second.processor();

    EXPECT_NE (&a.sky.client(), &b.sky.client());
    EXPECT_TRUE (a.sky.client().isThreadRunning());
    EXPECT_TRUE (b.sky.client().isThreadRunning());
    // The addresses differ while the values match: each processor keeps its own seed, and both
    // start in the same place.
    EXPECT_NE (&svtest::skyOf (a).placeSeed, &svtest::skyOf (b).placeSeed);
    EXPECT_EQ (a.sky.placeSeed(), b.sky.placeSeed());
    HeadlessHost::pumpMessages (150);
    EXPECT_GE (a.automation.ticks(), 1);
    EXPECT_GE (b.automation.ticks(), 1);

    // Destroying the first processor must not stop the second one's weather thread.
    first.destroy();
    EXPECT_TRUE (b.sky.client().isThreadRunning());
    // built or not by the prepares (only a demo needs it), the tap records at the last prepared rate
    EXPECT_EQ (sv::demo::tap().sampleRate.load(), 44100.0);
    second.process (256); // the survivor still plays
}
} // namespace
