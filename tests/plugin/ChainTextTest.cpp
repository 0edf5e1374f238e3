// The master chain's stored text: what is written, how forgiving the reader is, and the hand-over
// to the audio callback.

#include "PluginTestEnvironment.h"

#include "plugin/ProcessorPeers.h"
#include "song/render/ChainParams.h"

namespace
{
using Chain = sv::song::VocalChain;
using sv::plugin::HeadlessHost;

// Turns a chain into stored text and back, then follows a chain from the setter to the audio
// callback. The text tests start from unusualChain, write it through chainToVar and JSON, damage
// one part of the var or text, and compare what chainFromText returns with the stored chain, a
// default-built record or defaultChain(). Those last two differ and stand for different rules: a
// bad list leaves the record's own values, while an unusable text gives the whole default chain.
// The final test needs a prepared processor, since the audio copy is refreshed only when a block
// is processed.
juce::String textOf (const Chain& chain)
{
    return juce::JSON::toString (sv::plugin::Mastering::chainToVar (chain), true);
}

Chain unusualChain()
{
    Chain c;
    c.on = true;
    c.mods = { false, true, true, false, true, true, false };
    c.eqLowCutHz = 123.25f;
    c.eqMudDb = -2.5f;
    c.delayNote = 3;
    c.reverbMix = 0.33f;
    c.satMix = 0.7f;
    c.delayPingPong = false;
    c.reverbDuck = 0.61f;
    c.airHz = 12345.6f;
    c.limitOn = true;
    c.limitGainDb = 4.1f;
    c.limitCeilingDb = -0.3f;
    c.limitReleaseMs = 77.7f;
    return c;
}

// The stored text of c with one key replaced.
juce::String withKey (const Chain& c, const char* key, const juce::var& value)
{
    // The var shares its object by reference, so setting the property through the pointer changes
    // what v prints. Replacing an existing key also leaves the others as they were, so a test sees
    // the effect of one change only.
    auto v = sv::plugin::Mastering::chainToVar (c);
    v.getDynamicObject()->setProperty (key, value);
    return juce::JSON::toString (v, true);
}

juce::var listOf (int count, const juce::var& value)
{
    juce::Array<juce::var> a;
    for (int i = 0; i < count; ++i)
        a.add (value);
    return a;
}
} // namespace

TEST (ChainText, TheKeysComeInOrderWithTheirTypesAndNoAnalysis)
{
    // All seven switches are set so that each slot can be checked as a true bool, and analysis is
    // filled so that the count of four keys proves it is left out of the text.
    auto c = unusualChain();
    c.mods.fill (true);
    c.analysis = "too much air";
    const auto v = sv::plugin::Mastering::chainToVar (c);
    auto* o = v.getDynamicObject();
    ASSERT_NE (o, nullptr);
    const auto& props = o->getProperties();
    ASSERT_EQ (props.size(), 4);
    EXPECT_EQ (props.getName (0).toString(), "on");
    EXPECT_EQ (props.getName (1).toString(), "mods");
    EXPECT_EQ (props.getName (2).toString(), "vals");
    EXPECT_EQ (props.getName (3).toString(), "limit");

    EXPECT_TRUE (v["on"].isBool());
    ASSERT_EQ (v["mods"].size(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE (v["mods"][i].isBool() && (bool) v["mods"][i]);
    // vals is read by position, not by name: the last case of the reader test relies on slot 0
    // being eqLowCutHz and slot 1 being eqMudDb. Moving an entry would therefore give old texts a
    // different meaning, and the int at 9 and the bool at 20 pin the layout further.
    ASSERT_EQ (v["vals"].size(), 27);
    for (int i = 0; i < 27; ++i)
    {
        if (i == 9)
            EXPECT_TRUE (v["vals"][i].isInt()) << i;
        else if (i == 20)
            EXPECT_TRUE (v["vals"][i].isBool()) << i;
        else
            EXPECT_TRUE (v["vals"][i].isDouble()) << i;
    }
    ASSERT_EQ (v["limit"].size(), 4);
    EXPECT_TRUE (v["limit"][0].isBool() && (bool) v["limit"][0]);
}

TEST (ChainText, ARoundTripKeepsEverySwitchAndValue)
{
    auto c = unusualChain();
    const auto back = sv::plugin::Mastering::chainFromText (textOf (c));
    c.analysis = {};
    EXPECT_EQ (back, c);

    // With both switches off the limit list must still be written. A text that is off and has no
    // limit key reads as defaultChain(), which is on, so dropping the key for an idle limiter
    // would break this comparison.
    c.limitOn = false;
    c.on = false;
    EXPECT_EQ (sv::plugin::Mastering::chainFromText (textOf (c)), c);
}

TEST (ChainText, TheReaderForgivesShortListsAndOddTexts)
{
    const auto stored = unusualChain();
    const Chain defaults;
    // defaults is the record as constructed, fallback is the chain handed out when a text can't be
    // used. The cases below say which of the two applies, so they must not be swapped.
    const auto fallback = sv::plugin::Mastering::defaultChain();
    EXPECT_TRUE (fallback.on && fallback.limitOn);
    EXPECT_EQ (fallback.mods, (std::array<bool, 7>{}));

    // Six module switches: the record's own module defaults, everything else read.
    auto read = sv::plugin::Mastering::chainFromText (withKey (stored, "mods", listOf (6, true)));
    // A list one short is dropped whole: the six true entries given here are not copied into the
    // first six switches.
    EXPECT_EQ (read.mods, defaults.mods);
    EXPECT_EQ (read.eqLowCutHz, stored.eqLowCutHz);
    EXPECT_TRUE (read.limitOn);

    // A limiter of three entries is there but off, its numbers untouched.
    read = sv::plugin::Mastering::chainFromText (withKey (stored, "limit", juce::Array<juce::var>{ true, 1.0, 2.0 }));
    EXPECT_FALSE (read.limitOn);
    // The list did carry 1.0 in its second place; the default gain shows that a short limiter is
    // not read even in part.
    EXPECT_EQ (read.limitGainDb, defaults.limitGainDb);
    EXPECT_EQ (read.mods, stored.mods);

    // Thirty values: the first 27 count.
    auto v = sv::plugin::Mastering::chainToVar (stored);
    // getArray() points into the array held by v, so the three extra entries land in the tree that
    // is printed below, making 30 values.
    for (int i = 0; i < 3; ++i)
        v["vals"].getArray()->add (99.0);
    read = sv::plugin::Mastering::chainFromText (juce::JSON::toString (v));
    EXPECT_EQ (read.airHz, stored.airHz);
    EXPECT_EQ (read.delayNote, 3);

    // Fewer than 27 values: the defaults stay.
    read = sv::plugin::Mastering::chainFromText (withKey (stored, "vals", listOf (26, 1.0)));
    // Had the reader taken the 26 entries it got, the low cut would be 1.0; the default shows that
    // one missing value drops the whole list.
    EXPECT_EQ (read.eqLowCutHz, defaults.eqLowCutHz);
    EXPECT_EQ (read.airHz, defaults.airHz);

    // No limiter key: an active chain gains the limiter, an inactive one is the default chain.
    auto noLimit = sv::plugin::Mastering::chainToVar (stored);
    noLimit.getDynamicObject()->removeProperty ("limit");
    read = sv::plugin::Mastering::chainFromText (juce::JSON::toString (noLimit));
    EXPECT_TRUE (read.on && read.limitOn);
    EXPECT_EQ (read.mods, stored.mods);
    EXPECT_EQ (read.reverbDuck, stored.reverbDuck);
    // The limit key is still absent here, so only the switch differs from the case above: off and
    // without a limiter gives a chain that is on.
    noLimit.getDynamicObject()->setProperty ("on", false);
    EXPECT_EQ (sv::plugin::Mastering::chainFromText (juce::JSON::toString (noLimit)), fallback);

    // "on" missing is off.
    auto noOn = sv::plugin::Mastering::chainToVar (stored);
    noOn.getDynamicObject()->removeProperty ("on");
    EXPECT_FALSE (sv::plugin::Mastering::chainFromText (juce::JSON::toString (noOn)).on);

    // The list mixes broken JSON with texts that parse but hold no object, such as an array, a
    // number and null. They end in the same fallback, so a caller gets a usable chain without
    // checking first.
    for (auto* text : { "", "not json", "[1, 2]", "42", "{\"on\": ", "null" })
        EXPECT_EQ (sv::plugin::Mastering::chainFromText (text), fallback) << text;

    // Numbers beyond a float and texts in number places keep values finite.
    auto wild = sv::plugin::Mastering::chainToVar (stored);
    // 1.0e300 fits a double but not a float, where a plain conversion would give infinity. The
    // text in slot 1 reads as 0, not as the stored -2.5, and slot 9 gets a number far outside an
    // int.
    wild["vals"].getArray()->set (0, 1.0e300);
    wild["vals"].getArray()->set (1, "loud");
    wild["vals"].getArray()->set (9, -1.0e300);
    read = sv::plugin::Mastering::chainFromText (juce::JSON::toString (wild));
    EXPECT_TRUE (std::isfinite (read.eqLowCutHz));
    EXPECT_EQ (read.eqMudDb, 0.0f);
}

TEST (ChainText, EachHandOverRaisesTheCounterAndTheAudioSideTakesTheLast)
{
    HeadlessHost host;
    auto& p = host.processor();
    host.prepare (48000.0, 256);
    p.pads.setSoundPageShown (true);

    // The counter is compared with its value at this point, so the test doesn't depend on what
    // construction and prepare have already added.
    const int before = svtest::masteringOf (p).masterChainChanges;
    auto first = unusualChain();
    auto second = sv::plugin::Mastering::defaultChain();
    second.reverbMix = 0.9f;
    second.analysis = "kept beside";
    p.mastering.setChain (first);
    p.mastering.setChain (second);
    EXPECT_EQ (svtest::masteringOf (p).masterChainChanges, before + 2);
    {
        // The lock is held in its own block because a SpinLock can't be taken twice by one thread:
        // it has to be free again before the processor is called below.
        const juce::SpinLock::ScopedLockType hold (svtest::masteringOf (p).masterChainLock);
        EXPECT_EQ (svtest::masteringOf (p).masterChain, second);
    }

    // The audio side copies the settings only while the built-in song plays through the master.
    p.player.load (juce::Array<juce::File>(), 0);
    // The transport is set by hand because the player was given no files. One block of 256 samples
    // lies well inside a song of 48000.
    svtest::transportOf (p).songLength = 48000;
    svtest::transportOf (p).songBpm = 100.0;
    svtest::transportOf (p).songPlaying = true;
    host.process (256);
    // Both hand-overs came before this block, so the audio side jumps by two in one step and holds
    // only the second chain; the first is never seen there.
    EXPECT_EQ (svtest::masteringOf (p).masterAudioChanges, before + 2);
    EXPECT_EQ (svtest::masteringOf (p).masterAudioChain.reverbMix, 0.9f);
    EXPECT_TRUE (svtest::masteringOf (p).masterAudioChain.limitOn);
}
