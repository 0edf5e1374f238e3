// The studio's paint: the track count and scroll hint, the ruler, the header buttons, the group and
// track rows with their mixer strips (the lanes are StudioLanes.cpp's), the overlays, the add and FEEL
// rows, the status pill, a group drag's hint and the master row. One status copy a paint; everything
// it keeps lives in the view (firstRow, clipHits, ghostScrolled).

#include "ui/pages/studio/StudioView.h"

#include "song/library/DisplayNames.h"
#include "song/model/ChainKnobs.h"
#include "ui/look/Theme.h"
#include "ui/pages/studio/StudioPaintParts.h"
#include "ui/widgets/Guarded.h"

#include <algorithm>
#include <cmath>

namespace rules = sv::ui::studio;
using rules::alphaOf;
using namespace sv::ui::studio::paint;

namespace
{
const juce::Colour muteOrange (0xfff2a33a);
const juce::Colour chipInk (0xff0b1015);
const juce::Colour recordRed (0xffe5484d);
const juce::Colour recordDot (0xffff5c61);
const juce::Colour errorText (0xffff8f8f);
const juce::Colour clipRed (0xffff6b6b);
constexpr float pi = juce::MathConstants<float>::pi;

/** An 18 x 18 chip (M, S) at x, y. */
void chip (juce::Graphics& g, float x, float y, const char* label, bool lit, juce::Colour litColour)
{
    const juce::Rectangle<float> box (x, y, 18.0f, 18.0f);
    g.setColour (lit ? litColour : alphaOf (juce::Colours::white, 0.08f));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (lit ? chipInk : alphaOf (juce::Colours::white, 0.75f));
    g.setFont (fonts().medium105);
    g.drawText (label, box, juce::Justification::centred, false);
}

// Strokes a 2 px arc with round ends. Angles are radians clockwise from twelve o'clock, so -pi / 2
// is left and pi / 2 right. The caller lends the path and its old contents are wiped first, which
// lets paintTrack reuse one scratchPath for its arcs.
void strokeArc (juce::Graphics& g, juce::Path& path, float cx, float cy, float r, float from, float to)
{
    path.clear();
    path.addCentredArc (cx, cy, r, r, 0.0f, from, to, true);
    g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

// Measures the view for one paint. The order matters: lanes and songBars feed shownBars and
// pixelsPerBar, and shown feeds rowsBottom. The total field keeps its default here, and paintView
// sets it once the rows are built.
StudioView::Frame StudioView::frameNow()
{
    const auto& status = context.status();
    Frame f{ *sv::ui::theme (context.themeIndex()), status, context.studioLive() };
    f.w = (float) getWidth();
    f.ht = (float) getHeight();
    f.lanes = rules::laneWidth (getWidth());
    // With no song open the length is one bar, so xOf still has a divisor and the ruler still has
    // something to draw.
    f.songBars = status.songOpen ? rules::songLength (status.song.sections) : 1;
    f.window = bars;
    f.firstBar = bars != nullptr ? bars->shownFirstBar (f.songBars) : 0.0;
    f.shownBars = rules::shownBarsOf (bars, f.songBars);
    // The tiny floor keeps a shown length of zero from dividing by zero.
    f.pixelsPerBar = f.lanes / std::max (f.shownBars, 1.0e-9);
    f.shown = shownRowCount();
    f.rowsBottom = (float) (f.shown * laneHeight + rules::rowsTop);
    f.trackCount = std::min ((int) status.trackInfos.size(), maxTracks); // one a mixer slot
    f.now = juce::Time::getMillisecondCounter();
    return f;
}

// Maps a bar to x without clamping, so a bar outside the shown range lands outside the lanes;
// paintRuler clips for this and the playhead tests its x. Without a window the whole song is
// spread over the lanes: bar 4 of 16 on 800 px lanes lies 200 px right of laneLeft.
float StudioView::Frame::xOf (double bar) const
{
    if (window != nullptr)
        return window->xOf (bar, rules::laneLeft, lanes, songBars);
    return rules::laneLeft + (float) (bar / songBars * lanes);
}

void StudioView::paint (juce::Graphics& g)
{
    sv::ui::guarded ("the studio's paint", [&] { paintView (g); });
}

// Paints back to front: the ruler lies under the rows, and the drop outline, scroll bar and
// playhead come after the lanes so that they stay visible on top. Moving a call changes what
// covers what.
void StudioView::paintView (juce::Graphics& g)
{
    // Rows first: everything after works from the one status copy the frame holds.
    buildRows();
    // Not const because total is filled in below; the painters then receive it as const.
    auto f = frameNow();
    const auto& t = f.theme;

    // 1. The track count.
    g.setColour (t.textDim);
    g.setFont (fonts().count);
    g.drawText (juce::String (f.trackCount) + " TRACKS", juce::Rectangle<float> (16, 6, 294, 16), juce::Justification::centredLeft, false);

    // 2. The shown window of rows and its hint.
    f.total = (int) rows.size() + 1; // the add row counts
    // Clamped on each paint, since folding a group, a taller lane height or a smaller view can
    // leave the old firstRow past the end. It has to happen before the row painters, which place
    // their boxes from firstRow. std::clamp needs lastFirstRow to be 0 or more.
    firstRow = std::clamp (firstRow, 0, rules::lastFirstRow ((int) rows.size(), f.shown));
    // Passes the rows hidden above and below. With 20 rows in total, 8 shown and firstRow 5, that
    // is 5 and 7. The second number is negative when the rows leave spare room.
    const auto hint = rules::scrollHint (firstRow, f.total - f.shown - firstRow);
    if (hint.isNotEmpty())
    {
        g.setColour (t.accent);
        g.setFont (fonts().medium105);
        g.drawText (hint, juce::Rectangle<float> (112, 6, 110, 16), juce::Justification::centredLeft, false);
    }

    // Emptied before the lanes are painted, so no hit area from the previous paint outlives a clip
    // that has moved or gone.
    clipHits.clear();
    paintRuler (g, f);
    paintTopButtons (g, f);
    paintGroupHeaders (g, f);
    // paintTrack does not check that its track has a visible row, so rowShown has to be asked
    // here.
    for (int i = 0; i < f.trackCount; ++i)
        if (rowShown (i))
            paintTrack (g, f, i);
    paintGhosts (g, f);
    paintClipDrag (g, f);
    paintOverlays (g, f);
    paintAddAndFeel (g, f);
    paintPillAndHint (g, f);
    paintMaster (g, f);
}

// Draws the bar scale and the lines that run down behind the rows, from the loop region to the
// section starts. Since the rows are painted later, their lane grounds are laid over these lines.
void StudioView::paintRuler (juce::Graphics& g, const Frame& f)
{
    // Restores the clip region on return; without it the painters that follow could not draw the
    // strips left of the lanes.
    const juce::Graphics::ScopedSaveState keep (g);
    g.reduceClipRegion (juce::Rectangle<float> (rules::laneLeft, 0.0f, f.lanes, f.rowsBottom).getSmallestIntegerContainer());
    const auto white = juce::Colours::white;
    const double pixels = f.pixelsPerBar;
    // The step is used as a divisor below, so labelStep must not return 0.
    const int step = rules::labelStep (pixels);

    g.setColour (alphaOf (white, 0.035f));
    g.fillRect (rules::laneLeft, 1.0f, f.lanes, 6.0f);

    // The loop region.
    const double tempo = f.status.song.bpm;
    // A bar is taken as four beats at 48000 samples a second. At 120 bpm that is 2 seconds or
    // 96000 samples, so a loop start of 192000 falls on bar 2. A tempo of zero or less gives 0,
    // which skips the loop region.
    const double samplesPerBar = tempo > 0.0 ? 240.0 / tempo * 48000.0 : 0.0;
    if (samplesPerBar > 0.0 && f.live.loopStart < f.live.loopEnd)
    {
        const float x1 = f.xOf (f.live.loopStart / samplesPerBar), x2 = f.xOf (f.live.loopEnd / samplesPerBar);
        // A loop that is switched off still shows its range in grey, but only an active one tints
        // the rows below.
        const bool on = f.live.loopOn;
        g.setColour (on ? alphaOf (f.theme.accent, 0.16f) : alphaOf (white, 0.04f));
        g.fillRect (x1, 0.0f, x2 - x1, 26.0f);
        g.setColour (on ? f.theme.accentLight : alphaOf (white, 0.25f));
        g.fillRoundedRectangle (x1, 1.0f, x2 - x1, 6.0f, 3.0f);
        if (on)
        {
            g.setColour (alphaOf (f.theme.accent, 0.05f));
            g.fillRect (x1, 28.0f, x2 - x1, f.rowsBottom - 28.0f);
        }
    }

    // Grid lines and bar numbers.
    g.setFont (fonts().ruler);
    // Rounds outwards so that partly shown bars get their lines: from bar 2.5 with 8 bars shown in
    // a song of 16, the loop runs from 2 to 11. The last index may equal songBars, which draws the
    // song's closing line.
    const int first = std::max (0, (int) std::floor (f.firstBar));
    const int last = std::min ((int) std::ceil (f.firstBar + f.shownBars), f.songBars);
    for (int b = first; b <= last; ++b)
    {
        const float x = f.xOf (b);
        const bool fourth = b % 4 == 0;
        // When bars are narrower than 9 px, only every fourth line is drawn, so the grid does not
        // merge into a solid tint.
        if (pixels >= 9.0 || fourth)
        {
            g.setColour (alphaOf (white, fourth ? 0.05f : 0.02f));
            // The cast drops the fraction so that a 1 px line fills one pixel column and is not
            // smeared over two.
            g.fillRect ((float) (int) x, 28.0f, 1.0f, f.rowsBottom - 28.0f);
        }
        // Bars count from 0 but are labelled from 1, so index 4 reads 5. The closing line gets no
        // number because no bar starts there, and labels stop before the right-hand buttons, the
        // first of which begins at w - 190.
        if (b % step == 0 && b < f.songBars && x < f.w - 212.0f)
        {
            g.setColour (alphaOf (white, 0.18f));
            g.fillRect ((float) (int) x, 17.0f, 1.0f, 9.0f);
            g.setColour (f.theme.textDim);
            g.drawText (juce::String (b + 1), juce::Rectangle<float> (x + 3.0f, 9.0f, 40.0f, 14.0f), juce::Justification::centredLeft,
                        false);
        }
    }

    g.setColour (alphaOf (white, 0.08f));
    g.fillRect (rules::laneLeft, 26.0f, f.lanes, 1.0f);

    // Section starts are drawn last, over the fainter grid, and at any zoom, so they remain when
    // the grid is thinned out.
    g.setColour (alphaOf (white, 0.13f));
    if (f.status.songOpen)
        for (const auto& section : f.status.song.sections)
            g.fillRect ((float) (int) f.xOf (section.startBar), 28.0f, 1.0f, f.rowsBottom - 28.0f);
}

// Draws the header's buttons at fixed distances: the lane heights from the left edge, the snap and
// zoom buttons from the right. Hover is worked out while painting, by testing the stored mouse
// position against the box being drawn.
void StudioView::paintTopButtons (juce::Graphics& g, const Frame& f)
{
    const auto white = juce::Colours::white;
    const auto& t = f.theme;
    const auto hovered = [this] (juce::Rectangle<float> r) { return r.contains (mouse); };

    const juce::Rectangle<float> snap (f.w - 190.0f, 5.0f, 78.0f, 18.0f);
    const bool on = snapOn();
    g.setColour (on ? alphaOf (t.accent, 0.45f) : alphaOf (white, hovered (snap) ? 0.16f : 0.07f));
    g.fillRoundedRectangle (snap, 4.0f);
    g.setColour (on ? white : alphaOf (t.text, 0.6f));
    g.setFont (fonts().button);
    g.drawText (on ? "SNAP ON" : "SNAP OFF", snap, juce::Justification::centred, false);

    // FIT lights up while less than the whole song is in view, which is when it has something to
    // do.
    const bool zoomedIn = f.shownBars < f.songBars;
    const struct
    {
        juce::Rectangle<float> box;
        const char* label;
    } zooms[] = { { { f.w - 104.0f, 5.0f, 20.0f, 18.0f }, "-" },
                  { { f.w - 82.0f, 5.0f, 20.0f, 18.0f }, "+" },
                  { { f.w - 54.0f, 5.0f, 40.0f, 18.0f }, "FIT" } };
    for (const auto& zoom : zooms)
    {
        g.setColour (alphaOf (white, hovered (zoom.box) ? 0.16f : 0.07f));
        g.fillRoundedRectangle (zoom.box, 4.0f);
        // The label's first letter tells FIT from the two signs. The signs use a larger font and
        // sit 1 px higher.
        const bool fit = zoom.label[0] == 'F';
        g.setColour (fit && zoomedIn ? t.accentLight : alphaOf (t.text, 0.85f));
        g.setFont (fit ? fonts().button : fonts().zoom);
        g.drawText (zoom.label, fit ? zoom.box : zoom.box.translated (0.0f, -1.0f), juce::Justification::centred, false);
    }

    // The button whose height equals laneHeight is lit; with any other height none would be. Its
    // bar grows with the choice: 2, 4.5 and 7 px.
    const int heights[] = { 24, 42, 64 };
    for (int j = 0; j < 3; ++j)
    {
        const juce::Rectangle<float> box (228.0f + 22.0f * (float) j, 5.0f, 20.0f, 18.0f);
        const bool selected = laneHeight == heights[j];
        g.setColour (selected ? alphaOf (t.accent, 0.55f) : alphaOf (white, hovered (box) ? 0.14f : 0.06f));
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (alphaOf (white, selected ? 0.95f : 0.6f));
        const float h = 2.0f + 2.5f * (float) j;
        g.fillRoundedRectangle (juce::Rectangle<float> (12.0f, h).withCentre (box.getCentre()), 1.0f);
    }
}

// Draws a header for each visible group row. Its mute, solo, volume and colour are worked out
// afresh from the member tracks on each paint, so a change to one track shows here without being
// stored for the group. Folded members count too, as the inner loop goes over tracks and not rows.
void StudioView::paintGroupHeaders (juce::Graphics& g, const Frame& f)
{
    const auto& t = f.theme;
    const auto& infos = f.status.trackInfos;
    for (int k = firstRow; k < firstRow + f.shown && k < (int) rows.size(); ++k)
    {
        const auto& row = rows[(size_t) k];
        // A track of -1 marks a group's header row; paintTrack draws the track rows.
        if (row.track != -1)
            continue;
        int members = 0, muted = 0, soloed = 0;
        float volume = 0.0f;
        std::uint32_t colour = 0;
        for (int i = 0; i < f.trackCount; ++i)
        {
            if (infos[(size_t) i].group != row.group)
                continue;
            // The group takes the colour of its first member in track order, so reordering tracks
            // can recolour it.
            if (members++ == 0)
                colour = infos[(size_t) i].colour;
            const auto mix = context.trackMix (i);
            muted += mix.mute ? 1 : 0;
            soloed += mix.solo ? 1 : 0;
            volume += mix.gain;
        }
        // An empty group is skipped. Going on would light both chips, since 0 == 0, and divide the
        // volume by zero.
        if (members == 0)
            continue;
        const auto cg = rules::trackColour (colour, t.accent);
        const auto box = rules::rowBox (k, firstRow, laneHeight, getWidth());
        const auto header = box.withRight (304.0f);
        g.setColour (alphaOf (cg, 0.16f));
        g.fillRoundedRectangle (header, 5.0f);
        g.setColour (cg);
        g.fillRoundedRectangle (header.withWidth (4.0f), 2.0f);

        const float gx = header.getX(), cy = header.getCentreY();
        const bool isFolded = folded.count (row.group) > 0;
        juce::Path triangle;
        // The triangle points right when the group is folded and down when it is open.
        if (isFolded)
            triangle.addTriangle (gx + 12, cy - 5, gx + 12, cy + 5, gx + 19, cy);
        else
            triangle.addTriangle (gx + 10, cy - 3.5f, gx + 20, cy - 3.5f, gx + 15, cy + 3.5f);
        g.setColour (t.text);
        g.fillPath (triangle);

        // The chips light only when every member agrees: with 3 of 4 tracks muted, M stays dark.
        chip (g, gx + 26, cy - 9, "M", muted == members, muteOrange);
        chip (g, gx + 47, cy - 9, "S", soloed == members, t.accentLight);

        g.setColour (t.text);
        g.setFont (fonts().groupName);
        // The width gives back what gx adds, so the name ends at x 224 wherever the header starts
        // and stays clear of the volume bar at 240.
        g.drawText (row.group, juce::Rectangle<float> (gx + 74, cy - 12, 150 - gx, 14), juce::Justification::centredLeft, true);
        g.setColour (t.textDim);
        g.setFont (fonts().small);
        g.drawText (juce::String (members) + " TRACKS" + (isFolded ? "  (FOLDED)" : ""), juce::Rectangle<float> (gx + 74, cy + 1, 200, 12),
                    juce::Justification::centredLeft, false);

        const juce::Rectangle<float> bar (240, cy - 4, 54, 8);
        g.setColour (alphaOf (juce::Colours::white, 0.1f));
        g.fillRoundedRectangle (bar, 4.0f);
        g.setColour (cg);
        // The bar shows the members' mean gain: gains of 0.5 and 1.0 are drawn as 0.75.
        g.fillRoundedRectangle (bar.withWidth (rules::volumeWidth (volume / (float) members)), 4.0f);

        g.setColour (alphaOf (cg, 0.08f));
        g.fillRect (rules::laneLeft, box.getY(), f.lanes, box.getHeight());
    }
}

// Draws one track's strip and then hands its lane to the MIDI or audio painter. The index must be
// below trackCount and the track's row must be shown. Controls left of the pan knob shift by d for
// a grouped track, while pan, meters and volume keep fixed x positions so that they line up down
// the page.
void StudioView::paintTrack (juce::Graphics& g, const Frame& f, int i)
{
    const auto& t = f.theme;
    const auto white = juce::Colours::white;
    const auto& info = f.status.trackInfos[(size_t) i];
    const auto mix = context.trackMix (i);
    const auto lane = rules::rowBox (rowIndexOf (i), firstRow, laneHeight, getWidth());
    const float cy = lane.getCentreY(), cy0 = cy - 11.0f;
    const auto ct = rules::trackColour (info.colour, t.accent);
    const bool picked = openTrack() == i || pickedTracks.count (i) > 0;
    // A track beyond the end of grouped counts as ungrouped. A grouped one is indented by 10 px.
    const float d = i < (int) grouped.size() && grouped[(size_t) i] ? 10.0f : 0.0f;

    const auto header = lane.withRight (304.0f).withTrimmedLeft (d);
    g.setColour (alphaOf (white, picked ? 0.08f : i == hoverTrack ? 0.05f : 0.025f));
    g.fillRoundedRectangle (header, 5.0f);
    // Being picked brightens the header; the outline also needs tracksPicked.
    if (picked && tracksPicked)
    {
        g.setColour (alphaOf (white, 0.6f));
        g.drawRoundedRectangle (header.reduced (0.5f), 5.0f, 1.0f);
    }
    g.setColour (mix.mute ? alphaOf (ct, 0.35f) : ct);
    g.fillRoundedRectangle (header.withWidth (4.0f), 2.0f);

    // An audio lane's ground goes into its kept layer; nothing else here reaches the lanes.
    const auto ground = alphaOf (white, i % 2 == 1 ? 0.022f : 0.012f);
    if (info.midi)
    {
        g.setColour (ground);
        g.fillRect (rules::laneLeft, lane.getY(), f.lanes, lane.getHeight());
    }
    g.setColour (alphaOf (juce::Colours::black, 0.35f));
    g.fillRect (rules::laneLeft, (float) ((int) lane.getBottom() + 1), f.lanes, 1.0f);

    chip (g, 16 + d, cy0 + 2, "M", mix.mute, muteOrange);
    chip (g, 37 + d, cy0 + 2, "S", mix.solo, t.accentLight);

    // The lock, the MIDI input or the record arm.
    const juce::Rectangle<float> q (58 + d, cy0 + 2, 18, 18);
    // One box serves three kinds of track. MIDI is tested first, so a MIDI track with an audio
    // name still gets the input button; of the rest, audio names get the record arm and others the
    // lock.
    if (info.midi)
    {
        const bool input = f.live.midiTrack == i;
        g.setColour (input ? t.accent : alphaOf (white, 0.08f));
        g.fillRoundedRectangle (q, 4.0f);
        g.setColour (input ? white : alphaOf (white, 0.6f));
        g.setFont (fonts().input);
        g.drawText ("I", q, juce::Justification::centred, false);
    }
    else if (rules::isAudioName (info.name))
    {
        const bool armed = f.live.recordTrack == i;
        // While recording, the opacity swings between 0.1 and 1.0 about every 785 ms (2 pi /
        // 0.008). An armed track that is not recording stays at a steady 1. The pulse moves only
        // as often as the view is repainted.
        const float p = armed && f.live.recording ? (float) std::sin (f.now * 0.008) * 0.45f + 0.55f : 1.0f;
        g.setColour (armed ? alphaOf (recordRed, p * 0.25f) : alphaOf (white, 0.08f));
        g.fillRoundedRectangle (q, 4.0f);
        g.setColour (armed ? alphaOf (recordDot, p) : alphaOf (white, 0.55f));
        g.fillEllipse (juce::Rectangle<float> (8, 8).withCentre (q.getCentre()));
    }
    else
    {
        const bool locked = info.locked;
        g.setColour (locked ? t.accent : alphaOf (white, 0.08f));
        g.fillRoundedRectangle (q, 4.0f);
        const float qx = q.getCentreX(), qy = q.getCentreY();
        g.setColour (locked ? white : alphaOf (white, 0.55f));
        g.fillRoundedRectangle (qx - 4, qy - 1, 8, 6, 1.2f);
        scratchPath.clear();
        // The shackle is the upper half of an ellipse. Unlocked, it sits 2 px to the right of the
        // body, so the lock looks open.
        scratchPath.addCentredArc (locked ? qx : qx + 2, qy - 1.5f, 2.6f, 3.0f, 0.0f, -pi / 2, pi / 2, true);
        g.strokePath (scratchPath, juce::PathStrokeType (1.3f));
    }

    // Name and source.
    const juce::Rectangle<float> names (lane.getX() + 72 + d, cy - 11, 102, 22);
    g.setColour (t.text);
    g.setFont (fonts().trackName);
    g.drawText (rules::trackTitle (info.name, info.reversed, info.pitchSemis), names.withHeight (12), juce::Justification::bottomLeft,
                true);
    // The prefix is tested on the stored source, not on the text niceSource makes for display.
    // Sources that start with it are dim and others stand out in the accent colour.
    g.setColour (info.source.startsWith ("brakkensol") ? t.textDim : t.accent.brighter (0.3f));
    g.setFont (fonts().source);
    g.drawText (sv::song::niceSource (info.source), names.withTrimmedTop (12), juce::Justification::topLeft, true);

    // Pan.
    const juce::Rectangle<float> knob (194, cy0, 22, 22);
    const float kx = 205, ky = cy0 + 11, r = 10;
    // std::clamp lets a NaN through, and it would spread into the angle and the arc; a pan that is
    // not finite is therefore drawn as centred.
    const float v = std::isfinite (mix.pan) ? std::clamp (mix.pan, -1.0f, 1.0f) : 0.0f;
    // Full pan is 135 degrees either way from the top, so a pan of 0.5 turns the pointer 67.5
    // degrees right.
    const float a = v * 3 * pi / 4;
    g.setColour (alphaOf (white, 0.08f));
    g.fillEllipse (knob.reduced (1));
    g.setColour (alphaOf (white, 0.12f));
    strokeArc (g, scratchPath, kx, ky, r - 2, -3 * pi / 4, 3 * pi / 4);
    // A pan this close to the centre gets no arc, which would otherwise show as a dot from the
    // rounded ends.
    if (std::abs (v) > 0.01f)
    {
        g.setColour (t.accent);
        // The arc is drawn from the smaller angle to the larger, so a pan of -0.5 runs from -67.5
        // degrees up to the top and a right pan from the top outwards.
        strokeArc (g, scratchPath, kx, ky, r - 2, std::min (0.0f, a), std::max (0.0f, a));
    }
    g.setColour (alphaOf (white, 0.9f));
    // Angle 0 points up and y grows downwards, hence sine for x and minus cosine for y. At centre
    // the pointer ends 6 px above the middle.
    g.drawLine (kx, ky, kx + std::sin (a) * (r - 4), ky - std::cos (a) * (r - 4), 1.5f);
    // The readout also stays during a pan drag, when the mouse may have left the knob.
    if (knob.expanded (4).contains (mouse) || (colDragTrack == i && colDragKind == Col::pan))
    {
        const juce::Rectangle<float> readout (kx - 22, knob.getY() - 15, 44, 13);
        g.setColour (alphaOf (juce::Colours::black, 0.75f));
        g.fillRoundedRectangle (readout, 4.0f);
        g.setColour (white);
        g.setFont (fonts().readout);
        g.drawText (rules::panReadout (v), readout, juce::Justification::centred, false);
    }

    // Volume and meters.
    const juce::Rectangle<float> volume (240, cy0 + 7, 54, 8);
    g.setColour (alphaOf (white, 0.1f));
    g.fillRoundedRectangle (volume, 4.0f);
    g.setColour (t.accent);
    // The bar has the same place, size and volumeWidth scale as a group header's, so a track can
    // be compared with its group's mean by eye.
    g.fillRoundedRectangle (volume.withWidth (rules::volumeWidth (mix.gain)), 4.0f);
    // The poll's tick moves the meters (StudioTick.cpp): a paint only draws them.
    sv::ui::drawMeterBar (g, { 224, cy - 9, 4, 18 }, meterL[(size_t) i]);
    sv::ui::drawMeterBar (g, { 229, cy - 9, 4, 18 }, meterR[(size_t) i]);

    if (info.midi)
        paintMidiLane (g, f, i, lane);
    else
        paintAudioLane (g, f, i, lane, ground);
}

// Draws what must lie over the finished rows: the effect drop outline, the scroll bar and the
// playhead.
void StudioView::paintOverlays (juce::Graphics& g, const Frame& f)
{
    const auto& t = f.theme;
    // A negative target is not a track; -2 stands for the master row, which paintMaster lights.
    if (fxDropTarget >= 0 && fxDropTarget < f.trackCount && rowShown (fxDropTarget))
    {
        const auto box = rules::rowBox (rowIndexOf (fxDropTarget), firstRow, laneHeight, getWidth());
        g.setColour (alphaOf (t.accentLight, 0.18f));
        g.fillRoundedRectangle (box, 6.0f);
        g.setColour (t.accentLight);
        g.drawRoundedRectangle (box.reduced (0.5f), 6.0f, 1.5f);
    }

    if (f.shown < f.total)
    {
        const float groundHeight = (float) (f.shown * laneHeight - 2);
        g.setColour (alphaOf (juce::Colours::white, 0.06f));
        g.fillRoundedRectangle (f.w - 7, (float) rules::rowsTop, 5, groundHeight, 2.5f);
        // The thumb's share of the ground is the share of rows in view. With 8 of 20 rows at 42
        // px, the ground is 334 px and the thumb 133.6. At firstRow 12 its top is 200.4 px down,
        // so it ends exactly at the ground's bottom.
        const float h = groundHeight * (float) f.shown / (float) f.total;
        const float top = (float) rules::rowsTop + (groundHeight - h) * (float) firstRow / (float) std::max (1, f.total - f.shown);
        g.setColour (alphaOf (t.accent, 0.8f));
        g.fillRoundedRectangle (f.w - 7, top, 5, h, 2.5f);
    }

    // A negative bar means there is no playhead to draw.
    const double bar = rules::playheadBar (f.live.playing, f.live.playPosition, f.live.songLength, f.status.song.bpm, playBar);
    if (bar >= 0.0)
    {
        const float x = f.xOf (bar);
        // No clip is set here, so this test keeps the line out of the strips when the bar is
        // scrolled out of view.
        if (x >= rules::laneLeft && x <= rules::laneLeft + f.lanes)
        {
            g.setColour (alphaOf (juce::Colours::white, f.live.playing ? 0.9f : 0.45f));
            g.fillRect ((float) (int) x, 8.0f, 1.0f, f.rowsBottom - 8.0f);
            juce::Path head;
            head.addTriangle (x - 5, 6, x + 5, 6, x, 12);
            g.fillPath (head);
        }
    }
}

void StudioView::paintAddAndFeel (juce::Graphics& g, const Frame& f)
{
    const auto& t = f.theme;
    const auto white = juce::Colours::white;
    // Without tracks, neither the add row nor the FEEL row is drawn.
    if (f.trackCount < 1)
        return;

    // The index one past the last track stands for the add row. It goes away once the mixer's
    // maxTracks slots are used up.
    if (f.trackCount < maxTracks && rowShown (f.trackCount))
    {
        const auto add = addBounds (f.trackCount);
        g.setColour (alphaOf (white, hoverAdd ? 0.16f : 0.08f));
        g.fillRoundedRectangle (add, 5.0f);
        g.setColour (alphaOf (white, 0.85f));
        g.setFont (fonts().button11);
        g.drawText ("+  instrument", add, juce::Justification::centred, false);

        const auto rewrite = rewriteBounds (f.trackCount);
        g.setColour (alphaOf (t.accent, hoverRewrite ? 0.45f : 0.22f));
        g.fillRoundedRectangle (rewrite, 5.0f);
        int locked = 0;
        for (const auto& info : f.status.trackInfos)
            locked += info.locked ? 1 : 0;
        g.setColour (alphaOf (white, 0.9f));
        g.drawFittedText (rules::rewriteText (locked), rewrite.reduced (6, 0).toNearestInt(), juce::Justification::centred, 1, 0.8f);
    }

    // FEEL.
    const float y0 = f.ht - 24;
    g.setColour (t.line);
    g.fillRect (12.0f, (float) ((int) y0 - 6), f.w - 24, 1.0f);
    g.setColour (t.text);
    g.setFont (fonts().feel);
    g.drawText ("FEEL", juce::Rectangle<float> (18, y0, 90, 16), juce::Justification::centredLeft, false);

    const auto feel = context.feel();
    const float values[] = { feel.pump, feel.bright, feel.sparse, feel.punch };
    // Each of the four values gets a quarter of the width left after 270 px. In a view 1230 px
    // wide s is 240, so the grooves are 160 px long and start at 182, 422, 662 and 902. The last
    // ends at 1062, before the AUTO MIX button at 1090.
    const float s = (f.w - 270) / 4;
    // In a view of 590 px or less the grooves would have no width, so they and their labels are
    // left out.
    if (s - 80 > 0)
        for (int k = 0; k < 4; ++k)
        {
            const juce::Rectangle<float> groove (182 + (float) k * s, f.ht - 20, s - 80, 9);
            // feelMark goes by position, so the order of values must match the order it expects
            // for k.
            const auto mark = rules::feelMark (k, values[k], groove);
            g.setFont (fonts().feelLabel);
            g.setColour (mark.neutral ? t.textDim : t.accentLight);
            g.drawText (mark.label, juce::Rectangle<float> (groove.getX() - 62, y0, 58, 16), juce::Justification::centredRight, false);
            g.setColour (alphaOf (white, 0.08f));
            g.fillRoundedRectangle (groove, 4.5f);
            if (!mark.value.isEmpty())
            {
                g.setColour (t.accent);
                g.fillRoundedRectangle (mark.value, k == 1 ? 4.0f : 4.5f);
            }
        }

    const juce::Rectangle<float> autoMix (f.w - 140, f.ht - 26, 126, 20);
    g.setColour (feel.autoMix ? alphaOf (t.accent, 0.35f) : alphaOf (white, 0.06f));
    g.fillRoundedRectangle (autoMix, 6.0f);
    g.setFont (fonts().autoMix);
    g.setColour (feel.autoMix ? white : t.textDim);
    g.drawText (feel.autoMix ? "AUTO MIX ON" : "AUTO MIX OFF", autoMix, juce::Justification::centred, false);
}

void StudioView::paintPillAndHint (juce::Graphics& g, const Frame& f)
{
    const auto& t = f.theme;
    const auto pill = rules::statusPill (statusText(), f.status.editsPending);
    if (pill.text.isNotEmpty())
    {
        const auto& font = fonts().button11;
        // Adds 11 px of padding on each side, then caps the width so that the pill's left edge
        // does not pass x 264. Longer text is shortened with an ellipsis.
        const float w = std::min (font.getStringWidthFloat (pill.text) + 22, f.w - 464);
        // The cap is zero or negative in views of 464 px or less, which then show no pill.
        if (w > 0)
        {
            const juce::Rectangle<float> box (f.w - 190 - 10 - w, 4, w, 20);
            g.setColour (alphaOf (t.backgroundTop, 0.92f));
            g.fillRoundedRectangle (box, 10.0f);
            const auto ink = pill.failure ? errorText : t.accentLight;
            g.setColour (alphaOf (ink, 0.5f));
            g.drawRoundedRectangle (box.reduced (0.5f), 10.0f, 1.0f);
            g.setColour (ink);
            g.setFont (font);
            g.drawText (pill.text, box.reduced (11, 0), juce::Justification::centred, true);
        }
    }

    // The hint appears only for a track drag whose drop would change the group; a plain reorder
    // shows nothing here.
    if (!trackDragging || !dropChangesGroup)
        return;
    juce::Rectangle<float> u;
    for (int k = firstRow; k < firstRow + f.shown && k < (int) rows.size(); ++k)
    {
        const auto box = rules::rowBox (k, firstRow, laneHeight, getWidth());
        // With a target group, its visible rows are joined into one box. An empty dropGroup means
        // the track leaves its group, and then only the row under the mouse is marked.
        const bool target = dropGroup.isNotEmpty() ? rows[(size_t) k].group == dropGroup : box.contains (mouse);
        if (target)
            u = u.isEmpty() ? box : u.getUnion (box);
    }
    // No visible row matched, for instance when the target group is scrolled out of view.
    if (u.isEmpty())
        return;
    u = u.withRight (306.0f);
    g.setColour (alphaOf (t.accent, 0.16f));
    g.fillRoundedRectangle (u, 6.0f);
    g.setColour (t.accentLight);
    g.drawRoundedRectangle (u.reduced (1.0f), 6.0f, 1.5f);
    g.setFont (fonts().hint);
    const auto text = dropGroup.isNotEmpty() ? "INTO " + dropGroup.toUpperCase() : juce::String ("OUT OF ITS GROUP");
    const auto area = u.reduced (10, 2);
    g.drawText (text, area.withTop (area.getBottom() - 14), juce::Justification::bottomRight, false);
}

void StudioView::paintMaster (juce::Graphics& g, const Frame& f)
{
    if (!f.status.songOpen)
        return;
    const auto& t = f.theme;
    const auto box = rules::masterRow (getWidth(), getHeight(), laneHeight);
    // An effect dragged over the master row, marked by -2, gives it the same look as when it is
    // open.
    const bool open = isMasterOpen() || fxDropTarget == -2;
    g.setColour (open ? alphaOf (t.accent, 0.22f) : alphaOf (juce::Colours::white, 0.05f));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (open ? t.accentLight : alphaOf (juce::Colours::white, 0.1f));
    g.drawRoundedRectangle (box.reduced (0.5f), 6.0f, open ? 1.5f : 1.0f);

    auto area = box.withRight (302.0f).reduced (12, 0);
    g.setColour (t.text);
    g.setFont (fonts().master);
    g.drawText ("Master", area.removeFromLeft (70), juce::Justification::centredLeft, false);

    juce::StringArray on;
    // Lists the names of the active effects in chainFx order. masterTrack is a reserved number for
    // effectOn, not an index into trackInfos.
    for (const auto& fx : sv::song::chainFx())
        if (context.effectOn (masterTrack, fx.id))
            on.add (fx.name);
    g.setColour (t.textDim);
    g.setFont (fonts().masterEffects);
    g.drawText (rules::masterText (on, f.live.masterGain), area, juce::Justification::centredLeft, true);

    const float cy = box.getCentreY();
    const float width = f.w - 324;
    g.setColour (alphaOf (juce::Colours::white, 0.06f));
    g.fillRoundedRectangle (rules::laneLeft, cy - 3, width, 6, 3.0f);
    // The whole meter turns red above 0.97 of its width, not just the part beyond.
    const float fraction = rules::clipFraction (masterLevel);
    g.setColour (fraction > 0.97f ? clipRed : alphaOf (t.accentLight, 0.85f));
    // A view narrower than 324 px makes the width negative, so the fill is held at zero.
    g.fillRoundedRectangle (rules::laneLeft, cy - 3, std::max (0.0f, width * fraction), 6, 3.0f);
}
