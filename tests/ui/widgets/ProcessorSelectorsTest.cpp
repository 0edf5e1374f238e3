// The sound keys and the theme dots on a real processor: clicks on the parameter "sound" and the
// processor's theme, the weather's key lit in automatic mode.

#include "WidgetTestSupport.h"
#include "ui/EditorControls.h"

#include "plugin/HeadlessHost.h"
#include "ui/widgets/processor/SoundKeys.h"
#include "ui/widgets/processor/ThemeDots.h"

namespace
{
using namespace svtest;
using sv::plugin::HeadlessHost;

// Exercises two selector widgets that write to a processor: a grid of sound keys bound to a
// parameter, and a row of dots that set the theme. Geometry is checked first through static
// functions, then clicks are sent at positions taken from that geometry. Drawings are made over
// black, so translucent colours can be worked out and compared pixel by pixel.
const sv::ui::Theme* violet = sv::ui::theme (0);

// 520 x 218 makes keys of 100 x 50: key i at (105 column, 55 row)
constexpr float keysWidth = 520.0f, keysHeight = 218.0f;

TEST (SoundKeys, KeysLieOnTheGridAndGapsOrEmptyCellsHoldNone)
{
    // Five keys to a row: key 7 is row 1, column 2, hence x = 2 * 105 and y = 1 * 55.
    EXPECT_EQ (SoundKeys::keyRect (7, keysWidth, keysHeight), juce::Rectangle<float> (210.0f, 55.0f, 100.0f, 50.0f));
    const struct
    {
        float x, y;
        // -1 stands for no key. The last row holds keys 15 to 17, so its fourth and fifth cells
        // are empty although they lie inside the grid.
        int key;
    } cases[] = {
        { 0.0f, 0.0f, 0 },      { 99.9f, 49.9f, 0 },    { 100.0f, 10.0f, -1 }, { 104.9f, 10.0f, -1 },  // the gap after key 0
        { 105.0f, 10.0f, 1 },   { 10.0f, 50.0f, -1 },   { 10.0f, 55.0f, 5 },   { 519.9f, 214.9f, -1 }, // after key 17
        { 220.0f, 170.0f, 17 }, { 320.0f, 170.0f, -1 }, { 10.0f, 165.0f, 15 }, { -1.0f, 10.0f, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SoundKeys::keyAt ({ c.x, c.y }, keysWidth, keysHeight), c.key) << c.x << "," << c.y;
    // The gaps between five columns alone need 20 pixels, more than the width given.
    EXPECT_EQ (SoundKeys::keyAt ({ 0.0f, 0.0f }, 10.0f, 10.0f), -1); // no room for keys
}

TEST (SoundKeys, AKeyWritesItsChoiceOfSoundInOneGesture)
{
    HeadlessHost host;
    auto& p = host.processor();
    auto* sound = p.parameters.getParameter ("sound");
    ASSERT_NE (sound, nullptr);
    EditorControls keysControls{ p };
    SoundKeys keys (keysControls, violet);
    keys.setSize ((int) keysWidth, (int) keysHeight);
    {
        // The log lives in its own block so that the click on key 0 further down isn't part of the
        // gesture compared here.
        GestureLog log (*sound);
        click (keys, 220.0f, 170.0f);
        EXPECT_EQ (log.events, GestureLog::gesture (sound->convertTo0to1 (17.0f)));
    }
    EXPECT_EQ ((int) p.parameters.getRawParameterValue ("sound")->load(), 17);
    click (keys, 10.0f, 10.0f);
    EXPECT_EQ ((int) p.parameters.getRawParameterValue ("sound")->load(), 0);

    // One click falls in the gap after key 0 and the other in the empty cell after key 17; neither
    // may open a gesture, not even one that leaves the value as it was.
    GestureLog quiet (*sound);
    for (const auto& at : { juce::Point<float> (102.0f, 10.0f), juce::Point<float> (320.0f, 170.0f) })
        click (keys, at.x, at.y);
    EXPECT_TRUE (quiet.events.empty());
}

TEST (SoundKeys, InAutoTheWeathersKeyIsLitAndTheSelectedKeyWearsTheFixedFace)
{
    HeadlessHost host;
    auto& p = host.processor();
    auto* sound = p.parameters.getParameter ("sound");
    sound->setValueNotifyingHost (sound->convertTo0to1 (0.0f));
    // Sounds count from 0 while key 0 is automatic, so a sound lights the key one above it.
    p.engine.shownState.sound = 4; // the weather picked guitar, key 5
    for (int k = 0; k < sv::ui::themeCount; ++k)
    {
        const sv::ui::Theme* theme = sv::ui::theme (k);
        EditorControls keysControls{ p };
        SoundKeys keys (keysControls, theme);
        keys.setSize ((int) keysWidth, (int) keysHeight);
        const auto d = drawComponent (keys, juce::Colours::black);
        EXPECT_TRUE (near (d.at (3, 25), sv::ui::selectedFace)) << theme->name;
        // key 5 (0, 55): its outline in the accent, its dot at full strength
        const auto under = juce::Colours::black.overlaidWith (theme->raised);
        EXPECT_TRUE (near (d.at (0, 80), under.overlaidWith (theme->accent.withAlpha ((juce::uint8) 0xB2)), 3)) << theme->name;
        EXPECT_TRUE (near (d.at (9, 80), juce::Colour::fromHSV (0.15f, 0.55f, 1.0f, 1.0f), 3)) << theme->name;
        // key 6 (105, 55) unlit: a line outline, a dimmed dot
        EXPECT_TRUE (near (d.at (105, 80), under.overlaidWith (theme->line), 3)) << theme->name;
        EXPECT_TRUE (near (d.at (114, 80), under.overlaidWith (juce::Colour::fromHSV (0.99f, 0.55f, 1.0f, 0.45f)), 3)) << theme->name;
        EXPECT_TRUE (textOf (d).contains ("MUSICBOX")) << textOf (d);
    }

    // The weather's sound is still 4, yet key 5 must go back to the plain outline because
    // automatic mode is off. Key 3 starts at x = 315, so the pixel at 318 lies in its face.
    sound->setValueNotifyingHost (sound->convertTo0to1 (3.0f)); // a chosen sound: nothing else lit
    EditorControls keysControls{ p };
    SoundKeys keys (keysControls, violet);
    keys.setSize ((int) keysWidth, (int) keysHeight);
    const auto d = drawComponent (keys, juce::Colours::black);
    const auto under = juce::Colours::black.overlaidWith (violet->raised);
    EXPECT_TRUE (near (d.at (0, 80), under.overlaidWith (violet->line), 3));
    EXPECT_TRUE (near (d.at (318, 25), sv::ui::selectedFace));
}

TEST (SoundKeys, NamesAndHuesCoverEveryKey)
{
    EXPECT_STREQ (SoundKeys::nameFor[0], "auto");
    EXPECT_STREQ (SoundKeys::nameFor[4], "music box");
    EXPECT_STREQ (SoundKeys::nameFor[17], "cello");
    EXPECT_FLOAT_EQ (SoundKeys::hueFor[6], 0.99f);
    EXPECT_FLOAT_EQ (SoundKeys::hueFor[17], 0.02f);
}

TEST (ThemeDots, ClickStoresTheClampedThemeAndCallsTheOwner)
{
    HeadlessHost host;
    auto& p = host.processor();
    int changes = 0;
    EditorControls dotsControls{ p };
    ThemeDots dots (dotsControls, [&] { ++changes; });
    dots.setSize (92, 22);
    const struct
    {
        float x;
        int theme;
    } cases[] = { { 90.0f, 3 }, { -3.0f, 0 }, { 22.0f, 1 }, { 43.9f, 1 }, { 44.0f, 2 }, { 500.0f, 3 } };
    for (const auto& c : cases)
    {
        click (dots, c.x, 10.0f);
        EXPECT_EQ (p.theme.load(), c.theme) << c.x;
    }
    // Six clicks give six calls, including the one at 43.9 that picks the theme already set.
    EXPECT_EQ (changes, 6);

    EditorControls silentControls{ p };
    // The owner's callback is empty here, and a click still has to store the theme without calling
    // it.
    ThemeDots silent (silentControls, {});
    silent.setSize (92, 22);
    click (silent, 30.0f, 10.0f);
    EXPECT_EQ (p.theme.load(), 1);

    // each swatch shows its own theme, the current one ringed in its text colour
    p.theme = 2;
    const auto d = drawComponent (dots, juce::Colours::black);
    for (int k = 0; k < 4; ++k)
    {
        const auto* t = sv::ui::theme (k);
        // The middle of a swatch is compared with the halfway blend of its two accents, with a
        // wide tolerance of 24.
        const auto mid = t->accentLight.interpolatedWith (t->accentDeep, 0.5f);
        EXPECT_TRUE (near (d.at (4 + 22 * k + 7, 11), mid, 24)) << k;
    }
    // Theme 2's swatch starts at x = 48, so 45 is three pixels to its left; x = 1 is the same
    // distance from theme 0's swatch at 4.
    EXPECT_NE (d.at (4 + 44 - 3, 11), juce::Colours::black); // the ring left of theme 2's swatch
    EXPECT_EQ (d.at (1, 11), juce::Colours::black);          // none left of theme 0's
}
} // namespace
