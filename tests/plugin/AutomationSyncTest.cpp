// The host-automation mirror both ways: host moves reaching the sound from the audio pass and the
// step, the user's own edits pushed to the host inside gestures, the chain commit after 700 ms, the
// re-arm, and the new song dropping chains the last one had waiting.

#include "PluginSong.h"
#include "plugin/ProcessorPeers.h"

#include "plugin/ProcessorPeers.h"
#include "support/AllocationCounter.h"

#include "plugin/AutomationSync.h"
#include "song/model/ChainKnobs.h"

#include <limits>
#include <numeric>

namespace
{
using sv::automation::Sync;
using sv::plugin::HeadlessHost;
using svtest::makePluginSong;
using svtest::TrackSpec;

// What a host learns through the processor's listeners.
struct HostEar : juce::AudioProcessorListener
{
    int changes = 0, begins = 0, ends = 0;
    juce::StringArray changed;

    void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float) override
    {
        ++changes;
        // While changes counts each call, including those hostMove causes itself, changed keeps
        // each id once. The index is a position among all the processor's parameters, not a slot
        // of the mirror.
        changed.addIfNotAlreadyThere (dynamic_cast<juce::RangedAudioParameter*> (p->getParameters()[index])->getParameterID());
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
    void reset()
    {
        changes = begins = ends = 0;
        changed.clear();
    }
};

struct Automation : ::testing::Test
{
    HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();
    Sync& sync = p.automation;
    HostEar ear;

    Automation()
    {
        sync.stop(); // the test runs each step itself
        host.prepare (48000.0, 256);
        p.addListener (&ear);
    }
    // Members go in reverse order, so ear is destroyed before host; left registered, it would be a
    // dangling pointer in a living processor.
    ~Automation() override { p.removeListener (&ear); }

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* q = p.parameters.getParameter (id);
        if (q == nullptr)
            throw std::runtime_error (("no parameter " + id).toStdString());
        return *q;
    }

    // As a plug-in wrapper passes a host's move on.
    void hostMove (const juce::String& id, float value)
    {
        auto& q = param (id);
        // The value is in the parameter's own units, such as dB or Hz, while JUCE stores 0 to 1.
        // The listeners hear of it only through the second call, and no gesture is opened.
        q.setValue (q.convertTo0to1 (value));
        q.sendValueChangedMessageToListeners (q.getValue());
    }

    float hostValue (const juce::String& id) { return param (id).convertFrom0to1 (param (id).getValue()); }

    // The timer's half of the mirror, run by hand; block() runs the audio half. Each test thus
    // decides which of the two sees a change first.
    void step() { sync.timerCallback(); }
    void block() { host.process (256); }
};

TEST_F (Automation, SlotsCoverEveryParameterTracksFirstAndTheAudioOnesAreListed)
{
    // The 599 host parameters less the processor's own 39. The audio pass takes 152 of them: 22
    // for grains, 17 volumes, 17 pans and 16 x 6 mix knobs. The other 17 x 24 = 408 are chain
    // knobs, left to the step.
    ASSERT_EQ (sync.slots.size(), 560u);
    EXPECT_EQ (sync.audioSlots.size(), 152u);

    int kinds[5] = {};
    for (const auto& slot : sync.slots)
        ++kinds[(int) slot.kind];
    EXPECT_EQ (kinds[0], 22);
    EXPECT_EQ (kinds[1], 17);
    EXPECT_EQ (kinds[2], 17);
    EXPECT_EQ (kinds[3], 96);
    EXPECT_EQ (kinds[4], 408);

    EXPECT_EQ (sync.slots[0].param->getParameterID(), "g_rate");
    EXPECT_EQ (sync.slots[22].param->getParameterID(), "t1_vol");
    // Track t, counted from 0, starts at slot 22 + 32 t. Slot 22 + 5 is t1_filter, with index 3
    // counted from warmth; slot 22 + 13 is t1_comp_1, where index 1 is the section after eq and
    // knob 1 its second knob. The master follows at 534 as track 16.
    EXPECT_EQ (sync.slots[27].param->getParameterID(), "t1_filter");
    EXPECT_EQ (sync.slots[27].index, 3);
    EXPECT_EQ (sync.slots[35].param->getParameterID(), "t1_comp_1");
    EXPECT_EQ (sync.slots[35].index, 1);
    EXPECT_EQ (sync.slots[35].knob, 1);
    EXPECT_EQ (sync.slots[22 + 16 * 32].param->getParameterID(), "m_vol");
    EXPECT_EQ (sync.slots[22 + 16 * 32].track, 16);
    EXPECT_EQ (sync.slots.back().param->getParameterID(), "m_limit_2");
    for (int position : sync.audioSlots)
        EXPECT_NE (sync.slots[(size_t) position].kind, Sync::Kind::chainKnob);
}

TEST_F (Automation, TheFirstStepHandsTheProgramsValuesToTheHostWithoutGesturesAndNothingAppliesBefore)
{
    p.player.mixes[2].gain = -12.0f;
    p.player.mixes[2].tone = -0.5f;
    p.mastering.bus().pan = 0.25f;
    p.sounds.grainSettings().lpHz = 5000.0f;
    p.sounds.grainSettings().clock = 16;
    {
        // JUCE's SpinLock is not re-entrant, so it must be free again before a step on this same
        // thread reads the chain.
        const juce::SpinLock::ScopedLockType hold (svtest::masteringOf (p).masterChainLock);
        svtest::masteringOf (p).masterChain.compAmount = 0.9f;
    }

    // A host's stored value before the first step is recorded by the audio pass, never applied.
    hostMove ("t1_vol", -6.0f);
    hostMove ("g_rate", 0.2f);
    block();
    EXPECT_EQ (p.player.mixes[0].gain.load(), 0.0f);
    EXPECT_TRUE (sync.holdAudio.load());
    ear.reset();

    step();
    EXPECT_FALSE (sync.holdAudio.load());
    EXPECT_EQ (ear.begins, 0);
    EXPECT_EQ (ear.ends, 0);
    EXPECT_NEAR (hostValue ("t3_vol"), -12.0f, 1e-3);
    // Tone runs from -1 to 1 and the host's filter from 0 to 1: (-0.5 + 1) / 2 = 0.25. A host's
    // 0.75 goes back as 2 x 0.75 - 1 = 0.5.
    EXPECT_NEAR (hostValue ("t3_filter"), 0.25f, 1e-5);
    EXPECT_NEAR (hostValue ("m_pan"), 0.25f, 1e-5);
    EXPECT_NEAR (hostValue ("g_highcut"), 5000.0f, 0.1);
    EXPECT_EQ (hostValue ("g_clock"), 16.0f);
    EXPECT_NEAR (hostValue ("m_comp_0"), 0.9f, 1e-5);
    EXPECT_NEAR (hostValue ("t1_vol"), 0.0f, 1e-4); // the program's value, not the host's
    EXPECT_NEAR (hostValue ("g_rate"), 0.75f, 1e-5);
    EXPECT_EQ (sync.changeCount.load(), 0);
    EXPECT_EQ (p.player.mixes[0].gain.load(), 0.0f);
    for (const auto& slot : sync.slots)
        EXPECT_TRUE (slot.primed);

    // What the step pushed changes nothing once the audio pass applies it.
    block();
    EXPECT_EQ (p.player.mixes[2].gain.load(), -12.0f);
    EXPECT_NEAR (p.player.mixes[2].tone.load(), -0.5f, 1e-5);
}

TEST_F (Automation, HostMovesReachTheSoundAtTheNextBlock)
{
    // Until a first step has run, the audio pass is held and would apply none of the moves below.
    step();
    ear.reset();

    hostMove ("t2_pan", -0.4f);
    hostMove ("t1_filter", 0.75f);
    hostMove ("t4_tape", 0.6f);
    hostMove ("t4_room", 0.3f);
    hostMove ("m_vol", -9.0f);
    hostMove ("g_rate", 0.3f);
    hostMove ("g_res", 0.8f);
    block();

    EXPECT_NEAR (p.player.mixes[1].pan.load(), -0.4f, 1e-5);
    EXPECT_NEAR (p.player.mixes[0].tone.load(), 0.5f, 1e-5);
    EXPECT_EQ (p.player.mixes[0].echo.load(), 0.0f);
    EXPECT_NEAR (p.player.mixes[3].nostalgia.load(), 0.6f, 1e-5);
    EXPECT_NEAR (p.player.mixes[3].space.load(), 0.3f, 1e-5);
    EXPECT_NEAR (p.mastering.bus().gain.load(), -9.0f, 1e-3);
    for (auto* synth : { &svtest::soundsOf (p).grains, &svtest::soundsOf (p).trackGrains })
    {
        EXPECT_NEAR (synth->liveSettings().knob[0], 0.3f, 1e-5);
        EXPECT_NEAR (synth->liveSettings().chop[7][0], 0.3f, 1e-5); // linked: every chop row
        EXPECT_NEAR (synth->liveSettings().lpRes, 0.8f, 1e-5);
    }
    EXPECT_NEAR (p.sounds.grainSettings().knob[0], 0.75f, 1e-5); // the page's copy waits for the step

    // Taken after the moves, because hostMove notifies this listener too; a rise from here on
    // would be a host value sent back to the host.
    const int before = ear.changes;
    step();
    // Seven moves but one count: it goes up once for each step that finds host changes.
    EXPECT_EQ (sync.changeCount.load(), 1);
    EXPECT_NEAR (p.sounds.grainSettings().knob[0], 0.3f, 1e-5);
    EXPECT_NEAR (p.sounds.grainSettings().hpRes, 0.8f, 1e-5);
    EXPECT_NEAR (p.sounds.grainSettings().lpRes, 0.8f, 1e-5);
    EXPECT_NEAR (sync.read (sync.slots[27]), 0.75f, 1e-5); // t1_filter reads back what the host set

    // Nothing went back to the host, and a quiet step changes nothing.
    step();
    EXPECT_EQ (ear.changes, before);
    EXPECT_EQ (ear.begins, 0);
    EXPECT_EQ (sync.changeCount.load(), 1);
}

TEST_F (Automation, TheUsersEditsGoToTheHostInsideAGestureButNotTinyOnes)
{
    step();
    ear.reset();

    p.player.mixes[5].gain = -5.0f;
    p.sounds.grainSettings().trimEnd = 0.6f;
    step();
    EXPECT_NEAR (hostValue ("t6_vol"), -5.0f, 1e-3);
    EXPECT_NEAR (hostValue ("g_end"), 0.6f, 1e-5);
    EXPECT_EQ (ear.begins, 2);
    EXPECT_EQ (ear.ends, 2);
    EXPECT_EQ (sync.changeCount.load(), 0); // an internal change is no host change

    // Under a ten-thousandth of the range (36 dB): not pushed.
    ear.reset();
    // 36 dB / 10000 = 0.0036 dB, so a move of 0.003 stays below the limit and one of 0.01 is above
    // it.
    p.player.mixes[5].gain = -5.003f;
    step();
    EXPECT_EQ (ear.changes, 0);
    p.player.mixes[5].gain = -5.01f;
    step();
    EXPECT_EQ (ear.changes, 1);

    // Host and page move one slot in one step: the host wins.
    p.player.mixes[5].gain = -20.0f;
    hostMove ("t6_vol", 2.0f);
    step();
    EXPECT_NEAR (p.player.mixes[5].gain.load(), 2.0f, 1e-3);
    EXPECT_NEAR (hostValue ("t6_vol"), 2.0f, 1e-3);
    EXPECT_EQ (sync.changeCount.load(), 1);
}

TEST_F (Automation, GrainValuesKeepTheirRules)
{
    struct Row
    {
        int index;
        float value;
        float trimStart, trimEnd; // before
        float (*field) (const sv::grains::Settings&);
        float expected;
    };
    // The trim points keep 0.01 between them and the one being moved gives way: a start of 0.9
    // against an end of 0.5 stops at 0.49, an end of 0.2 against a start of 0.3 at 0.31. Choices
    // are rounded and kept in range: 1.6 becomes 2, 40 becomes 16 and -3 becomes 0.
    const Row rows[] = {
        { 12, 0.9f, 0.0f, 0.5f, [] (const sv::grains::Settings& s) { return s.trimStart; }, 0.49f },
        { 13, 0.2f, 0.3f, 1.0f, [] (const sv::grains::Settings& s) { return s.trimEnd; }, 0.31f },
        { 16, 16.0f, 0.0f, 1.0f, [] (const sv::grains::Settings& s) { return (float) s.clock; }, 16.0f },
        { 16, 40.0f, 0.0f, 1.0f, [] (const sv::grains::Settings& s) { return (float) s.clock; }, 16.0f },
        { 14, 1.6f, 0.0f, 1.0f, [] (const sv::grains::Settings& s) { return (float) s.mode; }, 2.0f },
        { 15, -3.0f, 0.0f, 1.0f, [] (const sv::grains::Settings& s) { return (float) s.env; }, 0.0f },
        { 17, 1.0f, 0.0f, 1.0f, [] (const sv::grains::Settings& s) { return s.reverse ? 1.0f : 0.0f; }, 1.0f },
        { 18, 0.0f, 0.0f, 1.0f, [] (const sv::grains::Settings& s) { return s.sync ? 1.0f : 0.0f; }, 0.0f },
        { 8, 0.7f, 0.0f, 1.0f, [] (const sv::grains::Settings& s) { return s.lpRes; }, 0.7f },
        { 11, -4.0f, 0.0f, 1.0f, [] (const sv::grains::Settings& s) { return s.outputDb; }, -4.0f },
    };
    for (auto& r : rows)
    {
        sv::grains::Settings s;
        s.trimStart = r.trimStart;
        s.trimEnd = r.trimEnd;
        sv::automation::grainSet (s, r.index, r.value);
        EXPECT_NEAR (r.field (s), r.expected, 1e-6) << r.index << " " << r.value;
    }

    // An unlinked knob leaves the chop rows alone.
    sv::grains::Settings s;
    // Index 1 is g_length. With its link on, the value would be copied to the chop rows, as g_rate
    // is in the host move test.
    s.link[1] = false;
    sv::automation::grainSet (s, 1, 300.0f);
    EXPECT_EQ (s.knob[1], 300.0f);
    EXPECT_EQ (s.chop[0][1], 120.0f);

    // Through the host: the last clock choice is 16, and the step hands the page's settings over.
    step();
    hostMove ("g_clock", 16.0f);
    hostMove ("g_start", 0.9f);
    // The page moves the end and the host moves the start within one step. They are different
    // slots, so both count, and the start is limited by the page's new end.
    p.sounds.grainSettings().trimEnd = 0.5f;
    step();
    EXPECT_EQ (p.sounds.grainSettings().clock, 16);
    EXPECT_NEAR (p.sounds.grainSettings().trimStart, 0.49f, 1e-6);
    EXPECT_FALSE (sync.grainsDirty);
    block(); // the synth takes the handed-over settings at its next block
    EXPECT_EQ (svtest::soundsOf (p).grains.liveSettings().clock, 16);
    EXPECT_NEAR (svtest::soundsOf (p).grains.liveSettings().trimStart, 0.49f, 1e-6);
}

TEST_F (Automation, AHostChainMoveWaitsAndIsWrittenIntoTheSongOnce700msAfterTheLast)
{
    const auto s = makePluginSong (svtest::pluginTestFolder().getChildFile ("automation").getChildFile ("commit"),
                                   { { "Keys", 1 }, { "Bass", 3 }, { "Lead Vocal", 2 } });
    svtest::openIn (p, s);
    step();
    const int chainChanges = p.song.chainChanges();

    // Five moves about 100 ms apart, with a step after each. Every move sets the deadline anew,
    // and until it passes the chain is only held by mastering, with the song unchanged.
    for (int i = 0; i < 5; ++i)
    {
        hostMove ("t3_comp_0", 0.1f + 0.1f * (float) i);
        step();
        ASSERT_TRUE (p.mastering.heldTrackChain (2).has_value());
        EXPECT_NEAR (p.mastering.heldTrackChain (2)->compAmount, 0.1f + 0.1f * (float) i, 1e-5);
        juce::Thread::sleep (100);
    }
    EXPECT_EQ (sync.changeCount.load(), 5);
    EXPECT_EQ (p.song.chainChanges(), chainChanges);
    EXPECT_NEAR (p.song.vocalChainOf (2).compAmount, sv::song::VocalChain().compAmount, 1e-6);
    EXPECT_NEAR (sync.read (sync.slots[22 + 2 * 32 + 12]), 0.5f, 1e-5); // t3_comp_0 reads the waiting chain

    // The master chain is no part of a song track: the step applies it at once and no commit
    // follows.
    hostMove ("m_comp_0", 0.8f);
    step();
    {
        const juce::SpinLock::ScopedLockType hold (svtest::masteringOf (p).masterChainLock);
        EXPECT_NEAR (svtest::masteringOf (p).masterChain.compAmount, 0.8f, 1e-5);
    }

    // Some 800 ms have passed since the first move, so a deadline counted from there would already
    // be over and this check would fail.
    juce::Thread::sleep (300); // about 400 ms after the last track move
    step();
    EXPECT_EQ (sync.commits[2], 0);

    juce::Thread::sleep (450);
    step();
    EXPECT_EQ (sync.commits[2], 1);
    EXPECT_EQ (std::accumulate (sync.commits.begin(), sync.commits.end(), 0), 1); // the master commits nothing
    EXPECT_EQ (p.song.chainChanges(), chainChanges + 1);
    EXPECT_NEAR (p.song.vocalChainOf (2).compAmount, 0.5f, 1e-5);
    EXPECT_FALSE (p.mastering.heldTrackChain (2).has_value());
    // Zero means no deadline, so the step after the next sleep finds nothing due and the count
    // stays at 1.
    EXPECT_EQ (sync.commitAt[2], 0.0);

    juce::Thread::sleep (750);
    step();
    EXPECT_EQ (sync.commits[2], 1);
}

TEST_F (Automation, AChainWithoutASongTrackStaysWaitingWithNoNewDeadline)
{
    step();
    hostMove ("t9_delay_0", 0.7f);
    step();
    ASSERT_TRUE (p.mastering.heldTrackChain (8).has_value());
    // A deadline far in the past makes the next step try the commit without any sleep. The try is
    // counted, but with no song track to take it the chain stays held, and the cleared deadline
    // keeps later steps from trying again.
    sync.commitAt[8] = 1.0; // long due
    step();
    EXPECT_EQ (sync.commits[8], 1);
    EXPECT_TRUE (p.mastering.heldTrackChain (8).has_value());
    EXPECT_EQ (sync.commitAt[8], 0.0);
}

TEST_F (Automation, ANewSongDropsChainsTheLastOneHadWaiting)
{
    const auto first = makePluginSong (svtest::pluginTestFolder().getChildFile ("automation").getChildFile ("first"), { { "Keys", 1 } });
    svtest::openIn (p, first);
    // Run before the move, so that the handling of the first song is over and cannot be what drops
    // the chain later.
    p.timerCallback();
    step();
    hostMove ("t1_comp_0", 0.95f);
    step();
    ASSERT_TRUE (p.mastering.heldTrackChain (0).has_value());
    ASSERT_GT (sync.commitAt[0], 0.0);

    const auto second = makePluginSong (svtest::pluginTestFolder().getChildFile ("automation").getChildFile ("second"), { { "Pads", 1 } });
    svtest::openIn (p, second);
    p.timerCallback();
    EXPECT_FALSE (p.mastering.heldTrackChain (0).has_value());
    EXPECT_EQ (sync.commitAt[0], 0.0);
    // Longer than the 700 ms, so a deadline still running would show up as a commit.
    juce::Thread::sleep (750);
    step();
    EXPECT_EQ (sync.commits[0], 0);
    EXPECT_NEAR (p.song.vocalChainOf (0).compAmount, sv::song::VocalChain().compAmount, 1e-6);
}

TEST_F (Automation, AStateRestoreHoldsTheAudioPassAndPushesAfreshWithoutGestures)
{
    step();
    // Puts the mirror back to its state before the first step: audio pass held and no slot primed,
    // so the program's -7 dB wins below over the 4 dB from the host.
    sync.rearm();
    EXPECT_TRUE (sync.holdAudio.load());
    for (const auto& slot : sync.slots)
        EXPECT_FALSE (slot.primed);

    hostMove ("t2_vol", 4.0f);
    block();
    EXPECT_EQ (p.player.mixes[1].gain.load(), 0.0f);

    ear.reset();
    p.player.mixes[1].gain = -7.0f;
    step();
    EXPECT_NEAR (hostValue ("t2_vol"), -7.0f, 1e-3);
    EXPECT_EQ (ear.begins, 0);
    EXPECT_FALSE (sync.holdAudio.load());
}

TEST_F (Automation, TheAudioPassAllocatesNothingAndSkipsBrokenValues)
{
    step();
    // setValue takes the fraction of travel, so 0.25 on a pan from -1 to 1 means -1 + 2 x 0.25 =
    // -0.5. The values are set before counting starts, so only the audio pass is measured.
    for (int i = 0; i < 16; ++i)
        param ("t" + juce::String (i + 1) + "_pan").setValue (0.25f);
    param ("g_length").setValue (0.1f);
    param ("t2_chorus").setValue (0.5f);
    {
        svtest::ScopedAllocationCount count;
        sync.processAudio();
        EXPECT_EQ (count.count(), 0u);
    }
    EXPECT_NEAR (p.player.mixes[15].pan.load(), -0.5f, 1e-5);
    EXPECT_NEAR (p.player.mixes[1].chorus.load(), 0.5f, 1e-5);

    // A NaN from a host counts as a move but never reaches the mix.
    p.player.mixes[0].gain = -3.0f;
    // The gain was set to -3, not left at its default of 0, so a fall back to the default would
    // show as well as a NaN.
    param ("t1_vol").setValue (std::numeric_limits<float>::quiet_NaN());
    sync.processAudio();
    EXPECT_EQ (p.player.mixes[0].gain.load(), -3.0f);
}
} // namespace
