// The sound page's rules: its knobs reach real parameters, the sample view follows "Your Sample", the
// page's sentence expires on a wrapping counter, and the status line says the first that applies.

#include "ui/pages/sound/SoundPageRules.h"
#include "plugin/SkyvendaleProcessor.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
TEST (SoundPageRules, EveryKnobMovesOneOwnParameterOnce)
{
    const auto& own = SkyvendaleProcessor::ownParameterIds();
    std::set<juce::String> seen;
    for (const auto& knob : sv::ui::sound::knobSpecs())
    {
        EXPECT_TRUE (own.contains (knob.id)) << knob.id << ": a knob without its parameter moves and changes nothing";
        EXPECT_TRUE (seen.insert (knob.id).second) << knob.id << " twice";
        EXPECT_GT (knob.size, 0) << knob.id;
    }
    EXPECT_EQ (seen.size(), 14u);
}

TEST (SoundPageRules, TheSampleViewShowsOnlyForYourSample)
{
    struct Case
    {
        float value;
        bool shows;
    };
    const Case cases[] = { { 18.0f, true }, { 18.9f, true }, { 17.99f, false }, { 0.0f, false }, { 19.0f, false }, { -18.0f, false } };
    for (const auto& c : cases)
        EXPECT_EQ (sv::ui::sound::showsOwnSample (c.value), c.shows) << c.value;
}

TEST (SoundPageRules, TheSentenceShowsUntilItsTimeAcrossTheCountersWrap)
{
    struct Case
    {
        juce::uint32 until, now;
        bool shown;
    };
    const Case cases[] = {
        { 9000u, 1000u, true },        // 8 s left
        { 9000u, 9000u, false },       // due now
        { 9000u, 9001u, false },       // past
        { 3000u, 0xFFFFF000u, true },  // set just before the wrap, read just before it
        { 3000u, 2000u, true },        // and read after it
        { 0xFFFFF000u, 3000u, false }, // set before the wrap, long past after it
    };
    for (const auto& c : cases)
        EXPECT_EQ (sv::ui::sound::noteStillShown ("Saved", c.until, c.now).isNotEmpty(), c.shown) << c.until << " " << c.now;
}

TEST (SoundPageRules, TheStatusLineSaysTheFirstThatApplies)
{
    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    const juce::uint32 now = 100000;
    sv::ui::sound::SoundStatus all;
    all.recordingVoice = true;
    all.soundNote = "loaded Piano";
    all.now = now;
    all.soundNoteUntil = now + 3000;
    all.samplerOn = true;
    all.samplerName = "Grand";
    all.samplerInfo = "3 layers";
    all.sampleLoaded = true;
    all.sampleName = "kick";
    all.sampleInfo = "0.4 s";

    auto s = all;
    EXPECT_EQ (sv::ui::sound::soundStatusLine (s), "recording your voice: sing with short gaps between words, then click Stop");
    s.recordingVoice = false;
    EXPECT_EQ (sv::ui::sound::soundStatusLine (s), "loaded Piano");
    s.soundNoteUntil = now - 8000; // set 8 s ago and shown for less
    EXPECT_EQ (sv::ui::sound::soundStatusLine (s), "Grand" + dot + "3 layers");
    s.soundNoteUntil = now; // due now: gone
    EXPECT_EQ (sv::ui::sound::soundStatusLine (s), "Grand" + dot + "3 layers");
    s.samplerOn = false;
    EXPECT_EQ (sv::ui::sound::soundStatusLine (s), "kick" + dot + "0.4 s");
    s.sampleLoaded = false;
    EXPECT_EQ (sv::ui::sound::soundStatusLine (s), "or drop a sound here (a vocal from Ableton: drop it to chop it)");
    s.soundNote = {};
    s.soundNoteUntil = now + 3000;
    EXPECT_EQ (sv::ui::sound::soundStatusLine (s), "or drop a sound here (a vocal from Ableton: drop it to chop it)");
}
} // namespace
