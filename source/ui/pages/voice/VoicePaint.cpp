#include "ui/pages/voice/VoicePaint.h"

#include "ui/pages/voice/VoicePage.h"
#include "ui/pages/voice/VoicePaintRules.h"

#include <algorithm>
#include <cmath>

// The maker's site; a build may name its own.
#ifndef SV_SITE_ADDRESS
#define SV_SITE_ADDRESS "https://brakkensol.com"
#endif

namespace rules = sv::ui::voicepage;

namespace
{
const juce::Colour red (0xffff8f8f), amber (0xfff2c14e), recordingRed (0xffff5a6e), green (0xff5fbf8f);

juce::Colour toneColour (rules::Tone tone, const sv::ui::Theme& t)
{
    switch (tone)
    {
        case rules::Tone::text:
            return t.text;
        case rules::Tone::red:
            return red;
        case rules::Tone::amber:
            return amber;
        case rules::Tone::recording:
            return recordingRed;
        case rules::Tone::dim:
            break;
    }
    return t.textDim;
}

void heading (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const sv::ui::Theme& t)
{
    g.setFont (sv::ui::mono (9.5f, true, 0.16f));
    g.setColour (t.accentLight);
    g.drawText (text, area, juce::Justification::centredLeft, true);
}

void line (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font, juce::Colour colour,
           juce::Justification where = juce::Justification::centredLeft)
{
    g.setFont (font);
    g.setColour (colour);
    g.drawText (text, area, where, true);
}

// The helper's texts come from outside: kept inside their box whatever their length.
void fitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, int lines, const juce::Font& font, juce::Colour colour,
             juce::Justification where = juce::Justification::topLeft)
{
    if (area.isEmpty() || text.isEmpty())
        return;
    const juce::Graphics::ScopedSaveState keep (g);
    g.reduceClipRegion (area);
    g.setFont (font);
    g.setColour (colour);
    g.drawFittedText (text, area, where, lines, 1.0f);
}

juce::Rectangle<int> whole (float x, float y, float w, float h)
{
    return juce::Rectangle<float> (x, y, std::max (w, 0.0f), std::max (h, 0.0f)).toNearestInt();
}

struct WavePath
{
    float frequency, sign, gain;
    juce::uint32 colourBits; // 0 when the colour is the accent's
    int accent;              // 1 to 3
    juce::uint8 alpha;
    float thickness;
};

const WavePath wavePaths[] = {
    { 7.0f, -1.0f, 1.0f, 0, 1, 0xd9, 2.6f },
    { 9.0f, 1.0f, 0.85f, 0, 2, 0xb3, 2.2f },
    { 11.0f, -1.0f, 0.7f, 0x8c5fbf8f, 0, 0, 1.8f },
    { 13.0f, 1.0f, 0.55f, 0, 3, 0x66, 1.4f },
};

void paintWave (juce::Graphics& g, const VoicePage& page, float x4, float w, float hw)
{
    if (!(w > 0.0f) || !(hw > 0.0f))
        return;
    const auto& t = *page.theme;
    const auto motion = rules::waveMotion (page.snapshot);
    const float mid = 370.0f + hw / 2.0f;
    const float pi = juce::MathConstants<float>::pi;
    for (int i = 0; i < 4; ++i)
    {
        const auto& p = wavePaths[i];
        const float phase = p.sign * page.clock * motion.speed + (float) i;
        const float height = hw * 0.48f * motion.amplitude * p.gain;
        juce::Path path;
        path.preallocateSpace (3 * ((int) (w / 4.0f) + 2));
        for (float d = 0.0f; d <= w; d += 4.0f)
        {
            const float at = d / w;
            const float y = mid + std::cos (3.0f * at + (float) i) * std::sin (p.frequency * at + phase) * std::sin (pi * at) * height;
            if (d == 0.0f)
                path.startNewSubPath (x4 + d, y);
            else
                path.lineTo (x4 + d, y);
        }
        const auto accent = p.accent == 1 ? t.accentLight : p.accent == 2 ? t.accent : t.accentDeep;
        g.setColour (p.colourBits != 0 ? juce::Colour (p.colourBits) : accent.withAlpha (p.alpha));
        g.strokePath (path, juce::PathStrokeType (p.thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void paintSteps (juce::Graphics& g, const VoicePage& page, const sv::voice::Job* job, float x4, float w, float y1, float hs)
{
    const auto& t = *page.theme;
    const auto steps = rules::stageSteps (page.snapshot.stages, job, page.mode);
    const int n = (int) steps.size();
    const float cw = w / (float) std::max (n, 1);
    const auto halo = (juce::uint8) std::nearbyint ((0.5 * std::sin (5.0 * page.clock) + 0.5) * 0.3 * 255.0);
    for (int j = 0; j < n; ++j)
    {
        const auto& step = steps[(size_t) j];
        const float left = x4 + (float) j * cw;
        const float cx = left + cw / 2.0f;
        if (j + 1 < n)
        {
            g.setColour (step.done ? juce::Colour (0x995fbf8f) : juce::Colours::white.withAlpha ((juce::uint8) 0x14));
            g.fillRect (juce::Rectangle<float> (cx + 10.0f, y1 + 8.0f, std::max (cw - 20.0f, 0.0f), 2.0f));
        }
        if (step.active)
        {
            g.setColour (t.accent.withAlpha (halo));
            g.fillEllipse (cx - 12.0f, y1 - 3.0f, 24.0f, 24.0f);
        }
        g.setColour (step.done ? green : step.active ? t.accent : juce::Colours::white.withAlpha ((juce::uint8) 0x1f));
        g.fillEllipse (cx - 6.0f, y1 + 3.0f, 12.0f, 12.0f);
        line (g, step.label, { left, y1 + 20.0f, cw, 14.0f }, sv::ui::font (11.5f, step.active ? sv::ui::medium : sv::ui::light, 0.0f),
              step.done || step.active ? t.text : t.textDim, juce::Justification::centred);
        if (step.active && job->note.isNotEmpty())
            line (g, job->note.toUpperCase(), { left, y1 + 34.0f, cw, std::max (hs - 34.0f, 0.0f) }, sv::ui::mono (8.5f, false, 0.08f),
                  t.textDim, juce::Justification::centred);
    }
}

void paintStatusPanel (juce::Graphics& g, const VoicePage& page, float x3, float height)
{
    const auto& t = *page.theme;
    const auto& snapshot = page.snapshot;
    const auto* job = rules::shownJob (snapshot);
    const float x4 = x3 + 18.0f;
    const float w = (float) page.getWidth() - x3 - 36.0f;

    heading (g, rules::statusTitle (snapshot.connected, job), { x4, 352.0f, std::max (w - 70.0f, 0.0f), 18.0f }, t);
    const auto elapsed = rules::elapsedText (snapshot.connected, job, (double) juce::Time::currentTimeMillis() / 1000.0);
    if (elapsed.isNotEmpty())
        line (g, elapsed, { x4, 352.0f, std::max (w, 0.0f), 18.0f }, sv::ui::mono (10.0f, true, 0.1f), t.text,
              juce::Justification::centredRight);

    const float hw = std::min (height - 386.0f, 54.0f);
    paintWave (g, page, x4, w, hw);
    const float y1 = 370.0f + hw + std::min (height - (370.0f + hw), 8.0f);

    if (!snapshot.connected)
    {
        const auto explanation = rules::helperExplanation (sv::ui::helperPlatform (page.context.appleSilicon()), SV_SITE_ADDRESS);
        fitted (g, explanation, whole (x4, y1, w, 80.0f), 4, sv::ui::font (13.5f, sv::ui::light, 0.0f),
                t.text.withAlpha ((juce::uint8) 0xcc));
        if (snapshot.status.isNotEmpty())
            line (g, snapshot.status, { x4, y1 + 88.0f, std::max (w, 0.0f), 16.0f }, sv::ui::mono (9.5f, false, 0.08f), t.textDim);
        return;
    }

    const float hs = std::min (height - y1, 46.0f);
    paintSteps (g, page, job, x4, w, y1, hs);
    if (job != nullptr && job->state == "error")
        fitted (g, job->error, whole (x4, y1 + hs, w, std::min (height - (y1 + hs), 48.0f)), 3, sv::ui::font (12.5f, sv::ui::light, 0.0f),
                red);
    if (rules::statusLineShown (snapshot))
        line (g, snapshot.message, { x4, height - 28.0f, std::max (w, 0.0f), 16.0f }, sv::ui::font (12.0f, sv::ui::light, 0.0f),
              snapshot.error ? red : t.textDim);
    const auto hint = rules::panelHint (job);
    if (hint.text.isNotEmpty())
        fitted (g, hint.text, whole (x4, 376.0f + std::min (height - 392.0f, 116.0f), w, hint.retry ? 64.0f : 40.0f), 4,
                sv::ui::font (13.0f, sv::ui::light, 0.0f), t.textDim);

    const auto& create = page.createButton;
    if (page.createHint.isNotEmpty() && create.isVisible())
        line (g, page.createHint, juce::Rectangle<int> (create.getX(), create.getBottom() + 2, create.getWidth(), 16).toFloat(),
              sv::ui::font (11.5f, sv::ui::medium, 0.0f), amber);
}

void paintSongPanel (juce::Graphics& g, const VoicePage& page, float x3)
{
    const auto& t = *page.theme;
    const float width = (float) page.getWidth();
    const float inner = std::max (width - x3 - 36.0f, 0.0f);
    heading (g, "THE SONG AND THE VOICE", { x3 + 18.0f, 16.0f, inner, 18.0f }, t);

    const juce::Rectangle<float> badge (width - 114.0f, 16.0f, 96.0f, 18.0f);
    g.setColour (t.accent.withAlpha ((juce::uint8) 0x29));
    g.fillRoundedRectangle (badge, 9.0f);
    line (g, "EXPERIMENTAL", badge, sv::ui::mono (8.5f, true, 0.14f), t.accentLight, juce::Justification::centred);

    const juce::String dot (juce::CharPointer_UTF8 ("   \xc2\xb7   "));
    line (g, page.keyText + dot + page.tempoText + dot + "sung in the song's key, at its tempo", { x3 + 18.0f, 76.0f, inner, 30.0f },
          sv::ui::mono (10.0f, false, 0.1f), t.textDim);

    if (page.mode == 0)
    {
        line (g, "VERSIONS", { x3 + 18.0f, 148.0f, inner, 30.0f }, sv::ui::mono (9.0f, false, 0.12f), t.textDim);
        return;
    }
    rules::TakeLineInputs in;
    in.recording = page.recording;
    in.position = page.context.songPlayhead().position / 48000.0;
    in.recordFrom = page.recordFrom;
    in.recordUntil = page.recordUntil;
    in.bpm = page.bpm;
    in.takeNote = page.takeNote;
    in.hasInput = page.context.hasAudioInput();
    const auto take = rules::takeLine (in);
    fitted (g, take.text, whole (x3 + 18.0f, 148.0f, inner / 2.0f - 76.0f, 30.0f), 2,
            sv::ui::font (11.5f, take.medium ? sv::ui::medium : sv::ui::light, 0.0f), toneColour (take.tone, t),
            juce::Justification::centredLeft);
}
} // namespace

namespace sv::ui::voicepage
{
void card (juce::Graphics& g, juce::Rectangle<float> area, const sv::ui::Theme& theme, bool glow)
{
    area = area.withSize (std::max (area.getWidth(), 0.0f), std::max (area.getHeight(), 0.0f));
    if (area.isEmpty())
        return;
    {
        const juce::Graphics::ScopedSaveState keep (g);
        juce::Path shape;
        shape.addRoundedRectangle (area, 16.0f);
        g.reduceClipRegion (shape);
        // The fall from top to bottom crosses a few dozen shades only: a band of solid colour per
        // shade looks the same as the gradient and fills far faster.
        const juce::Colour top (0xff16161c), bottom (0xff0d0d12);
        const float height = area.getHeight();
        float from = 0.0f;
        juce::Colour shade = top;
        for (float y = 1.0f;; y += 1.0f)
        {
            const bool last = y >= height;
            const auto next = last ? shade : top.interpolatedWith (bottom, std::min ((y + 0.5f) / height, 1.0f));
            if (last || next != shade)
            {
                // Each band reaches a row into the next, so no seam lets the background through.
                g.setColour (shade);
                g.fillRect (area.withTop (area.getY() + from).withHeight (std::min (y + 1.0f, height) - from));
                from = y;
                shade = next;
            }
            if (last)
                break;
        }
        if (glow)
        {
            const juce::Point<float> centre (area.getCentreX(), area.getBottom() + 40.0f);
            const float radius = 40.0f + 0.55f * height;
            g.setGradientFill (juce::ColourGradient (theme.accent.withAlpha ((juce::uint8) 0x29), centre,
                                                     theme.accent.withAlpha ((juce::uint8) 0), centre.translated (0.0f, -radius), true));
            // Past the radius the light is nothing: only the disc is filled.
            g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre));
        }
    }
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, std::max (area.getWidth() - 1.0f, 0.0f),
                            std::max (area.getHeight() - 1.0f, 0.0f), 16.0f, 1.0f);
}

void meter (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label, int percent, const sv::ui::Theme& theme)
{
    const auto font = sv::ui::mono (9.0f, false, 0.12f);
    g.setFont (font);
    g.setColour (theme.textDim);
    const float width = area.getWidth(), h = area.getHeight();
    const float l = std::min (width, font.getStringWidthFloat (label) + 8.0f);
    const float p = std::max (std::min (width - l, 34.0f), 0.0f);
    const float b = std::max (width - l - p, 0.0f);
    g.drawText (label, juce::Rectangle<float> (area.getX(), area.getY(), l, h), juce::Justification::centredLeft, true);
    g.drawText (juce::String (percent) + "%", juce::Rectangle<float> (area.getRight() - p, area.getY(), p, h),
                juce::Justification::centredRight, true);

    const juce::Rectangle<float> track (area.getX() + l, area.getY() + (h - 5.0f) / 2.0f, b, 5.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
    g.fillRoundedRectangle (track, 2.5f);
    const float filled = std::max (b * (float) std::clamp (percent, 0, 100) / 100.0f, 0.0f);
    if (filled > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient::horizontal (theme.accentDeep, track.getX(), theme.accentLight, track.getRight()));
        g.fillRoundedRectangle (track.withWidth (filled), 2.5f);
    }
}
} // namespace sv::ui::voicepage

void VoicePage::paint (juce::Graphics& g)
{
    const auto& t = *theme;
    const float width = (float) getWidth(), height = (float) getHeight();
    const float left = 0.47f * width;
    const float x3 = left + 14.0f;

    rules::card (g, { 0.0f, 0.0f, left, height - 196.0f }, t, true);
    rules::card (g, { 0.0f, height - 184.0f, left, 184.0f }, t, false);
    rules::card (g, { x3, 0.0f, width - x3, 324.0f }, t, false);
    rules::card (g, { x3, 336.0f, width - x3, height - 336.0f }, t, true);

    const float inner = std::max (left - 36.0f, 0.0f);
    heading (g, "LYRICS", { 18.0f, 16.0f, inner, 18.0f }, t);
    const auto pace = rules::paceHint (lyricLines(), chosenSeconds(), bpm, mode, demoMode);
    line (g, pace.text, { 18.0f, height - 266.0f, inner, 24.0f }, sv::ui::font (12.5f, pace.medium ? sv::ui::medium : sv::ui::light, 0.0f),
          toneColour (pace.tone, t));
    heading (g, "VOCAL STYLE", { 18.0f, height - 168.0f, inner, 18.0f }, t);

    paintSongPanel (g, *this, x3);
    paintStatusPanel (g, *this, x3, height);
}
