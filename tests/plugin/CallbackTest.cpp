// The audio callback's block: weather, channels, the input copies, MIDI out, the recent notes, and
// nothing allocated on the audio thread with every stage busy.

#include "PluginTestEnvironment.h"
#include "StemFiles.h"

#include "plugin/ProcessorBlockParts.h"
#include "plugin/ProcessorPeers.h"
#include "support/AllocationCounter.h"

namespace
{
using sv::plugin::HeadlessHost;

// Takes the value in the parameter's own units and converts it, since setValueNotifyingHost
// expects 0 to 1. The id must belong to an existing parameter, as the pointer is used at once.
void set (SkyvendaleProcessor& p, const char* id, float value)
{
    auto* q = p.parameters.getParameter (id);
    q->setValueNotifyingHost (q->convertTo0to1 (value));
}

// The engine plays its own music: the SOUND page is open and "play" is on.
void playEngine (SkyvendaleProcessor& p)
{
    p.pads.setSoundPageShown (true);
    set (p, "play", 1.0f);
}

// Each gain is set to -100 dB, a factor of 0.00001. Even a full-scale signal would then stay below
// the 0.001 threshold, so a louder peak shows that they were not applied. The 400 blocks give the
// engine about 4.3 s to sound.
TEST (Callback, WithoutASongNothingTouchesTheLiveInstrumentsLevel)
{
    HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();
    playEngine (p);
    p.mastering.bus().gain = -100.0f;          // silence, were the master volume applied
    p.mastering.setPlaybackMakeupDb (-100.0f); // and the limiter
    p.mastering.setOn (true);
    p.mastering.setPreset (1);
    svtest::masteringOf (p).masterGainDb = -100.0f;

    float peak = 0.0f;
    for (int i = 0; i < 400; ++i)
    {
        const auto r = host.process (512);
        // Checked before the peak is updated, because comparisons with NaN are false and std::max
        // could hide one.
        ASSERT_TRUE (r.finite);
        peak = std::max ({ peak, r.peakLeft, r.peakRight });
    }
    EXPECT_GT (peak, 0.001f);
    EXPECT_FALSE (svtest::transportOf (p).songRolling.load());
}

TEST (Callback, TheEngineRestsWhileTheSoundPageIsHiddenOrKeysWereJustPlayed)
{
    HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();
    set (p, "play", 1.0f);

    // The count runs on through all the phases, so each check for 0 also covers the blocks before
    // it.
    int ons = 0;
    for (int i = 0; i < 300; ++i)
        ons += host.process (512).noteOns;
    EXPECT_EQ (ons, 0) << "the SOUND page is hidden";

    p.pads.setSoundPageShown (true);
    svtest::padsOf (p).heldKeys.set (60); // "play" keyboard mode: a held key silences the engine's own playing
    for (int i = 0; i < 300; ++i)
        ons += host.process (512).noteOns;
    EXPECT_EQ (ons, 0);
    // The idle counter stays at 0 for as long as a key is held, so the 4 s wait begins at the
    // release and not at the key press.
    EXPECT_EQ (svtest::padsOf (p).keysIdle, 0);

    svtest::padsOf (p).heldKeys.reset();
    // 3.9 * 48000 / 512 is 365.6, cut to 365 blocks or about 3.89 s, just short of the limit. The
    // 300 blocks after it add 3.2 s and pass it.
    for (int i = 0; i < (int) (3.9 * 48000 / 512); ++i)
        ons += host.process (512).noteOns;
    EXPECT_EQ (ons, 0) << "still within 4 s of the last key";
    for (int i = 0; i < 300; ++i)
        ons += host.process (512).noteOns;
    EXPECT_GT (ons, 0);
}

TEST (Callback, AWriteTakesTheLiveReadingOnlyWhileLiveIsOnAndOneArrived)
{
    HeadlessHost host;
    auto& p = host.processor();
    // The manual reading is kept for comparison: it applies before a live one arrives and again
    // once "live" is off.
    const auto manual = p.getManualWeather();
    EXPECT_EQ (p.currentWeather(), manual) << "live is on, but nothing has arrived yet";

    sv::Weather storm;
    storm.rain = 9.0f;
    storm.thunder = true;
    storm.code = 95;
    p.sky.setLiveWeather (storm);
    EXPECT_EQ (p.currentWeather(), storm);

    set (p, "live", 0.0f);
    EXPECT_EQ (p.currentWeather(), manual);
}

TEST (Callback, TheEngineTakesLiveWeatherOnlyWhenItCanAndHasOne)
{
    HeadlessHost host;
    host.prepare (48000.0, 256);
    auto& p = host.processor();
    const auto manual = p.getManualWeather();

    host.process (256); // "live" is on, but nothing has arrived yet
    EXPECT_EQ (p.engine.weather, manual);

    sv::Weather storm;
    storm.rain = 9.0f;
    storm.thunder = true;
    storm.code = 95;
    {
        // juce::SpinLock is not re-entrant and the block runs on this same thread, so a callback
        // that waited for the lock would hang here. It has to try the lock and keep the old
        // weather if that fails.
        const juce::SpinLock::ScopedLockType hold (svtest::skyOf (p).placeLock);
        svtest::skyOf (p).weatherSlot.weather = storm;
        svtest::skyOf (p).weatherSlot.valid = true;
        host.process (256); // the timer holds the slot: the block does not wait
        EXPECT_EQ (p.engine.weather, manual);
    }
    // The lock is free again, so the next block picks up the reading that the last one had to
    // leave.
    host.process (256);
    EXPECT_EQ (p.engine.weather, storm);

    set (p, "live", 0.0f);
    host.process (256);
    EXPECT_EQ (p.engine.weather, manual);

    // A starting value for the check below: the block sees a new place seed, takes it as the
    // engine's place and picks a new period, which has to come out lower than 12.
    p.engine.autoPeriod = 12;
    svtest::skyOf (p).placeSeed = SkyvendaleProcessor::placeSeedOf ("oslo");
    host.process (256);
    EXPECT_EQ (p.engine.placeId, SkyvendaleProcessor::placeSeedOf ("oslo"));
    EXPECT_LT (p.engine.autoPeriod, 12) << "the automatic sound is chosen again";
}

TEST (Callback, AOneChannelOutputGetsBothSides)
{
    HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();
    playEngine (p);
    // The callback is called directly here with a one-channel buffer. The meters must still show a
    // level for both sides, although only one channel is written.
    juce::AudioBuffer<float> mono (1, 512);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int i = 0; i < 300; ++i)
    {
        mono.clear();
        midi.clear();
        p.processBlock (mono, midi);
        peak = std::max (peak, mono.getMagnitude (0, 0, 512));
    }
    EXPECT_GT (peak, 0.001f);
    EXPECT_GT (svtest::masteringOf (p).outPeakL.load(), 0.0f);
    EXPECT_GT (svtest::masteringOf (p).outPeakR.load(), 0.0f);
}

TEST (Callback, AMonoInputFillsBothTakeChannels)
{
    // The variable has to be unset and the build standalone, or there is no input bus to turn into
    // mono.
    svtest::ScopedEnv env ("SV_DEMO_SCRIPT", nullptr);
    HeadlessHost host (juce::AudioProcessor::wrapperType_Standalone);
    auto& p = host.processor();
    auto layout = p.getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
    // The layout is changed before prepare, so that the processor is prepared with one input
    // channel.
    ASSERT_TRUE (p.setBusesLayout (layout));
    host.prepare (48000.0, 256);
    ASSERT_EQ (p.getTotalNumInputChannels(), 1);

    // A ramp gives every sample its own value, so a shifted or misplaced copy shows. Dividing by
    // 512 is exact in float.
    juce::AudioBuffer<float> mic (1, 256);
    for (int i = 0; i < 256; ++i)
        mic.setSample (0, i, (float) i / 512.0f);
    svtest::takesOf (p).recordTrack = 2;
    svtest::takesOf (p).voiceTakeOn = true;
    host.process (256, {}, &mic);
    host.process (256, {}, &mic);

    // Two blocks of 256 make 512. The take is then read from 256 + i, which shows that the second
    // block was added after the first and did not overwrite it.
    EXPECT_EQ (svtest::takesOf (p).voiceTakeLength.load(), 512);
    for (int i : { 0, 100, 255 })
    {
        EXPECT_FLOAT_EQ (svtest::takesOf (p).recordBuffers[0][(size_t) i], (float) i / 512.0f);
        EXPECT_FLOAT_EQ (svtest::takesOf (p).recordBuffers[1][(size_t) i], (float) i / 512.0f);
        EXPECT_FLOAT_EQ (svtest::takesOf (p).voiceTakeBuffer.getSample (1, 256 + i), (float) i / 512.0f);
    }

    // The capture stops once it is full.
    svtest::takesOf (p).voiceTakeLength = svtest::takesOf (p).voiceTakeBuffer.getNumSamples() - 100;
    // Only 100 samples are free, so the block of 256 is cut to fit. The length ends exactly at the
    // buffer's size and the callback itself turns the capture off.
    host.process (256, {}, &mic);
    EXPECT_EQ (svtest::takesOf (p).voiceTakeLength.load(), svtest::takesOf (p).voiceTakeBuffer.getNumSamples());
    EXPECT_FALSE (svtest::takesOf (p).voiceTakeOn.load());
}

TEST (Callback, MidiOutClampsChannelNoteVelocityAndOffset)
{
    struct Case
    {
        sv::MidiEvent event;
        int status, data1, data2, offset;
    };
    // Each row holds time, channel, note, velocity and on, then the bytes expected. Velocity is
    // scaled by 127, so 0.8 gives 101.6 and is sent as 102. Channels are clamped to 1 to 16 before
    // they go into the status byte: 17 becomes 16, hence 0x8F. Note 200 & 0x7F is 72, and offsets
    // are held within 0 to 511.
    const Case cases[] = {
        { { 10, 1, 60, 0.004f, true }, 0x90, 60, 1, 10 },    // too quiet to read as a note-off
        { { 10, 2, 61, 1.5f, true }, 0x91, 61, 127, 10 },    // above full scale
        { { 10, 3, 62, 0.5f, true }, 0x92, 62, 64, 10 },     // 63.5 rounds to even
        { { 10, 3, 63, 0.0118f, true }, 0x92, 63, 1, 10 },   // 1.4986
        { { 600, 0, 200, 0.8f, true }, 0x90, 72, 102, 511 }, // channel 0, note & 0x7F, past the block
        { { -5, 17, 64, 0.7f, false }, 0x8F, 64, 0, 0 },     // offs carry velocity 0
    };
    for (const auto& c : cases)
    {
        sv::MidiOut out;
        out.add (c.event.time, c.event.channel, c.event.note, c.event.velocity, c.event.on);
        juce::MidiBuffer midi;
        sv::plugin::block::addMidiOut (out, midi, 512);
        ASSERT_EQ (midi.getNumEvents(), 1);
        // The metadata points into the MIDI buffer's own storage, so the buffer must stay alive
        // and unchanged while the bytes are read.
        const auto m = *midi.begin();
        const auto* bytes = m.data;
        ASSERT_EQ (m.numBytes, 3);
        EXPECT_EQ (bytes[0], c.status) << c.event.velocity;
        EXPECT_EQ (bytes[1], c.data1);
        EXPECT_EQ (bytes[2], c.data2) << c.event.velocity;
        EXPECT_EQ (m.samplePosition, c.offset);
    }
}

TEST (Callback, RecentNotesStartAfreshAndDropTheOldestHalfWhenFull)
{
    HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();
    playEngine (p);

    // Five notes at time 1.0 act as markers from before the start. The loop runs until the list
    // begins with some other note, or gives up after 2000 blocks.
    svtest::handOffOf (p).recentNotes.assign (5, { 1.0, 1, 60, 0.5f, true });
    svtest::handOffOf (p).recentCount = 5;
    for (int i = 0; i < 2000 && (svtest::handOffOf (p).recentNotes.empty() || svtest::handOffOf (p).recentNotes.front().time == 1.0); ++i)
        host.process (512);
    EXPECT_GT (svtest::handOffOf (p).recentCount.load(), 0);
    for (const auto& n : svtest::handOffOf (p).recentNotes)
        EXPECT_NE (n.time, 1.0) << "the list was emptied when the engine started";

    // Nearly full of old notes: the next note drops the oldest 10000 first.
    const auto kept = svtest::handOffOf (p).recentNotes.size();
    // recentCount counts only the note-ons, not the whole list. The old notes added below are all
    // ons, so their full number is added to it.
    const int keptOns = svtest::handOffOf (p).recentCount.load();
    std::vector<SkyvendaleProcessor::RecNote> old (20000 - kept, { -1.0, 1, 60, 0.5f, true });
    // The old notes go in front because the list runs from oldest to newest and the drop takes
    // from the front. With the notes already there they make exactly 20000.
    svtest::handOffOf (p).recentNotes.insert (svtest::handOffOf (p).recentNotes.begin(), old.begin(), old.end());
    svtest::handOffOf (p).recentCount = keptOns + (int) old.size();
    ASSERT_EQ (svtest::handOffOf (p).recentNotes.size(), 20000u);
    // Taken after the insert, which may itself have grown the storage. The same capacity
    // afterwards shows that the drop and the new notes needed no new memory.
    const auto capacity = svtest::handOffOf (p).recentNotes.capacity();
    for (int i = 0; i < 2000 && svtest::handOffOf (p).recentNotes.size() >= 20000; ++i)
        host.process (512);
    // 20000 less 10000 plus at least one new note gives 10001. The upper bound leaves room for the
    // other notes of that same block, as the loop stops at the first block that shrinks the list.
    EXPECT_GE (svtest::handOffOf (p).recentNotes.size(), 10001u);
    EXPECT_LT (svtest::handOffOf (p).recentNotes.size(), 10600u);
    EXPECT_EQ (svtest::handOffOf (p).recentNotes.capacity(), capacity);
    int ons = 0;
    for (const auto& n : svtest::handOffOf (p).recentNotes)
        ons += n.on ? 1 : 0;
    // Note-ons that were dropped must also have left the count, so it is compared with a fresh
    // count of the list.
    EXPECT_EQ (svtest::handOffOf (p).recentCount.load(), ons);
}

// Every stage busy at once: the engine playing, 16 stems with library sends, every track chain and
// the master chain on, a master preset, pad hits past the limit and recent notes past 20000; then
// the previews, the guide melody, the audition loop and following the host.
TEST (Callback, TheAudioThreadAllocatesNothingWithEveryStageBusy)
{
    HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();
    auto& player = p.player;
    const auto stems = svtest::writeStems (svtest::pluginTestFolder().getChildFile ("alloc-stems"), 16, 6.0);
    player.load (stems, 5000);
    // Every chain has its delay and limiter on, so that no stage is skipped. Only the even slots
    // are marked as library stems, which runs both kinds side by side.
    std::array<sv::chain::Params, sv::StudioPlayer::numSlots> chains;
    for (int i = 0; i < sv::StudioPlayer::numSlots; ++i)
    {
        chains[(size_t) i].on = true;
        chains[(size_t) i].delayOn = true;
        chains[(size_t) i].limitOn = true;
        player.mixes[(size_t) i].fromLibrary = i % 2 == 0;
        player.mixes[(size_t) i].space = 0.4f;
        player.mixes[(size_t) i].echo = 0.3f;
        player.mixes[(size_t) i].chainOn = true;
    }
    player.setAllChainParams (chains);
    // This is a copy, so the changes take effect only when it is handed back with setChain.
    auto masterChain = p.mastering.chain();
    masterChain.on = true;
    masterChain.limitOn = true;
    p.mastering.setChain (masterChain);
    p.mastering.setPreset (2);
    p.mastering.setOn (true);
    p.mastering.bus().gain = -2.0f;
    p.mastering.bus().pan = 0.2f;
    p.pads.setPadTrack (3);
    p.pads.setChopTrack (4);
    svtest::transportOf (p).songBpm = 100.0;
    svtest::transportOf (p).songLength = player.getLengthFrames();
    // Without a loaded song the blocks below would have no stems to play, and the counts of 0
    // would prove little.
    ASSERT_GT (svtest::transportOf (p).songLength.load(), 0);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (2048); // as the VST3 wrapper sizes it
    // Counts the allocations of the given number of blocks alone. Buffers are made outside it, and
    // each call has its own counter, so the setup between the runs may allocate freely.
    auto run = [&] (int blocks)
    {
        svtest::ScopedAllocationCount count;
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            midi.clear();
            p.processBlock (buffer, midi);
        }
        return count.count();
    };

    EXPECT_EQ (run (50), 0u) << "idle";
    playEngine (p);
    EXPECT_EQ (run (200), 0u) << "the engine playing";
    // Ten short of 20000, so the engine's next notes reach the limit and the drop happens inside
    // the counted run. The resize itself is outside it.
    svtest::handOffOf (p).recentNotes.resize (19990, { 0.0, 1, 60, 0.5f, false });
    EXPECT_EQ (run (200), 0u) << "recent notes past 20000";

    svtest::transportOf (p).playFrom = 0.0;
    svtest::transportOf (p).songPlaying = true;
    {
        svtest::ScopedAllocationCount count;
        for (int i = 0; i < 600; ++i)
            p.pads.notePadHit (36, 0.9f, i % 512);
        EXPECT_EQ (count.count(), 0u) << "pad hits";
    }
    // 600 hits were offered and 512 kept: past the limit further hits are left out, and the list
    // does not grow.
    EXPECT_EQ (svtest::padsOf (p).padHits.size(), 512u);
    for (int i = 0; i < 100; ++i)
        p.pads.keepEditorHit (38, 1.0f); // typed drums, kept by the blocks below
    EXPECT_EQ (run (400), 0u) << "16 stems, chains and the master";
    // No underruns means that the stems were really delivered, so the run measured the full mixing
    // work.
    EXPECT_EQ (player.underruns.load(), 0);
    EXPECT_TRUE (svtest::transportOf (p).songRolling.load());
    EXPECT_GT (svtest::transportOf (p).playFrom.load(), 0.0);

    // The pages' previews, a 2000-note guide melody, pitch tones and the audition loop on top.
    auto hit = std::make_shared<juce::AudioBuffer<float>> (2, 4800);
    // A new AudioBuffer holds undefined samples, so it is cleared before it is played. The same
    // goes for the previews below.
    hit->clear();
    p.pads.drums().setSamples ({ { 36, hit } });
    p.pads.drums().setPattern ({ { 0.0, 36, 1.0f, 0.0 }, { 0.5, 36, 1.0f, 0.0 } }, 0.0, 1.0);
    {
        auto preview = std::make_shared<juce::AudioBuffer<float>> (2, 48000 * 4);
        preview->clear();
        p.previews.playWithSong (preview, 0);
    }
    std::vector<SkyvendaleProcessor::GuideNote> guide;
    // Each note lasts 0.04 and starts 0.05 after the last one, so they never overlap. The pitches
    // go round from 48 to 71.
    for (int i = 0; i < 2000; ++i)
        guide.push_back ({ i * 0.05, i * 0.05 + 0.04, 48 + i % 24 });
    p.previews.setGuide (std::move (guide));
    p.previews.setGuideOn (true);
    svtest::transportOf (p).loopStart = 0.0;
    svtest::transportOf (p).loopLength = 4.0;
    // The live track and the loop's track are set to the same one, 3, and playback goes back to
    // the loop's start.
    p.player.liveTrack = 3;
    svtest::transportOf (p).loopTrack = 3;
    svtest::transportOf (p).playFrom = 0.0;
    p.previews.beep (60);
    EXPECT_EQ (run (400), 0u) << "previews, guide, tone and the audition loop";
    {
        auto note = std::make_shared<juce::AudioBuffer<float>> (2, 48000);
        note->clear();
        p.previews.playNote (note);
    }
    // The tone is started again so that it sounds together with the note preview.
    p.previews.beep (60);
    EXPECT_EQ (run (200), 0u) << "the note preview";

    // Following FL Studio's transport, which loops four bars.
    svtest::transportOf (p).songPlaying = false;
    svtest::transportOf (p).hostIsFlStudio = true;
    host.playHead.playing = true;
    host.playHead.bpm = 120.0;
    host.playHead.ppq = 8.0; // the loop comes round after 375 blocks
    {
        // The run helper is not used here because the play head has to move on between the blocks.
        svtest::ScopedAllocationCount count;
        for (int i = 0; i < 400; ++i)
        {
            buffer.clear();
            midi.clear();
            p.processBlock (buffer, midi);
            // Moved after the block by the length just played. At 120 bpm that is 512 / 48000 * 2,
            // about 0.0213 quarter notes, so the 8 left before the loop point take 375 blocks and
            // 25 more follow the jump.
            host.playHead.advance (512, 48000.0);
            if (host.playHead.ppq >= 16.0)
                host.playHead.ppq -= 16.0;
        }
        EXPECT_EQ (count.count(), 0u) << "following the host";
    }
    EXPECT_TRUE (svtest::transportOf (p).songRolling.load());
    // The host jumped back by 16 quarter notes. An offset above 15 shows that the processor
    // noticed the jump and makes up for it, so the song goes on.
    EXPECT_GT (svtest::transportOf (p).ppqOffset, 15.0);
}
} // namespace
