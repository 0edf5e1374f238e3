// The look's drawing cost, headless: the font factories after their first call (they must make no
// typeface), and one page's worth of controls, 14 knobs, 20 buttons and 10 toggles painted into a
// 1600 x 1000 image (target: under 3 ms, so a page's full repaint keeps under 8 ms).

#include "ui/look/SkyvendaleLookAndFeel.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
void BM_FontAfterFirstCall (benchmark::State& state)
{
    // The first call is made before the loop so that creating the typeface isn't timed. Holding
    // the pointer also keeps that typeface alive, so a new one can't turn up at the same address
    // and pass the comparison below.
    const auto first = sv::ui::font (13.0f, sv::ui::medium, 0.0f).getTypefacePtr();
    for (auto _ : state)
    {
        auto f = sv::ui::font (13.0f, sv::ui::medium, 0.0f);
        // Without this the compiler could drop the unused font and leave an empty loop to time.
        benchmark::DoNotOptimize (f);
    }
    // The same typeface every time: nothing was made after the first call.
    if (sv::ui::font (13.0f, sv::ui::medium, 0.0f).getTypefacePtr() != first)
        state.SkipWithError ("font made a new typeface");
}
BENCHMARK (BM_FontAfterFirstCall);

void BM_MonoAfterFirstCall (benchmark::State& state)
{
    const auto first = sv::ui::mono (10.5f, false, 0.12f).getTypefacePtr();
    for (auto _ : state)
    {
        auto f = sv::ui::mono (10.5f, false, 0.12f);
        benchmark::DoNotOptimize (f);
    }
    // The check comes after the loop, so it adds nothing to the timing; a different typeface marks
    // the whole run as failed.
    if (sv::ui::mono (10.5f, false, 0.12f).getTypefacePtr() != first)
        state.SkipWithError ("mono made a new typeface");
}
BENCHMARK (BM_MonoAfterFirstCall);

// Holds the controls without a parent component. Its paint hands them straight to the look's
// drawing methods, so component painting, clipping and child traversal stay out of the figure.
struct Page
{
    SkyvendaleLookAndFeel lnf;
    std::vector<std::unique_ptr<juce::Slider>> knobs;
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    std::vector<std::unique_ptr<juce::ToggleButton>> toggles;

    Page()
    {
        // The sizes take turns over the 14 knobs: five get 40, five get 60 and four get 91.
        const int sizes[] = { 40, 60, 91 };
        for (int i = 0; i < 14; ++i)
        {
            auto k = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
            k->setName ("cutoff");
            k->setRange (20.0, 20000.0);
            // The values spread over the range and stay inside it: the last knob is at 20 + 1400 *
            // 13 = 18220.
            k->setValue (20.0 + 1400.0 * i, juce::dontSendNotification);
            k->textFromValueFunction = [] (double v) { return juce::String ((int) v) + " Hz"; };
            k->getProperties().set ("size", sizes[i % 3]);
            // Two rows of seven: knob 8 is in column 1 of row 1, at x 220 and y 220.
            k->setBounds (20 + (i % 7) * 200, 20 + (i / 7) * 200, 130, 170);
            knobs.push_back (std::move (k));
        }
        const char* looks[] = { "", "primary", "glass", "ai", "warn" };
        for (int i = 0; i < 20; ++i)
        {
            auto b = std::make_unique<juce::TextButton> ("Write song");
            // An empty name sets no property, so every fifth button keeps the plain look; each of
            // the five looks appears four times.
            if (*looks[i % 5] != 0)
                b->getProperties().set (looks[i % 5], true);
            // Every third button is on while the looks repeat every five, so each look is drawn
            // both on and off.
            b->setToggleState (i % 3 == 0, juce::dontSendNotification);
            b->setBounds (20 + (i % 10) * 150, 450 + (i / 10) * 50, 130, 36);
            buttons.push_back (std::move (b));
        }
        for (int i = 0; i < 10; ++i)
        {
            auto t = std::make_unique<juce::ToggleButton> ("Loop");
            t->setToggleState (i % 2 == 0, juce::dontSendNotification);
            t->setBounds (20 + (i % 5) * 200, 600 + (i / 5) * 40, 160, 24);
            toggles.push_back (std::move (t));
        }
    }

    void paint (juce::Graphics& g)
    {
        for (auto& k : knobs)
        {
            // setOrigin is relative to the current origin, so without restoring the state after
            // each control the offsets would add up.
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (k->getPosition());
            // The look expects a position from 0 to 1, not the value in Hz; the angles are
            // radians, a sweep of 4.8 or about 275 degrees.
            lnf.drawRotarySlider (g, 0, 0, k->getWidth(), k->getHeight(), (float) k->valueToProportionOfLength (k->getValue()), -2.4f, 2.4f,
                                  *k);
        }
        for (auto& b : buttons)
        {
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (b->getPosition());
            lnf.drawButtonBackground (g, *b, {}, false, false);
            lnf.drawButtonText (g, *b, false, false);
        }
        for (auto& t : toggles)
        {
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (t->getPosition());
            lnf.drawToggleButton (g, *t, false, false);
        }
    }
};

void BM_PaintPageOfControls (benchmark::State& state)
{
    Page page;
    // A software image keeps the drawing on the CPU renderer, whatever image type the platform
    // prefers.
    juce::Image image (juce::Image::ARGB, 1600, 1000, true, juce::SoftwareImageType());
    juce::Graphics (image).fillAll (page.lnf.theme->panel); // the page's own background isn't timed
    for (auto _ : state)
    {
        juce::Graphics g (image);
        page.paint (g);
    }
}
BENCHMARK (BM_PaintPageOfControls)->Unit (benchmark::kMillisecond);
} // namespace
