/*
 * Shows the sample's peaks and edits smpStart, smpEnd and smpTune. A press on a tuning button
 * steps the tuning and is done; any other press picks a drag mode and opens the change gestures,
 * mouseDrag writes the edges, and mouseUp closes the gestures. Painting and hit testing both map a
 * fraction of the sample to left plus that fraction of waveWidth(), so they must change together.
 */
#include "ui/widgets/processor/SampleView.h"

#include "ui/look/Theme.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float left = 14.0f, top = 20.0f; // the waveform area's corner
constexpr float edgeGrab = 10.0f;          // pixels either side of an edge that pick it up
constexpr float minPart = 0.02f;           // the shortest part that plays, as a fraction of the sample
} // namespace

SampleView::SampleView (sv::ui::ProcessorControls& owner) : controls (owner)
{
    overview.reserve (400);
}

SampleView::~SampleView() = default;

float SampleView::waveWidth() const
{
    // 148 px stay free: 28 for margins and 120 for the tuning column. A view 500 px wide gets a
    // 352 px waveform; at 148 px or less the width is 0, which the mouse code tests before it
    // divides.
    return std::max (0.0f, std::max (0.0f, (float) getWidth() - 28.0f) - 120.0f);
}

float SampleView::raw (const char* id) const
{
    const auto* value = controls.parameters().getRawParameterValue (id);
    // The value is in the parameter's own units, not 0 to 1, and set() takes the same units. A
    // missing parameter reads as 0.
    return value != nullptr ? value->load() : 0.0f;
}

void SampleView::set (const char* id, float value)
{
    if (!std::isfinite (value))
        return; // nothing unset or infinite ever reaches the host
    if (auto* p = controls.parameters().getParameter (id))
        p->setValueNotifyingHost (p->convertTo0to1 (value));
}

void SampleView::gestures (bool begin)
{
    // Both edges open and close together, whichever of them the drag moves, because mode 2 writes
    // both. The host needs begin and end in pairs, and gesturesOpen keeps track of that.
    for (const auto* id : { "smpStart", "smpEnd" })
        if (auto* p = controls.parameters().getParameter (id))
            begin ? p->beginChangeGesture() : p->endChangeGesture();
    gesturesOpen = begin;
}

void SampleView::mouseDown (const juce::MouseEvent& e)
{
    const auto x = e.position.x, y = e.position.y;
    const auto w = (float) getWidth(), h = (float) getHeight();
    // This row and the two x ranges below repeat the minus and plus rectangles in paint(): move
    // one and the other must follow. In a view 200 px high the row covers y from 94 up to 120.
    const auto onButtonRow = y >= h / 2.0f - 6.0f && y < h / 2.0f + 20.0f;
    const auto t = juce::roundToInt (raw ("smpTune"));
    if (onButtonRow && x >= w - 122.0f && x < w - 96.0f)
    {
        // The step starts from the rounded tuning and stops at -12: 2.6 counts as 3 and becomes 2.
        set ("smpTune", (float) std::max (t - 1, -12));
        repaint();
        return;
    }
    if (onButtonRow && x >= w - 40.0f && x < w - 14.0f)
    {
        set ("smpTune", (float) std::min (t + 1, 12));
        repaint();
        return;
    }

    const auto ww = waveWidth();
    const auto s = raw ("smpStart"), end = raw ("smpEnd");
    const auto sx = left + s * ww, ex = left + end * ww;
    dragMode = -1;
    if (ww > 0.0f) // a view too narrow for a waveform drags nothing
    {
        // The start edge is tested first and wins where both are in reach: with edges at 100 and
        // 107, a press at 105 takes the start.
        if (std::abs (x - sx) < edgeGrab)
            dragMode = 0;
        else if (std::abs (x - ex) < edgeGrab)
            dragMode = 1;
        else if (x > sx && x < ex)
        {
            dragMode = 2;
            // Keeps the part from jumping to the pointer. With the start at 0.2 and a press at
            // 0.35 the offset is 0.15, so a drag to 0.5 puts the start at 0.35.
            grabOffset = (x - left) / ww - s;
        }
    }
    if (gesturesOpen)
        gestures (false); // a press that never saw its release
    gestures (true);
}

void SampleView::mouseDrag (const juce::MouseEvent& e)
{
    const auto ww = waveWidth();
    if (dragMode < 0 || ww <= 0.0f)
        return;
    const auto p = std::clamp ((e.position.x - left) / ww, 0.0f, 1.0f);
    const auto s = raw ("smpStart"), end = raw ("smpEnd");
    if (dragMode == 0)
        set ("smpStart", std::min (end - minPart, p));
    else if (dragMode == 1)
        set ("smpEnd", std::max (s + minPart, p));
    else if (dragMode == 2)
    {
        // Taken before either edge is written, so the part keeps its length through both writes.
        const auto length = end - s;
        // A part 0.3 long can start at 0.7 at most. The inner max keeps the upper bound from
        // falling below 0, which std::clamp does not allow.
        const auto start = std::clamp (p - grabOffset, 0.0f, std::max (0.0f, 1.0f - length));
        set ("smpStart", start);
        set ("smpEnd", start < 1.0f - length ? start + length : 1.0f); // at the far right, exactly 1
    }
    repaint();
}

void SampleView::mouseUp (const juce::MouseEvent&)
{
    if (gesturesOpen)
        gestures (false);
    dragMode = -1;
}

juce::String SampleView::tuneText (float semitones)
{
    return (semitones > 0.05f ? "+" : "") + juce::String (juce::roundToInt (semitones)) + " st";
}

void SampleView::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto ww = waveWidth();
    const auto hh = std::max (0.0f, h - 40.0f);

    g.fillAll (juce::Colour (0xF0060609));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1A));
    g.drawLine (0.0f, 0.0f, w, 0.0f, 1.0f);

    controls.copySamplePeaks (overview);

    const auto hint = sv::ui::font (11.5f, sv::ui::light, 0.0f);
    const auto dim = juce::Colours::white.withAlpha ((juce::uint8) 0x80);
    g.setFont (hint);
    g.setColour (dim);
    g.drawText ("your sample  -  drag the edges to choose the part that plays", juce::Rectangle<float> (left, 3.0f, ww, 14.0f),
                juce::Justification::centredLeft, true);

    const auto s = raw ("smpStart"), end = raw ("smpEnd");
    const auto sx = left + s * ww, ex = left + end * ww;
    const juce::Rectangle<float> wave (left, top, ww, hh);
    g.setColour (juce::Colour (0x1F9FCB55));
    g.fillRect (juce::Rectangle<float> (sx, top, ex - sx, hh));

    if (overview.empty())
    {
        g.setColour (dim);
        g.drawText ("drop an audio file on the plugin to load your own sound", wave, juce::Justification::centred, true);
    }
    else
    {
        const auto n = (float) overview.size();
        // Bars leave a gap of half a pixel but never get thinner than 1 px: 100 peaks over 352 px
        // give 3.02 px, 400 peaks give 1 px.
        const auto barWidth = std::max (1.0f, ww / n - 0.5f);
        const auto mid = top + hh / 2.0f;
        const auto inside = juce::Colour (0xD9E9F5D6), outside = juce::Colours::white.withAlpha ((juce::uint8) 0x2E);
        for (size_t j = 0; j < overview.size(); ++j)
        {
            const auto x = left + (float) j / n * ww;
            const auto a = std::max (overview[j] * hh / 2.0f, 1.0f);
            g.setColour (x >= sx && x <= ex ? inside : outside);
            g.fillRect (juce::Rectangle<float> (x, mid - a, barWidth, 2.0f * a));
        }
    }

    g.setColour (juce::Colour (0xFFB6E06A));
    for (const auto edge : { sx, ex })
    {
        // The handle sticks out 4 px above and below the waveform, which runs from 20 to 20 + hh.
        g.drawLine (edge, 16.0f, edge, 24.0f + hh, 2.0f);
        g.fillEllipse (edge - 5.0f, 11.0f, 10.0f, 10.0f);
    }

    const auto strong = juce::Colours::white.withAlpha ((juce::uint8) 0xD9);
    const juce::Rectangle<float> minus (w - 122.0f, h / 2.0f - 6.0f, 26.0f, 26.0f), plus (w - 40.0f, h / 2.0f - 6.0f, 26.0f, 26.0f);
    g.setFont (sv::ui::font (15.0f, sv::ui::light, 0.0f));
    for (const auto& [button, sign] : { std::pair{ minus, "-" }, std::pair{ plus, "+" } })
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1F));
        g.fillEllipse (button);
        g.setColour (strong);
        g.drawText (sign, button, juce::Justification::centred, false);
    }

    g.setFont (sv::ui::font (14.0f, sv::ui::light, 0.0f));
    g.drawText (tuneText (raw ("smpTune")), juce::Rectangle<float> (w - 96.0f, h / 2.0f - 8.0f, 56.0f, 30.0f), juce::Justification::centred,
                false);

    g.setFont (sv::ui::font (11.0f, sv::ui::light, 0.0f));
    g.setColour (dim);
    g.drawText ("tune", juce::Rectangle<float> (w - 96.0f, h / 2.0f - 30.0f, 56.0f, 30.0f), juce::Justification::centred, false);
    g.drawFittedText (controls.sampleInfo(),
                      juce::Rectangle<int> (juce::roundToInt (w - 126.0f), juce::roundToInt (h / 2.0f + 24.0f), 116, 26),
                      juce::Justification::centredTop, 2, 0.8f);
}
