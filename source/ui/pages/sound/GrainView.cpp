/*
 * Draws the current sound's shape as bars and, while it plays, bursts of fading marks within a
 * window set by the knobs. Each paint reloads the shape if its source changed, reads the knobs,
 * adds marks when a burst is due, ages them and draws them. The marks are placed at random from
 * the knob values, so they illustrate the grains and do not trace real ones.
 */
#include "ui/pages/sound/GrainView.h"

using namespace sv::ui::grainview;

GrainView::GrainView (sv::ui::PageContext& c) : context (c)
{
    const double epoch = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    // Counting from construction keeps the times small: marks store their birth as a float, which
    // near 1000000 s moves in steps of 0.0625 s.
    clock = [epoch] { return juce::Time::getMillisecondCounterHiRes() / 1000.0 - epoch; };
    setInterceptsMouseClicks (false, false);
}

float GrainView::knob (const char* id) const
{
    auto* p = context.parameters().getRawParameterValue (id);
    return p != nullptr ? p->load() : 0.0f;
}

void GrainView::refreshShape()
{
    const auto live = context.liveSoundState();
    if (live.samplerOn)
    {
        // One number stands for either kind of source, so a new peaks version or another sound
        // shows up as a mismatch and reloads the shape.
        const int id = samplerIds + live.samplerPeaksVersion;
        if (id == shownSource)
            return;
        shownSource = id;
        shape = context.samplerPeaks();
        return;
    }
    if (live.sound == shownSource)
        return;
    // While the built-in bank is still being made there is nothing to draw: try again next paint.
    auto sound = context.liveSound (live.sound);
    // shownSource keeps its old value, so the mismatch remains and the last shape stays on screen.
    if (sound == nullptr)
        return;
    shownSource = live.sound;
    shape = shapeOf (sound->samples);
}

void GrainView::paint (juce::Graphics& g)
{
    const auto& theme = *sv::ui::theme (context.themeIndex());
    const float w = (float) getWidth(), h = (float) getHeight();
    const float iw = std::max (w - 32.0f, 0.0f), ih = std::max (h - 28.0f, 0.0f);

    g.setColour (juce::Colour (0xff0a0a0b));
    g.fillRoundedRectangle (0, 0, w, h, 12.0f);

    refreshShape();

    const float texture = knob ("texture"), sparkle = knob ("sparkle"), grainMs = knob ("grain");
    const auto win = window (knob ("position"), texture, iw);
    g.setColour (theme.accent.withAlpha ((juce::uint8) 0x1f));
    g.fillRoundedRectangle (win.cx - win.spread, 14.0f, 2.0f * win.spread, ih, 6.0f);

    const float midY = 0.5f * ih + 14.0f;
    if (!shape.empty())
    {
        const float n = (float) shape.size();
        const float barWidth = std::max (iw / n - 1.0f, 1.0f);
        const auto inside = juce::Colours::white.withAlpha ((juce::uint8) 0x8c);
        const auto outside = juce::Colours::white.withAlpha ((juce::uint8) 0x2e);
        for (size_t i = 0; i < shape.size(); ++i)
        {
            const float x = (float) i * iw / n + 16.0f;
            const float a = std::max (shape[i] * ih * 0.42f, 1.0f);
            g.setColour (std::abs (x - win.cx) < win.spread ? inside : outside);
            g.fillRect (x, midY - a, barWidth, 2.0f * a);
        }
    }

    const double now = clock();
    const bool playing = context.liveSoundState().playing;
    // Timed by the clock, so faster repaints do not add more marks. After playback stops no new
    // ones come, but those left go on fading.
    if (playing && now - lastSpawn > spawnEvery)
    {
        lastSpawn = now;
        const int count = spawnCount (texture);
        const float width = grainWidth (iw, grainMs), life = grainLife (grainMs);
        for (int i = 0; i < count; ++i)
        {
            G mark;
            mark.width = width;
            mark.born = (float) now;
            mark.life = life;
            mark.x = (rng.nextFloat() * 2.0f - 1.0f) * win.spread + win.cx;
            // With sparkle at 1, about half of the marks become sparkles.
            mark.isSparkle = rng.nextFloat() < sparkle * 0.5f ? 1.0f : 0.0f;
            grains.push_back (mark);
        }
    }
    age (grains, now);

    for (const auto& mark : grains)
    {
        // Runs from 0 at birth to 1 at the end of life. Halfway, a plain mark is 0.425 of ih high
        // at opacity 0.3; a sparkle keeps its 4 px and only fades.
        const float f = (float) ((now - (double) mark.born) / (double) mark.life);
        const bool isSparkle = mark.isSparkle > 0.5f;
        const float height = isSparkle ? 4.0f : (0.55f - 0.25f * f) * ih;
        const float centre = isSparkle ? 0.18f * ih + 14.0f : midY;
        const double opacity = (1.0 - f) * (isSparkle ? 0.95 : 0.6);
        g.setColour ((isSparkle ? theme.accentLight : theme.accent).withAlpha (alphaOf (opacity)));
        g.fillRoundedRectangle (mark.x - mark.width / 2.0f, centre - height / 2.0f, mark.width, height, std::min (mark.width / 2.0f, 3.0f));
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x73));
    g.setFont (sv::ui::mono (9.5f, false, 0.12f));
    g.drawText (playing ? "GRAINS" : "PRESS PLAY OR A KEY TO SEE THE GRAINS",
                juce::Rectangle<float> (14.0f, 8.0f, std::max (w - 28.0f, 0.0f), std::max (h - 16.0f, 0.0f)), juce::Justification::topLeft,
                false);
}
