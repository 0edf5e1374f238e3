// The SOUND page's grain view: the overview of a sound, the window from the knobs, the grains a spawn
// makes, their ageing and cap, and the drawing: bars brighter inside the window, the sampler's peaks
// replacing the shape when its count moves, the label for a stopped instrument.

#include "ui/look/LookTestSupport.h"
#include "ui/pages/PageFixture.h"

#include "audio/engine/SoundBank.h"
#include "ui/pages/sound/GrainView.h"

namespace
{
namespace gv = sv::ui::grainview;
using svtest::PageTest;

void setKnob (SkyvendaleProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

std::shared_ptr<const sv::SourceSound> soundOf (std::vector<float> samples)
{
    auto s = std::make_shared<sv::SourceSound>();
    s->samples = std::move (samples);
    return s;
}

TEST (GrainViewRules, TheShapeTakesEveryFourthSamplesPeakPerBinNormalised)
{
    EXPECT_EQ (gv::shapeOf ({}), std::vector<float> (240, 0.0f)) << "an empty sound gives zeros";
    EXPECT_EQ (gv::shapeOf (std::vector<float> (4800, 0.0f)), std::vector<float> (240, 0.0f)) << "silence too, without dividing by 0";

    std::vector<float> s (2400, 0.0f); // 10 samples a bin
    s[0] = -0.5f;                      // bin 0, visited
    s[10] = 0.25f;                     // bin 1, its first sample
    s[13] = 0.9f;                      // bin 1, not visited (every 4th from 10: 10, 14, 18)
    s[14] = 0.125f;
    const auto shape = gv::shapeOf (s);
    ASSERT_EQ (shape.size(), 240u);
    EXPECT_FLOAT_EQ (shape[0], 1.0f);
    EXPECT_FLOAT_EQ (shape[1], 0.5f);
    EXPECT_FLOAT_EQ (shape[2], 0.0f);

    // Fewer samples than bins: empty bins stay 0 and the maths stays in range.
    const auto tiny = gv::shapeOf (std::vector<float>{ 0.2f, -0.4f });
    EXPECT_FLOAT_EQ (*std::max_element (tiny.begin(), tiny.end()), 1.0f);
}

TEST (GrainViewRules, KnobsSetTheWindowTheSpawnAndTheGrains)
{
    const float iw = 476.0f; // a 508 px view
    EXPECT_NEAR (gv::window (0.0f, 0.0f, iw).cx, 0.05f * iw + 16.0f, 1e-4);
    EXPECT_NEAR (gv::window (1.0f, 1.0f, iw).cx, 0.95f * iw + 16.0f, 1e-4);
    EXPECT_NEAR (2.0f * gv::window (0.5f, 0.0f, iw).spread, 0.08f * iw, 1e-4) << "texture 0: 0.08 of the width";
    EXPECT_NEAR (gv::window (0.5f, 1.0f, iw).spread, 0.44f * iw, 1e-4);

    struct Case
    {
        float texture;
        int count;
    } spawns[] = { { 0.0f, 1 }, { 0.33f, 1 }, { 0.34f, 2 }, { 0.7f, 3 }, { 1.0f, 4 } };
    for (auto c : spawns)
        EXPECT_EQ (gv::spawnCount (c.texture), c.count) << c.texture;

    EXPECT_FLOAT_EQ (gv::grainWidth (iw, 20.0f), 4.76f);
    EXPECT_FLOAT_EQ (gv::grainWidth (100.0f, 20.0f), 3.0f) << "3 px at least";
    EXPECT_FLOAT_EQ (gv::grainWidth (iw, 1600.0f), iw * 0.3f) << "at most 30 % of the width";
    EXPECT_FLOAT_EQ (gv::grainLife (90.0f), 0.35f);

    EXPECT_EQ (gv::alphaOf (-0.1), 0);
    EXPECT_EQ (gv::alphaOf (0.0), 0);
    EXPECT_EQ (gv::alphaOf (0.5), 128);
    EXPECT_EQ (gv::alphaOf (1.2), 255);
}

TEST (GrainViewRules, AgeingDropsTheDeadThenKeepsTheNewestEighty)
{
    std::vector<gv::G> grains;
    for (int i = 0; i < 100; ++i)
        grains.push_back ({ (float) i, 3.0f, (float) i * 0.01f, i == 5 ? 0.01f : 10.0f, 0.0f });
    gv::age (grains, 1.0);
    ASSERT_EQ (grains.size(), 80u);
    EXPECT_FLOAT_EQ (grains.front().x, 20.0f) << "the oldest go first";
    EXPECT_FLOAT_EQ (grains.back().x, 99.0f);
    for (const auto& g : grains)
        EXPECT_NE (g.x, 5.0f) << "a grain past its life is gone";
}

class GrainViewTest : public PageTest
{
protected:
    GrainView view{ context };
    double now = 10.0;

    void SetUp() override
    {
        PageTest::SetUp();
        view.setSize (508, 92);
        view.clock = [this] { return now; };
        view.rng.setSeed (7);
    }
};

TEST_F (GrainViewTest, SpawnsWhilePlayingFadeAfterAndTheLabelSaysWhich)
{
    setKnob (p, "texture", 1.0f);
    setKnob (p, "sparkle", 0.0f);
    setKnob (p, "grain", 90.0f);
    context.liveState.playing = true;
    svtest::drawComponent (view);
    ASSERT_EQ (view.grains.size(), 4u) << "texture 1: four a spawn";
    for (const auto& g : view.grains)
        EXPECT_EQ (g.isSparkle, 0.0f) << "sparkle 0: none";
    svtest::drawComponent (view);
    EXPECT_EQ (view.grains.size(), 4u) << "no spawn within 30 ms";
    now += 0.031;
    auto playing = svtest::drawComponent (view);
    EXPECT_EQ (view.grains.size(), 8u);
    EXPECT_NE (playing.find ("GRAINS"), nullptr);

    setKnob (p, "sparkle", 1.0f);
    int sparkles = 0, total = 0;
    for (int i = 0; i < 40; ++i)
    {
        now += 0.031;
        view.grains.clear();
        svtest::drawComponent (view);
        for (const auto& g : view.grains)
            sparkles += g.isSparkle > 0.5f ? 1 : 0;
        total += (int) view.grains.size();
    }
    EXPECT_NEAR ((double) sparkles / total, 0.5, 0.15) << "sparkle 1: about half";

    // Stopped: no new grains, the old ones go after their life (0.35 s), and the label asks.
    context.liveState.playing = false;
    now += 0.2;
    svtest::drawComponent (view);
    EXPECT_FALSE (view.grains.empty());
    now += 0.2;
    auto stopped = svtest::drawComponent (view);
    EXPECT_TRUE (view.grains.empty());
    EXPECT_NE (stopped.find ("PRESSPLAYORAKEYTOSEETHEGRAINS"), nullptr);
}

TEST_F (GrainViewTest, TheShapeFollowsItsSourceAndIsBrighterInsideTheWindow)
{
    setKnob (p, "position", 0.0f);
    setKnob (p, "texture", 0.0f);
    context.liveState.sound = 3;
    context.liveSounds[3] = soundOf (std::vector<float> (48000, 0.5f));

    auto first = svtest::drawComponent (view);
    EXPECT_EQ (view.shownSource, 3);
    EXPECT_EQ (context.soundsRead, 1);
    // The window sits at 0.05 of the width, 0.08 wide: a bar inside is bright, one far right dim.
    auto brightest = [&] (int from, int to)
    {
        float b = 0.0f;
        for (int x = from; x < to; ++x)
            b = std::max (b, first.at (x, 46).getBrightness());
        return b;
    };
    EXPECT_GT (brightest (30, 50), brightest (400, 420) + 0.2f);
    EXPECT_GT (brightest (400, 420), 0.1f) << "bars outside the window are drawn, dimmer";

    svtest::drawComponent (view);
    EXPECT_EQ (context.soundsRead, 1) << "rebuilt only when the source changes";

    // The sampler's peaks replace it, and a new set (the count moved) replaces those.
    context.liveState.samplerOn = true;
    context.liveState.samplerPeaksVersion = 4;
    context.samplerOverview = std::vector<float> (240, 0.0f);
    svtest::drawComponent (view);
    EXPECT_EQ (view.shownSource, gv::samplerIds + 4);
    EXPECT_EQ (view.shape, context.samplerOverview);
    context.samplerOverview[0] = 1.0f;
    svtest::drawComponent (view);
    EXPECT_EQ (context.peaksCopied, 1) << "the same count: no copy";
    context.liveState.samplerPeaksVersion = 5;
    svtest::drawComponent (view);
    EXPECT_EQ (context.peaksCopied, 2);
    EXPECT_FLOAT_EQ (view.shape[0], 1.0f);

    // The sampler off: back to the instrument's sound.
    context.liveState.samplerOn = false;
    svtest::drawComponent (view);
    EXPECT_EQ (view.shownSource, 3);
}

TEST_F (GrainViewTest, NothingIsDrawnFromABankNotYetMade)
{
    context.liveState.sound = 17;
    svtest::drawComponent (view); // liveSound gives null: the bank is being made
    EXPECT_EQ (view.shownSource, -1);
    EXPECT_TRUE (view.shape.empty());
    context.liveSounds[17] = soundOf (std::vector<float> (4096, 0.25f));
    svtest::drawComponent (view);
    EXPECT_EQ (view.shownSource, 17) << "tried again at the next paint";
}

TEST_F (PageTest, TheProcessorGivesTheUserSoundOnlyWhenLongEnough)
{
    auto& bank = sv::sources::waitForLibrary();
    auto userSound = p.sounds.liveSound (17);
    ASSERT_NE (userSound, nullptr);
    EXPECT_EQ (userSound.get(), &bank[0]) << "no user sample: bank sound 0";
    EXPECT_EQ (p.sounds.liveSound (3).get(), &bank[3]);
    EXPECT_EQ (p.sounds.liveSound (40).get(), &bank[16]);
}
} // namespace
