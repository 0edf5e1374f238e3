/*
 * Draws buttons, toggles and rotary knobs by calling the look-and-feel's paint methods directly,
 * then checks the result against tables of expected colours, fonts and positions. svtest::draw
 * runs a paint callback on an image of the given size and returns the pixels together with the
 * text runs that were drawn. The tests sample pixels through at() and look up runs by their text
 * through find(). Expected colours are read or mixed from the current theme, and expected
 * positions are worked out again from the sizes. Each test makes its own look-and-feel, so no
 * theme change carries over.
 */
#include "LookTestSupport.h"

#include <cmath>

namespace
{
using Lnf = SkyvendaleLookAndFeel;

// Gives the colour two stacked paint layers should leave, such as a translucent tint on a button's
// raised face. The lower layer comes first; swapping the arguments gives another colour.
juce::Colour over (juce::Colour below, juce::Colour above)
{
    return below.overlaidWith (above);
}

// Colours of translucent pixels come back unpremultiplied and rounded: compare alpha there, and
// the whole colour only where the pixel is (nearly) opaque.
void expectPixel (juce::Colour actual, juce::Colour expected, const std::string& what)
{
    EXPECT_NEAR (actual.getAlpha(), expected.getAlpha(), 2) << what;
    // At alpha 200 or less only the strength is judged. "glass primary" at 0.7 has alpha of about
    // 179 and skips the channels, while its highlighted state at 0.85 has about 217 and is
    // compared in full.
    if (expected.getAlpha() > 200)
    {
        EXPECT_NEAR (actual.getRed(), expected.getRed(), 2) << what;
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 2) << what;
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 2) << what;
    }
}

// Finds the strongest pixel, which is how the tests read the opacity of text: glyph edges are
// antialiased and weaker, but a fully covered pixel has the alpha of the text colour. An empty
// image gives 0.
int maxAlpha (const juce::Image& image)
{
    int most = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            most = std::max (most, (int) image.getPixelAt (x, y).getAlpha());
    return most;
}

TEST (LookButtons, BackgroundOfEveryLookAndState)
{
    Lnf lnf;
    for (int themeIndex = 0; themeIndex < 4; ++themeIndex)
    {
        lnf.applyTheme (themeIndex);
        // Fetched after applyTheme, because that call makes lnf.theme point at another theme. The
        // table below is therefore rebuilt with each theme's own colours.
        const auto& t = *lnf.theme;
        const auto white = [] (float a) { return juce::Colours::white.withAlpha (a); };
        // The rows also fix which look wins. "ai" beats "glass" and "primary" and ignores the
        // toggle state, "primary" turns glass into tinted glass, and the order in which properties
        // are set makes no difference. In "ai down" both mouse flags are set and the down value is
        // expected, 0.05 rather than 0.10.
        const struct
        {
            const char* name;
            std::vector<const char*> properties;
            bool on, enabled, highlighted, down;
            // The expected colour of the middle pixel on a clear image. Disabled looks multiply
            // their alpha: glass falls from 0.06 to 0.06 * 0.35 = 0.021, which is about 5 of 255
            // instead of 15, more than the tolerance of 2.
            juce::Colour centre;
        } cases[] = {
            { "default", {}, false, true, false, false, t.raised },
            { "default highlighted", {}, false, true, true, false, t.raised.brighter (0.08f) },
            { "default down", {}, false, true, false, true, t.raised.darker (0.1f) },
            { "default disabled keeps its face", {}, false, false, false, false, t.raised },
            { "default on", {}, true, true, false, false, over (t.raised, t.accent.withAlpha ((juce::uint8) 0x66)) },
            { "warn on", { "warn" }, true, true, false, false, over (t.raised, juce::Colour (0x66F2A33A)) },
            { "warn off", { "warn" }, false, true, false, false, t.raised },
            { "primary", { "primary" }, false, true, false, false, t.accent },
            { "primary highlighted", { "primary" }, false, true, true, false, t.accent.brighter (0.12f) },
            { "primary down", { "primary" }, false, true, false, true, t.accent.darker (0.15f) },
            { "primary disabled", { "primary" }, false, false, false, false, t.accent.withSaturation (0.2f) },
            { "glass", { "glass" }, false, true, false, false, white (0.06f) },
            { "glass highlighted", { "glass" }, false, true, true, false, white (0.11f) },
            { "glass down", { "glass" }, false, true, false, true, white (0.04f) },
            { "glass disabled", { "glass" }, false, false, false, false, white (0.06f * 0.35f) },
            { "glass primary", { "glass", "primary" }, false, true, false, false, t.accent.withAlpha (0.7f) },
            { "glass primary highlighted", { "glass", "primary" }, false, true, true, false, t.accent.withAlpha (0.85f) },
            { "glass primary disabled", { "primary", "glass" }, false, false, false, false, t.accent.withAlpha (0.7f * 0.35f) },
            { "ai", { "ai" }, false, true, false, false, white (0.06f) },
            { "ai highlighted", { "ai" }, false, true, true, false, white (0.10f) },
            { "ai down", { "ai" }, false, true, true, true, white (0.05f) },
            { "ai disabled", { "ai" }, false, false, false, false, white (0.06f * 0.45f) },
            { "ai wins over glass and primary", { "primary", "glass", "ai" }, true, true, false, false, white (0.06f) },
        };
        for (const auto& c : cases)
        {
            juce::TextButton button ("Go");
            button.setBounds (0, 0, 120, 36);
            for (auto* p : c.properties)
                button.getProperties().set (p, true);
            button.setToggleState (c.on, juce::dontSendNotification);
            button.setEnabled (c.enabled);
            // Red is passed as the framework's background colour but is part of no expected value,
            // so an opaque look that used it would fail.
            auto d = svtest::draw (
                120, 36, [&] (juce::Graphics& g) { lnf.drawButtonBackground (g, button, juce::Colours::red, c.highlighted, c.down); });
            // Only the background is painted, so no text can cover the middle of the 120 x 36
            // button.
            expectPixel (d.at (60, 18), c.centre, std::string (t.name) + " " + c.name);
            EXPECT_EQ (d.at (0, 0).getAlpha(), 0) << c.name; // a pill: the corners stay clear
        }
    }
}

TEST (LookButtons, DefaultOutlineAndAiGradientEdges)
{
    Lnf lnf;
    juce::TextButton button ("Go");
    button.setBounds (0, 0, 120, 36);
    auto d = svtest::draw (120, 36, [&] (juce::Graphics& g) { lnf.drawButtonBackground (g, button, {}, false, false); });
    expectPixel (d.at (60, 1), lnf.theme->line, "outline at the top edge");

    // The "ai" outline runs from accentLight on the left to pink on the right.
    button.getProperties().set ("ai", true);
    // The same button is drawn again with the property added, this time highlighted.
    d = svtest::draw (120, 36, [&] (juce::Graphics& g) { lnf.drawButtonBackground (g, button, {}, true, false); });
    // The two samples mirror each other: column 3 is 3 px from the left edge and column 116 is 3
    // px from the last column, 119.
    const auto left = d.at (3, 18);
    const auto right = d.at (116, 18);
    EXPECT_GT (left.getAlpha(), 100);
    EXPECT_GT (right.getAlpha(), 100);
    // Only the order of two channels is compared, because the pixel is a blend. A faint white fill
    // adds to both channels alike and can't turn the order round: here blue 0xFF stands against
    // green 0xA2.
    EXPECT_GT (left.getBlue(), left.getGreen()); // violet's accentLight 0xB9A2FF
    EXPECT_GT (right.getRed(), right.getBlue()); // pink 0xF08AA8
}

TEST (LookButtons, TextFontsSizesAndDimming)
{
    Lnf lnf;
    const struct
    {
        // Null means a button with no property set, the default look.
        const char* property;
        // Only the "ai" rows vary the height. The pair 34 and 33 pins the step at which its font
        // drops from 15 to 13.5.
        int height;
        bool enabled;
        float fontHeight;
        // 89 is full strength times 0.35 (255 * 0.35 = 89.25).
        int mostAlpha; // the strongest text pixel
    } cases[] = {
        { nullptr, 30, true, 13.0f, 255 },   { nullptr, 30, false, 13.0f, 89 }, { "primary", 30, true, 15.0f, 255 },
        { "primary", 30, false, 15.0f, 89 }, { "glass", 30, true, 13.0f, 255 }, { "ai", 34, true, 15.0f, 0xF2 },
        { "ai", 33, true, 13.5f, 0xF2 },     { "ai", 40, false, 15.0f, 0x80 },
    };
    for (const auto& c : cases)
    {
        const auto what =
            std::string (c.property != nullptr ? c.property : "default") + " " + std::to_string (c.height) + (c.enabled ? "" : " disabled");
        juce::TextButton button ("Write");
        button.setBounds (0, 0, 140, c.height);
        if (c.property != nullptr)
            button.getProperties().set (c.property, true);
        button.setEnabled (c.enabled);
        // Only the text is painted here, so every visible pixel belongs to the glyphs or the
        // sparkle.
        auto d = svtest::draw (140, c.height, [&] (juce::Graphics& g) { lnf.drawButtonText (g, button, false, false); });
        const auto* run = d.find ("Write");
        // Stops the test when the run is missing, since the lines below read through the pointer.
        ASSERT_NE (run, nullptr) << what;
        EXPECT_EQ (run->typeface, "Space Grotesk") << what;
        EXPECT_EQ (run->style, "Medium") << what;
        EXPECT_FLOAT_EQ (run->height, c.fontHeight) << what;
        if (c.property != nullptr && juce::String (c.property) == "ai")
        {
            // The sparkle, a 7 px gap and the text are centred as one block.
            const auto f = sv::ui::font (c.fontHeight, sv::ui::medium, 0.0f);
            // Half the sparkle's width. At font height 15 it is 5.4, so the block is 10.8 + 7 +
            // the text's width. If the text were 40 px wide, the block would start at (140 - 57.8)
            // / 2 = 41.1 and the text at 58.9.
            const auto s = 0.36f * c.fontHeight;
            const auto x0 = (140.0f - (2.0f * s + f.getStringWidthFloat ("Write") + 7.0f)) / 2.0f;
            EXPECT_NEAR (run->x, x0 + 2.0f * s + 7.0f, 0.5f) << what;
            // The sparkle's centre is filled with the gradient.
            EXPECT_GT (d.at ((int) (x0 + s), c.height / 2).getAlpha(), 200) << what;
        }
        else
        {
            // Centred in the button.
            const auto width = sv::ui::font (c.fontHeight, sv::ui::medium, 0.0f).getStringWidthFloat ("Write");
            EXPECT_NEAR (run->x, (140.0f - width) / 2.0f, 1.0f) << what;
        }
        const auto ai = c.property != nullptr && juce::String (c.property) == "ai";
        // The sparkle is drawn opaque; measure the text's own strength away from it.
        auto textOnly = ai ? d.image.getClippedImage ({ (int) run->x + 1, 0, 140 - (int) run->x - 1, c.height }) : d.image;
        EXPECT_NEAR (maxAlpha (textOnly), c.mostAlpha, 3) << what;
    }
}

TEST (LookToggle, TrackThumbAndLabel)
{
    Lnf lnf;
    const auto& t = *lnf.theme;
    const struct
    {
        bool on, enabled;
        // The track pixel lies on the side the thumb takes in the other state, so a thumb that
        // failed to move would be caught by both samples.
        juce::Point<int> white, track; // a thumb pixel and a track pixel the thumb doesn't cover
        float alpha;
    } cases[] = {
        { false, true, { 96, 12 }, { 110, 12 }, 1.0f },
        { true, true, { 109, 12 }, { 94, 12 }, 1.0f },
        { true, false, { 109, 12 }, { 94, 12 }, 0.4f },
    };
    for (const auto& c : cases)
    {
        juce::ToggleButton toggle ("Loop");
        toggle.setBounds (0, 0, 120, 24);
        toggle.setToggleState (c.on, juce::dontSendNotification);
        toggle.setEnabled (c.enabled);
        auto d = svtest::draw (120, 24, [&] (juce::Graphics& g) { lnf.drawToggleButton (g, toggle, false, false); });
        const auto what = std::string (c.on ? "on" : "off") + (c.enabled ? "" : " disabled");
        const auto track = (c.on ? t.accent : juce::Colour (0xFF3A3A40)).withMultipliedAlpha (c.alpha);
        // Thumb and track are each dimmed before they are stacked. When disabled, the track alone
        // has 0.4, and the thumb over it has 0.4 + 0.4 * 0.6 = 0.64, so the track shows through
        // the thumb.
        expectPixel (d.at (c.white.x, c.white.y), over (track, juce::Colours::white.withAlpha (c.alpha)), what + " thumb");
        expectPixel (d.at (c.track.x, c.track.y), track, what + " track");
        EXPECT_EQ (d.at (86, 12).getAlpha(), 0) << what; // the 30 px track is centred in the 34 px switch area
        const auto* label = d.find ("Loop");
        ASSERT_NE (label, nullptr);
        EXPECT_FLOAT_EQ (label->height, 13.5f);
        EXPECT_NEAR (label->x, 0.0f, 1.0f);
    }

    // Under 34 px the label gets no width at all; under 30 the track overhangs both sides.
    for (int width : { 34, 30, 20 })
    {
        // Left in its default off state, which puts the thumb on the left.
        juce::ToggleButton toggle ("Loop");
        toggle.setBounds (0, 0, width, 24);
        auto d = svtest::draw (width, 24, [&] (juce::Graphics& g) { lnf.drawToggleButton (g, toggle, false, false); });
        EXPECT_TRUE (d.runs.empty()) << width;
        // The 30 px track is centred on a 20 px control, so it runs from -5 to 25. Column 0 is
        // then 5 px into the track and column 19 is 24 px into it.
        if (width == 20)
        {
            EXPECT_GT (d.at (0, 12).getAlpha(), 240);  // the thumb, at the track's left end
            EXPECT_GT (d.at (19, 12).getAlpha(), 240); // the track
        }
    }
}

// A slider prepared for drawing, with a fixed name, range and value. It is never added to a
// parent, so its enabled state depends on itself alone.
struct Knob
{
    juce::Slider slider{ juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };

    // An empty size leaves the "size" property unset, which is how the default size gets tested.
    // The format function supplies the whole value text, unit included.
    Knob (
        std::optional<int> size, std::function<juce::String (double)> format = [] (double v) { return juce::String ((int) v) + " Hz"; })
    {
        slider.setName ("cutoff");
        slider.setRange (0.0, 1000.0);
        slider.setValue (440.0, juce::dontSendNotification);
        slider.textFromValueFunction = std::move (format);
        if (size)
            slider.getProperties().set ("size", *size);
    }

    // The position is passed apart from the slider's value: it moves the arc while the text stays
    // at 440. The default 0.44 is where 440 lies in the range of 0 to 1000. The angles run from
    // -2.4 to 2.4 radians.
    svtest::Drawing draw (Lnf& lnf, int width, int height, float position = 0.44f)
    {
        slider.setBounds (0, 0, width, height);
        return svtest::draw (width, height,
                             [&] (juce::Graphics& g) { lnf.drawRotarySlider (g, 0, 0, width, height, position, -2.4f, 2.4f, slider); });
    }
};

TEST (LookKnob, SizesRadiiAndWhereTheValueIsShown)
{
    Lnf lnf;
    const struct
    {
        std::optional<int> size;
        int width, height;
        // Half the asked size, unless the room is too small. A size of 91 asks for 45.5, but in 60
        // x 80 the height allows 25 and the width 60 / 2 - 4 = 26, so the smaller one, 25, is
        // used.
        float r; // the radius the sizes give
        // This follows the asked size and not the drawn radius. 49 puts the value below and 50
        // puts it inside, yet a 91 squeezed to radius 16 still has it inside.
        bool inside;
    } cases[] = {
        { std::nullopt, 100, 120, 30.0f, true }, // no "size": a large knob of 60
        { 60, 100, 120, 30.0f, true },
        { 40, 100, 120, 20.0f, false },
        { 91, 100, 140, 45.5f, true },
        { 91, 60, 80, 25.0f, true },  // too little height: (80 - 20 - 10) / 2
        { 91, 40, 200, 16.0f, true }, // too little width: 40 / 2 - 4
        { 49, 100, 120, 24.5f, false },
        { 50, 100, 120, 25.0f, true },
    };
    for (const auto& c : cases)
    {
        const auto what = std::to_string (c.size.value_or (-1)) + " in " + std::to_string (c.width) + "x" + std::to_string (c.height);
        Knob knob (c.size);
        auto d = knob.draw (lnf, c.width, c.height);
        const auto labelSpace = c.size.value_or (60) < 50 ? 30.0f : 20.0f;
        // Body, 10 px gap and label space are centred in the height as one block. For size 60 in
        // 120 px that is 60 - (60 + 10 + 20) / 2 + 30 = 45; for size 40, with its taller label
        // space, it is 60 - (40 + 10 + 30) / 2 + 20 = 40.
        const auto cy = (float) c.height / 2.0f - (2.0f * c.r + 10.0f + labelSpace) / 2.0f + c.r;

        const auto* name = d.find ("CUTOFF");
        ASSERT_NE (name, nullptr) << what;
        EXPECT_EQ (name->typeface, "Space Mono") << what;
        EXPECT_FLOAT_EQ (name->height, 10.5f) << what;
        // The name must have its baseline 8 to 22 px below the body. The value text is later
        // required to lie beyond 22, which keeps the two lines in order.
        EXPECT_GT (name->baseline, cy + c.r + 8.0f) << what;
        EXPECT_LT (name->baseline, cy + c.r + 22.0f) << what;

        // The body's edge sits at the radius: inside it the body, outside nothing.
        EXPECT_GT (d.at (c.width / 2, (int) (cy + c.r - 2.0f)).getAlpha(), 200) << what;
        // Rounded up so that the sampled row lies wholly outside the body, with 1 px left for its
        // antialiased edge.
        EXPECT_EQ (d.at (c.width / 2, (int) std::ceil (cy + c.r + 1.0f)).getAlpha(), 0) << what;

        const auto* insideValue = d.find ("440");
        if (c.inside)
        {
            ASSERT_NE (insideValue, nullptr) << what;
            EXPECT_EQ (insideValue->typeface, "Space Mono") << what;
            // The factor depends on the asked size and is applied to the real radius: 0.36 * 30 =
            // 10.8 at size 60, 0.34 * 45.5 = 15.47 at size 91, and 0.34 * 16 = 5.44 for the
            // squeezed 91.
            EXPECT_FLOAT_EQ (insideValue->height, (c.size.value_or (60) >= 91 ? 0.34f : 0.36f) * c.r) << what;
            EXPECT_NEAR (insideValue->baseline, cy, 0.3f * c.r + 1.0f) << what;
            const auto* under = d.find ("440hz"); // lower case, the space isn't a glyph
            ASSERT_NE (under, nullptr) << what;
            EXPECT_EQ (under->typeface, "Space Grotesk") << what;
            EXPECT_FLOAT_EQ (under->height, 12.0f) << what;
            EXPECT_GT (under->baseline, cy + c.r + 22.0f) << what;
        }
        else
        {
            // find() matches a whole run: "440" must be absent although "440Hz" is there.
            EXPECT_EQ (insideValue, nullptr) << what;
            const auto* under = d.find ("440Hz");
            ASSERT_NE (under, nullptr) << what;
            EXPECT_EQ (under->typeface, "Space Mono") << what;
            EXPECT_GT (under->baseline, cy + c.r + 22.0f) << what;
        }
    }
}

TEST (LookKnob, InsideValueIsCutBeforeTheFirstSpace)
{
    Lnf lnf;
    Knob noSpace (std::nullopt, [] (double v) { return juce::String ((int) v) + "%"; });
    auto d = noSpace.draw (lnf, 100, 120);
    EXPECT_NE (d.find ("440%"), nullptr);
    int shown = 0;
    // find() would be satisfied by one match, so the runs are counted to show that the text
    // appears twice.
    for (const auto& run : d.runs)
        shown += run.text == "440%" ? 1 : 0;
    EXPECT_EQ (shown, 2); // inside and under the name

    Knob leadingSpace (std::nullopt, [] (double v) { return " " + juce::String ((int) v); });
    d = leadingSpace.draw (lnf, 100, 120);
    // Nothing stands before the leading space, so no inside value may be drawn. Such a run would
    // be known by its height of 0.36 * 30 = 10.8; the name uses Space Mono too, but at 10.5.
    for (const auto& run : d.runs)
        EXPECT_NE (run.typeface + run.style + juce::String (run.height), "Space MonoRegular" + juce::String (0.36f * 30.0f)) << run.text;
    EXPECT_NE (d.find ("440"), nullptr); // under the name only
}

TEST (LookKnob, ValueArcOnlyAboveTheThresholdAndDimmedWhenDisabled)
{
    Lnf lnf;
    // A point on the arc a third of the way round from the start, and the body below the centre.
    const auto r = 30.0f, cx = 50.0f, cy = 45.0f;
    // 0.3 of the 4.8 radian sweep gives -0.96. Angles count clockwise from twelve o'clock, so x
    // uses the sine and y the negative cosine. At 0.78 of the radius, 23.4 px, the pixel is (31,
    // 32), up and left of the centre.
    const auto angle = -2.4f + 0.3f * 4.8f;
    const juce::Point<int> onArc ((int) std::lround (cx + 0.78f * r * std::sin (angle)),
                                  (int) std::lround (cy - 0.78f * r * std::cos (angle)));

    for (float position : { 0.0f, 0.002f, 0.5f, 1.0f })
    {
        Knob knob (60);
        auto d = knob.draw (lnf, 100, 120, position);
        const auto pixel = d.at (onArc.x, onArc.y);
        // Violet's accent is far bluer than the grey track over the knob's face.
        const auto isAccent = (int) pixel.getBlue() - (int) pixel.getGreen() > 60;
        EXPECT_EQ (isAccent, position > 0.002f) << position;
    }

    Knob enabled (60), disabled (60);
    disabled.slider.setEnabled (false);
    const auto body = juce::Point<int> ((int) cx, (int) (cy + 0.5f * r));
    EXPECT_EQ (enabled.draw (lnf, 100, 120).at (body.x, body.y).getAlpha(), 255);
    // The body is opaque when enabled, so 89 is the dimming factor of 0.35 by itself.
    EXPECT_NEAR (disabled.draw (lnf, 100, 120).at (body.x, body.y).getAlpha(), 89, 2);
}
} // namespace
