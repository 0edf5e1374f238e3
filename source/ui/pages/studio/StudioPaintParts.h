#pragma once

// What the studio's paint files share: one paint's frame (its status copy, the processor's values and
// the geometry), a track's stem and the fonts, made once rather than on every paint. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/studio/StudioView.h"

struct StudioView::Frame
{
    const sv::ui::Theme& theme;
    const sv::song::job::Status& status;
    sv::ui::StudioLive live;
    float w = 0, ht = 0; // the view's size
    float lanes = 1;     // the lanes' width, from x 310
    int songBars = 1;    // N
    const ArrView* window = nullptr;
    double firstBar = 0, shownBars = 1, pixelsPerBar = 1;
    int shown = 1;        // rows that fit (V)
    int total = 1;        // rows with the add row (R)
    float rowsBottom = 0; // yB
    int trackCount = 0;
    juce::uint32 now = 0; // the millisecond counter, for the pulses

    /** The x of a bar on the lanes, through the bar window when there is one. */
    float xOf (double bar) const;
};

namespace sv::ui::studio::paint
{
inline constexpr int masterTrack = 1000; // the effects' name for the master chain

struct Fonts
{
    juce::Font count = sv::ui::mono (10.0f, false, 0.14f);
    juce::Font medium105 = sv::ui::font (10.5f, sv::ui::medium, 0.0f);
    juce::Font ruler = sv::ui::mono (9.5f, false, 0.06f);
    juce::Font button = sv::ui::mono (9.0f, true, 0.1f);
    juce::Font zoom = sv::ui::font (14.0f, sv::ui::medium, 0.0f);
    juce::Font groupName = sv::ui::font (12.5f, sv::ui::medium, 0.0f);
    juce::Font small = sv::ui::mono (9.0f, false, 0.1f);
    juce::Font input = sv::ui::mono (10.0f, true, 0.0f);
    juce::Font trackName = sv::ui::font (11.5f, sv::ui::medium, 0.0f);
    juce::Font source = sv::ui::font (9.0f, sv::ui::light, 0.0f);
    juce::Font readout = sv::ui::mono (9.0f, true, 0.05f);
    juce::Font button11 = sv::ui::font (11.0f, sv::ui::medium, 0.0f);
    juce::Font feel = sv::ui::mono (10.0f, true, 0.14f);
    juce::Font feelLabel = sv::ui::mono (9.5f, false, 0.12f);
    juce::Font autoMix = sv::ui::mono (9.5f, true, 0.12f);
    juce::Font hint = sv::ui::mono (9.5f, true, 0.1f);
    juce::Font master = sv::ui::font (13.0f, sv::ui::medium, 0.0f);
    juce::Font masterEffects = sv::ui::font (10.5f, sv::ui::light, 0.0f);
    juce::Font emptyMidi = sv::ui::font (11.0f, sv::ui::light, 0.0f);
    juce::Font clipLabel = sv::ui::font (9.5f, sv::ui::medium, 0.0f);
};

/** A track's stem; none for a path that is not absolute. */
inline juce::File stemOf (const sv::song::TrackInfo& info)
{
    return juce::File::isAbsolutePath (info.file) ? juce::File (info.file) : juce::File();
}

/** The studio's fonts, made on first use. Message thread. */
inline const Fonts& fonts()
{
    static const Fonts made;
    return made;
}
} // namespace sv::ui::studio::paint
