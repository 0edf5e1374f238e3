// Switching effects on the processor's harness, as the pages' context does: the chain's flag rules,
// the mix effects' start amounts, the master kept to its own chain, targets that name nothing, the
// pending slot of a track the song lacks (heard, not saved) and its hand-over to the song, and the
// audio side taking a changed chain without a heap call.

#include "ui/pages/PageFixture.h"

#include "plugin/EffectChains.h"
#include "plugin/ProcessorPeers.h"
#include "plugin/SongHost.h"
#include "support/AllocationCounter.h"

#include "song/model/ChainKnobs.h"

namespace
{
using svtest::PageTest;
using Chain = sv::song::VocalChain;

constexpr int master = 1000;

// The chain with flags on exactly for the modules named (limit included) and the chain's own flag.
Chain chainWith (bool on, std::initializer_list<const char*> modules)
{
    Chain c;
    c.on = on;
    c.mods.fill (false);
    c.limitOn = false;
    for (const auto* id : modules)
        *sv::song::chainFlag (c, id) = true;
    return c;
}

juce::String flags (const Chain& c)
{
    juce::String s (c.on ? "on:" : "off:");
    for (const auto& fx : sv::song::chainFx())
        if (*sv::song::chainFlag (const_cast<Chain&> (c), fx.id))
            s << " " << fx.id;
    return s;
}

// The saved song's chain of track, read back from its file.
juce::var savedChain (const juce::File& folder, int track)
{
    const auto parts = juce::JSON::parse (folder.getChildFile ("song.json"))["song"]["parts"];
    return parts.isArray() && track < parts.size() ? parts[track]["vocal"] : juce::var();
}

TEST (EffectChainRules, AddingToAChainThatIsOffLeavesOnlyThatModuleAndRemovingTheLastSwitchesItOff)
{
    struct Case
    {
        const char* what;
        Chain before;
        bool add;
        const char* id;
        const char* after;
    };
    const Case cases[] = {
        { "a chain off with stale flags", chainWith (false, { "comp", "reverb", "limit" }), true, "eq", "on: eq" },
        { "a second module", chainWith (true, { "eq" }), true, "comp", "on: eq comp" },
        { "one already on", chainWith (true, { "eq", "comp" }), true, "comp", "on: eq comp" },
        { "the limiter, a flag of its own", chainWith (false, { "eq" }), true, "limit", "on: limit" },
        { "one of two", chainWith (true, { "eq", "reverb" }), false, "eq", "on: reverb" },
        { "the last", chainWith (true, { "reverb" }), false, "reverb", "off:" },
        { "the limiter last", chainWith (true, { "limit" }), false, "limit", "off:" },
        { "one that was off", chainWith (true, { "eq" }), false, "delay", "on: eq" },
    };
    for (const auto& c : cases)
    {
        auto chain = c.before;
        chain.reverbMix = 0.7f;
        chain.eqLowCutHz = 200.0f;
        ASSERT_TRUE (c.add ? sv::fx::switchOnInChain (chain, c.id) : sv::fx::switchOffInChain (chain, c.id)) << c.what;
        EXPECT_EQ (flags (chain), c.after) << c.what;
        EXPECT_EQ (chain.reverbMix, 0.7f) << c.what << ": knobs stay";
        EXPECT_EQ (chain.eqLowCutHz, 200.0f) << c.what;
    }

    // Mix effects and unknown ids are no chain's business.
    for (const char* id : { "warmth", "echo", "", "EQ", "fx:eq" })
    {
        auto chain = chainWith (false, { "comp" });
        EXPECT_FALSE (sv::fx::switchOnInChain (chain, id)) << id;
        EXPECT_FALSE (sv::fx::switchOffInChain (chain, id)) << id;
        EXPECT_EQ (chain, chainWith (false, { "comp" })) << id;
    }
}

TEST_F (PageTest, MixEffectsStartAtTheirAmountsKeepOneAlreadySetAndRemoveToExactlyZero)
{
    openSong ("fx-mix");
    const struct
    {
        const char* id;
        std::atomic<float> sv::StudioPlayer::Mix::*field;
        float start;
    } cases[] = {
        { "warmth", &sv::StudioPlayer::Mix::warmth, 0.5f }, { "tape", &sv::StudioPlayer::Mix::nostalgia, 0.4f },
        { "chorus", &sv::StudioPlayer::Mix::chorus, 0.5f }, { "filter", &sv::StudioPlayer::Mix::tone, -0.3f },
        { "room", &sv::StudioPlayer::Mix::space, 0.5f },    { "echo", &sv::StudioPlayer::Mix::echo, 0.5f },
    };
    auto& mix = p.player.mixes[3];
    const auto chain = p.song.vocalChainOf (3);
    for (const auto& c : cases)
    {
        auto& amount = mix.*c.field;
        amount = 0.0009f; // at or under 0.001 counts as off
        EXPECT_FALSE (sv::fx::isOn (p, 3, c.id)) << c.id;
        sv::fx::add (p, 3, c.id);
        EXPECT_EQ (amount.load(), c.start) << c.id;
        EXPECT_TRUE (sv::fx::isOn (p, 3, c.id)) << c.id;

        amount = 0.6f;
        sv::fx::add (p, 3, c.id);
        EXPECT_EQ (amount.load(), 0.6f) << c.id << ": an effect already on keeps its amount";

        sv::fx::remove (p, 3, c.id);
        EXPECT_EQ (amount.load(), 0.0f) << c.id;
        EXPECT_FALSE (sv::fx::isOn (p, 3, c.id)) << c.id;
    }
    EXPECT_EQ (p.song.vocalChainOf (3), chain) << "mix effects leave the chain alone";
    EXPECT_FALSE (p.mastering.heldTrackChain (3).has_value());
}

TEST_F (PageTest, TheMasterTakesChainEffectsOnlyAndTheSongNeverSeesThem)
{
    openSong ("fx-master");
    const auto songChains = [this]
    {
        std::vector<Chain> chains;
        for (int t = 0; t < 4; ++t)
            chains.push_back (p.song.vocalChainOf (t));
        return chains;
    };
    const auto before = songChains();
    const auto saved = svtest::pluginTestFolder().getChildFile ("pages/fx-master/song.json").getLastModificationTime();

    sv::fx::add (p, master, "warmth");
    EXPECT_EQ (p.mastering.bus().warmth.load(), 0.0f);
    EXPECT_FALSE (sv::fx::isOn (p, master, "warmth"));

    sv::fx::add (p, master, "eq");
    EXPECT_TRUE (sv::fx::isOn (p, master, "eq"));
    EXPECT_TRUE (p.mastering.chain().mods[0]);
    sv::fx::remove (p, master, "eq");
    EXPECT_FALSE (sv::fx::isOn (p, master, "eq"));

    // A mix amount the master's row holds (the host may set one) is switched off all the same.
    p.mastering.bus().echo = 0.3f;
    sv::fx::remove (p, master, "echo");
    EXPECT_EQ (p.mastering.bus().echo.load(), 0.0f);

    EXPECT_EQ (songChains(), before);
    for (int t = 0; t < 16; ++t)
        EXPECT_FALSE (p.mastering.heldTrackChain (t).has_value()) << t;
    EXPECT_EQ (svtest::pluginTestFolder().getChildFile ("pages/fx-master/song.json").getLastModificationTime(), saved);
}

TEST_F (PageTest, TargetsOtherThanTheSixteenTracksAndTheMasterChangeNothing)
{
    openSong ("fx-targets");
    const auto master0 = p.mastering.chain();
    for (const int track : { -1, 16, 999, 1001, -1000 })
    {
        for (const char* id : { "eq", "reverb", "warmth", "filter" })
        {
            sv::fx::add (p, track, id);
            EXPECT_FALSE (sv::fx::isOn (p, track, id)) << track << " " << id;
            sv::fx::remove (p, track, id);
        }
    }
    EXPECT_EQ (p.mastering.chain(), master0);
    for (int t = 0; t < 16; ++t)
    {
        EXPECT_FALSE (p.mastering.heldTrackChain (t).has_value()) << t;
        EXPECT_EQ (p.player.mixes[(size_t) t].warmth.load(), 0.0f) << t;
    }

    // Unknown ids on a real track: nothing either.
    const auto chain = p.song.vocalChainOf (1);
    for (const char* id : { "", "Reverb", "fx:reverb", "gain" })
    {
        sv::fx::add (p, 1, id);
        EXPECT_FALSE (sv::fx::isOn (p, 1, id)) << id;
    }
    EXPECT_EQ (p.song.vocalChainOf (1), chain);
    EXPECT_FALSE (p.mastering.heldTrackChain (1).has_value());
}

TEST_F (PageTest, AChainForATrackTheSongLacksIsHeardAndShownButNotSavedUntilTheSongHasTheTrack)
{
    // No song: the chain waits in the track's slot and plays from there.
    sv::fx::add (p, 2, "reverb");
    ASSERT_TRUE (p.mastering.heldTrackChain (2).has_value());
    EXPECT_TRUE (sv::fx::isOn (p, 2, "reverb"));
    EXPECT_FALSE (sv::fx::isOn (p, 2, "eq")) << "the off chain came on with reverb alone";
    EXPECT_TRUE (p.player.chainParamsOf (2).on);
    EXPECT_TRUE (p.player.chainParamsOf (2).reverbOn);
    EXPECT_FALSE (p.player.chainParamsOf (2).eqOn);
    EXPECT_TRUE (p.player.mixes[2].chainOn.load());

    // A song of four tracks: the next change on track 2 saves the chain and empties the slot.
    openSong ("fx-pending");
    const auto folder = svtest::pluginTestFolder().getChildFile ("pages/fx-pending");
    sv::fx::add (p, 2, "eq");
    EXPECT_FALSE (p.mastering.heldTrackChain (2).has_value());
    EXPECT_TRUE (sv::fx::isOn (p, 2, "eq"));
    EXPECT_TRUE (sv::fx::isOn (p, 2, "reverb")) << "the slot's chain was the one changed";
    auto saved = savedChain (folder, 2);
    EXPECT_TRUE ((bool) saved["on"]);
    EXPECT_TRUE ((bool) saved["mods"][0]);
    EXPECT_TRUE ((bool) saved["mods"][6]);

    sv::fx::remove (p, 2, "eq");
    sv::fx::remove (p, 2, "reverb");
    saved = savedChain (folder, 2);
    EXPECT_FALSE ((bool) saved["on"]) << "the last module out switches the saved chain off";
    EXPECT_FALSE (p.player.mixes[2].chainOn.load());
    EXPECT_FALSE (p.player.chainParamsOf (2).on);

    // Track 6 is beyond the song: heard, shown, kept in its slot, not in the file.
    sv::fx::add (p, 6, "delay");
    EXPECT_TRUE (p.mastering.heldTrackChain (6).has_value());
    EXPECT_TRUE (sv::fx::isOn (p, 6, "delay"));
    EXPECT_EQ (savedChain (folder, 6), juce::var());
}

TEST_F (PageTest, TheHousekeepingHandsAWaitingSlotToTheSongUnlessAHostCommitWaits)
{
    openSong ("fx-settle");
    const auto folder = svtest::pluginTestFolder().getChildFile ("pages/fx-settle");
    // Slots filled while the song lacked tracks 1 and 3 (as a chain applied before it had them).
    const auto chain = chainWith (true, { "width" });
    p.mastering.holdTrackChain (1, chain);
    p.mastering.holdTrackChain (3, chain);
    p.mastering.holdTrackChain (9, chain);
    p.automation.commitAt[3] = juce::Time::getMillisecondCounterHiRes() + 10000.0;

    sv::fx::settlePendingChains (p, 4);
    EXPECT_FALSE (p.mastering.heldTrackChain (1).has_value());
    EXPECT_TRUE ((bool) savedChain (folder, 1)["mods"][4]);
    EXPECT_TRUE (p.mastering.heldTrackChain (3).has_value()) << "the host's commit writes it";
    EXPECT_TRUE (p.mastering.heldTrackChain (9).has_value()) << "beyond the song";
    EXPECT_NE (p.song.vocalChainOf (3), chain);
    p.automation.commitAt[3] = 0.0;
}

TEST_F (PageTest, AHeardChainPlaysAndWaitsInItsSlotAndItsCommitSavesItAndClearsTheSlot)
{
    openSong ("fx-knobs");
    const auto folder = svtest::pluginTestFolder().getChildFile ("pages/fx-knobs");
    const auto saved = folder.getChildFile ("song.json").getLastModificationTime();
    auto chain = chainWith (true, { "reverb" });
    chain.reverbMix = 0.9f;

    // Heard: the slot, the audio side and the chain-on flag, the song untouched.
    sv::fx::hearChain (p, 1, chain);
    ASSERT_TRUE (p.mastering.heldTrackChain (1).has_value());
    EXPECT_EQ (p.mastering.trackChain (1), chain);
    EXPECT_TRUE (p.player.chainParamsOf (1).reverbOn);
    EXPECT_TRUE (p.player.mixes[1].chainOn.load());
    EXPECT_NE (p.song.vocalChainOf (1), chain);
    EXPECT_EQ (folder.getChildFile ("song.json").getLastModificationTime(), saved);
    {
        // A knob's every step during a drag: no heap call (its text is shared, not copied).
        chain.analysis = "airy";
        svtest::ScopedAllocationCount count;
        sv::fx::hearChain (p, 1, chain);
        EXPECT_EQ (count.count(), 0u);
    }

    // Committed: saved in the song file, the slot cleared.
    EXPECT_TRUE (sv::fx::commitChain (p, 1, chain));
    EXPECT_FALSE (p.mastering.heldTrackChain (1).has_value());
    EXPECT_EQ ((float) savedChain (folder, 1)["vals"][11], 0.9f);
    EXPECT_EQ (p.mastering.trackChain (1), p.song.vocalChainOf (1));

    // A track the song lacks keeps its slot; the master's chain is its own, the song left alone.
    sv::fx::hearChain (p, 9, chain);
    EXPECT_FALSE (sv::fx::commitChain (p, 9, chain));
    EXPECT_TRUE (p.mastering.heldTrackChain (9).has_value());
    const auto before = p.song.vocalChainOf (0);
    sv::fx::hearChain (p, master, chain);
    EXPECT_EQ (p.mastering.chain(), chain);
    EXPECT_TRUE (sv::fx::commitChain (p, master, chainWith (true, { "eq" })));
    EXPECT_EQ (flags (p.mastering.chain()), "on: eq");
    EXPECT_EQ (p.song.vocalChainOf (0), before);
    for (const int track : { -1, 16 })
    {
        sv::fx::hearChain (p, track, chain); // nothing to hear there
        EXPECT_FALSE (sv::fx::commitChain (p, track, chain)) << track;
    }
}

TEST (EffectChainAudio, ThePlayingSongTakesAChangedChainWithoutAHeapCall)
{
    svtest::SongHost s (48000.0, 512, 3.0, "fx-audio");
    auto& p = s.p;
    svtest::transportOf (p).songPlaying = true;
    s.play (4, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (2048);
    const auto blocks = [&] (int n)
    {
        svtest::ScopedAllocationCount count;
        for (int i = 0; i < n; ++i)
        {
            buffer.clear();
            midi.clear();
            p.processBlock (buffer, midi);
        }
        return count.count();
    };

    // Made and converted here; the callback only copies the settings.
    sv::fx::add (p, master, "delay");
    sv::fx::add (p, 1, "delay");
    EXPECT_EQ (blocks (4), 0u);
    const auto& m = svtest::masteringOf (p);
    EXPECT_EQ (m.masterAudioChanges, m.masterChainChanges);
    EXPECT_TRUE (m.masterAudioChain.delayOn);

    sv::fx::remove (p, master, "delay");
    EXPECT_EQ (blocks (2), 0u);
    EXPECT_FALSE (m.masterAudioChain.delayOn);
    EXPECT_EQ (m.masterAudioChanges, m.masterChainChanges);
}
} // namespace
