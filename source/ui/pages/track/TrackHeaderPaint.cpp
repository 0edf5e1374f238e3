// The dock's painting: which children the open track shows, the header's name, place, source and pitch,
// the bar ruler with the track's waveform and the picked bars, the status and remix lines; and the
// ruler's mouse gestures. Envelopes are read on workers, never in paint.

#include "ui/pages/track/TrackEditor.h"

#include "ui/pages/track/TrackHeaderRules.h"
#include "ui/pages/track/TrackWave.h"

#include <algorithm>

namespace dock = sv::ui::trackdock;

namespace
{
const juce::Colour rulerFill (0xff0a0a0b);

// Visibility and bounds change only when they differ, so a paint causes no relayout.
void show (juce::Component& c, bool shown)
{
    if (c.isVisible() != shown)
        c.setVisible (shown);
}

void place (juce::Component& c, juce::Rectangle<int> bounds)
{
    if (c.getBounds() != bounds)
        c.setBounds (bounds);
}
} // namespace

juce::Rectangle<int> TrackEditor::toolSlot (int slot) const
{
    return dock::toolSlot (getWidth(), getHeight(), slot);
}

juce::String TrackEditor::waveFile (const sv::song::TrackInfo& info)
{
    // A loop without a sample path falls back to its stem. paintRuler() tests the same two
    // conditions for its loop view, so the bars drawn always belong to the file whose waveform is
    // shown.
    return info.isLoop && info.samplePath.isNotEmpty() ? info.samplePath : info.file;
}

const sv::song::TrackInfo* TrackEditor::openInfo() const
{
    const auto& infos = context.status().trackInfos;
    // Points into the status's own list, so use it at once and do not keep it past the next
    // status.
    return track >= 0 && track < (int) infos.size() ? &infos[(size_t) track] : nullptr;
}

void TrackEditor::hideEveryChild()
{
    // Goes through the actual children rather than a list of names, so a child added from outside
    // this class is hidden too.
    for (auto* child : getChildren())
        show (*child, false);
}

void TrackEditor::showControls (const sv::song::TrackInfo* info)
{
    const auto want = dock::controlsFor (info, drumTrack(), notesShown);
    const auto slot0 = toolSlot (0);
    // These three share the rightmost slot, while the chain button's slot depends on the track.
    for (auto* b : { &chopButton, &tuneButton, &padsButton })
        place (*b, slot0);
    place (chainButton, toolSlot (want.chainSlot));
    // Also brings the header back after hideEveryChild() has cleared it for an empty song.
    for (auto* b : { &prevButton, &nextButton, &swapButton, &reverseButton, &pitchDownButton, &pitchUpButton, &muteButton, &soloButton,
                     &loveButton, &notThisButton })
        show (*b, true);
    show (drumGrid, want.drumGrid);
    show (noteGrid, want.noteGrid);
    show (sliceButton, want.slice);
    show (chainButton, want.chain);
    show (chopButton, want.chop);
    show (tuneButton, want.tune);
    show (padsButton, want.pads);
}

void TrackEditor::paint (juce::Graphics& g)
{
    const auto& status = context.status();
    const int count = (int) status.trackInfos.size();
    if (count == 0)
    {
        g.setFont (sv::ui::font (16.0f, sv::ui::medium, 0.0f));
        g.setColour (theme->textDim);
        g.drawText ("Write a song first: then pick any track here to shape its sample, its sound and its space.", getLocalBounds(),
                    juce::Justification::centred, false);
        hideEveryChild();
        return;
    }
    // A track removed while open: its controls go with it, and the rest shows the first track.
    showControls (openInfo());
    // The count is above 0 here, so track 0 exists and the index below is valid.
    if (openInfo() == nullptr)
        track = 0;
    const auto& info = status.trackInfos[(size_t) track];
    // showControls() has to run before the painting: the title's width depends on where the
    // buttons are, and the remix line on which panel buttons are visible.
    paintHeader (g, info, count);
    paintRuler (g, info, status.editsPending);
}

void TrackEditor::paintHeader (juce::Graphics& g, const sv::song::TrackInfo& info, int trackCount)
{
    const int w = getWidth(), h = getHeight();
    // "Love it" has no place in the header yet: the title then ends before the pitch buttons.
    const int rightButton = loveButton.getWidth() > 0 ? loveButton.getX() : pitchDownButton.getX();
    const auto title = dock::titleBounds (w, h, rightButton);
    g.setColour (theme->text);
    g.setFont (sv::ui::font (24.0f, sv::ui::medium, -0.01f));
    g.drawText (dock::titleText (info.name), title, juce::Justification::centredLeft, true);

    // Both limits follow a low dock, so the text's height never goes negative: at height 20 it is
    // 20 - 20 = 0, and from 54 up it is 24.
    const int top = std::min (h, 30);
    g.setColour (theme->textDim);
    g.setFont (sv::ui::mono (10.0f, false, 0.1f));
    g.drawText (dock::placeText (track, trackCount, info.source), title.getX(), top, title.getWidth(), std::min (h, 54) - top,
                juce::Justification::centredLeft, true);

    const auto down = pitchDownButton.getBounds(), up = pitchUpButton.getBounds();
    g.setColour (theme->text);
    g.setFont (sv::ui::mono (12.0f, false, 0.08f));
    // The value fills the gap between the two pitch buttons, taken from their real bounds so that
    // it follows the layout; a dock 800 wide gives it 304 to 374.
    g.drawText (dock::pitchText (info.pitchSemis), down.getRight(), 7, up.getX() - down.getRight(), 40, juce::Justification::centred,
                false);
    g.setColour (theme->textDim);
    g.setFont (sv::ui::mono (9.5f, false, 0.14f));
    g.drawText ("PITCH", down.getX(), 50, up.getRight() - down.getX(), 12, juce::Justification::centred, false);
}

void TrackEditor::paintRuler (juce::Graphics& g, const sv::song::TrackInfo& info, bool editsPending)
{
    const int w = getWidth(), h = getHeight();
    const auto box = dock::rulerBox (w, h);
    const auto in = dock::rulerInner (box);
    g.setColour (rulerFill);
    g.fillRoundedRectangle (box.toFloat(), 16.0f);
    g.setColour (juce::Colours::black);
    // The outline is 2 px wide and drawn along its centre, so moving it in by 1 px keeps all of it
    // inside the box. The max calls keep a tiny box from getting a negative size.
    g.drawRoundedRectangle ({ (float) box.getX() + 1.0f, (float) box.getY() + 1.0f, (float) std::max (box.getWidth() - 2, 0),
                              (float) std::max (box.getHeight() - 2, 0) },
                            16.0f, 2.0f);

    const bool loopView = info.isLoop && info.samplePath.isNotEmpty();
    // The pick under way is passed in, so a drag shows its bars before any edit is queued.
    const auto region = dock::shownRegion (info, pickFrom, pickTo);
    const float bars = (float) region.bars;
    // With 8 bars over 800 px starting at 16, bar 2 lies at 216; a region of 4 bars from there
    // ends at 616. region.bars is the divisor and must not be 0.
    const auto barX = [&] (float bar) { return bar * in.width / bars + in.x0; };
    const float xL = barX ((float) region.start), xR = barX ((float) (region.start + region.count));
    if (loopView)
    {
        g.setColour (theme->accent.withAlpha ((juce::uint8) 0x24));
        g.fillRoundedRectangle ({ xL, in.y0 - 14.0f, xR - xL, in.height + 28.0f }, 8.0f);
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        // Starts at 1, as the left edge of the first bar needs no line. The position is cut to a
        // whole pixel so the 1 px line stays sharp.
        for (int i = 1; i < region.bars; ++i)
            g.fillRect (juce::Rectangle<float> ((float) (int) barX ((float) i), in.y0 - 14.0f, 1.0f, in.height + 28.0f));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
        g.setFont (sv::ui::mono (9.5f, false, 0.1f));
        for (int i = 0; i < region.bars; ++i)
            g.drawText ("BAR " + juce::String (i + 1), juce::Rectangle<float> (barX ((float) i) + 6.0f, in.y0 - 30.0f, 80.0f, 12.0f),
                        juce::Justification::centredLeft, false);
    }

    // Null means the envelope is not there yet, and an empty one that the file gave none; both
    // leave the ruler without a waveform.
    if (const auto* peaks = envelopeOf (waveFile (info), loopView ? dock::loopSeconds : dock::stemSeconds);
        peaks != nullptr && !peaks->empty())
    {
        const float peak = *std::max_element (peaks->begin(), peaks->end());
        // Scales the loudest peak to the full half height, so a quiet file is as readable as a
        // loud one: with a peak of 0.25, a value of 0.125 reaches halfway. Pure silence keeps a
        // scale of 1 instead of dividing by 0.
        const float scale = peak > 0.0f ? 1.0f / peak : 1.0f;
        const float half = in.height / 2.0f, centre = in.y0 + half;
        const float n = (float) peaks->size();
        // Whole pixels: 900 anti-aliased slivers cost a big dock ten times as much and look the same.
        const int barWidth = std::max (juce::roundToInt (in.width / n - 0.5f), 1);
        // Two lists let each shade be filled in one call. Outside the loop view every column
        // counts as played.
        juce::RectangleList<int> played, unplayed;
        for (size_t i = 0; i < peaks->size(); ++i)
        {
            const float x = (float) i * in.width / n + in.x0;
            // At least 1 px each way from the centre, so silent stretches show as a thin line
            // rather than a gap.
            const float a = std::max ((*peaks)[i] * scale * half, 1.0f);
            const int top = juce::roundToInt (centre - a), bottom = juce::roundToInt (centre + a);
            (loopView && (x < xL || x > xR) ? unplayed : played).addWithoutMerging ({ (int) x, top, barWidth, std::max (bottom - top, 1) });
        }
        g.setColour (juce::Colours::white.withAlpha (0.88f));
        g.fillRectList (played);
        g.setColour (juce::Colours::white.withAlpha (0.22f));
        g.fillRectList (unplayed);
    }

    const float room = (float) std::max (box.getHeight() - 24, 0), lineHeight = std::min (room, 14.0f);
    // The line ends 12 px above the bottom of the box: in a box 100 high, room is 76 and the text
    // runs from 74 to 88. A box under 38 high squeezes the line, down to nothing at 24.
    const juce::Rectangle<float> line (in.x0, (float) box.getY() + 12.0f + room - lineHeight, in.width, lineHeight);
    g.setFont (sv::ui::mono (10.0f, false, 0.12f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x8c));
    g.drawText (dock::rulerStatus (loopView, region), line, juce::Justification::centredLeft, false);
    if (editsPending)
    {
        g.setColour (theme->accentLight);
        g.drawText ("UPDATING...", line, juce::Justification::centredRight, false);
    }

    // Only visible panel buttons limit the remix line, so it can use the space of the hidden ones.
    std::vector<int> panelLefts;
    for (const auto* b : { &chainButton, &chopButton, &tuneButton, &padsButton })
        if (b->isVisible())
            panelLefts.push_back (b->getX());
    g.setFont (sv::ui::font (12.5f, sv::ui::light, 0.0f));
    g.setColour (theme->textDim);
    g.drawText (info.remix, 0, box.getBottom() + 2, dock::remixWidth (w, panelLefts), 18, juce::Justification::centredLeft, true);
}

const std::vector<float>* TrackEditor::envelopeOf (const juce::String& path, double seconds)
{
    if (path.isEmpty())
        return nullptr;
    // An empty envelope counts as found, so a file that could not be read is not tried again on
    // each paint. The pointer goes stale when storeEnvelope() clears the cache, so it is for the
    // current paint only.
    if (const auto found = waveCache.find (path); found != waveCache.end())
        return &found->second;
    if (!juce::File::isAbsolutePath (path))
    {
        // The repaint this asks for finds the cached empty entry and goes no further, so painting
        // does not loop.
        storeEnvelope (path, {}); // a path no file can have draws no waveform
        return nullptr;
    }
    // A failed insert means a worker already has this file; without the check each paint in the
    // meantime would start another.
    if (!wavePending.insert (path).second)
        return nullptr;
    // The worker may finish after the dock has gone: it finds the dock by a safe pointer, and the
    // processor waits for it.
    juce::Component::SafePointer<TrackEditor> self (this);
    // The worker only carries self along and never looks through it; the pointer is tested in the
    // posted callback, right before use.
    const bool started = context.launchCounted (
        [self, path, seconds] (sv::ui::ProcessorJobs& jobs)
        {
            std::vector<float> peaks;
            try
            {
                peaks = dock::readPeaks (juce::File (path), seconds);
            }
            catch (...) // a file that breaks the reader draws no waveform
            {
                // Throws away what may have been read before the failure, so the file is cached as
                // empty.
                peaks.clear();
            }
            jobs.postToProcessor (
                [self, path, peaks = std::move (peaks)] (sv::ui::ProcessorJobs&) mutable
                {
                    if (self != nullptr)
                        self->storeEnvelope (path, std::move (peaks));
                });
        });
    if (!started)
        wavePending.erase (path); // asked again at the next paint
    return nullptr;
}

void TrackEditor::storeEnvelope (const juce::String& path, std::vector<float> peaks)
{
    wavePending.erase (path);
    // The cache is emptied as a whole once it is over the limit, rather than entry by entry. Files
    // still needed are read again when they are next painted.
    if (waveCache.size() > dock::waveCacheLimit)
        waveCache.clear();
    // Stored after the clearing, so the new envelope survives it and the repaint below can draw
    // it.
    waveCache[path] = std::move (peaks);
    repaint();
}

//==================================================================================================
// The ruler's gestures: a sample loop's bars picked by a drag, the whole track by a double click.

void TrackEditor::setRegion (int firstBar, int barCount)
{
    // The callback gets its own copy of the track number, so stepping to another track before it
    // runs cannot send the bars to the wrong one. It sets only this track's entry in the regions.
    const int t = track;
    context.queueEditWith (t, sv::song::EditOp::region,
                           [t, firstBar, barCount] (sv::song::EditArgs& args) {
                               args.regions[t] = { firstBar, barCount };
                           });
}

void TrackEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto* info = openInfo();
    if (info == nullptr || !info->isLoop || !dock::rulerBox (getWidth(), getHeight()).contains (e.getPosition()))
        return;
    // Both ends start on the same bar, so a press without a drag picks that one bar before
    // snapping. From here a pickFrom of 0 or more marks a pick under way.
    pickFrom = pickTo = dock::barAt (e.position.x, getWidth(), info->loopBars);
    repaint();
}

void TrackEditor::mouseDrag (const juce::MouseEvent& e)
{
    const auto* info = openInfo();
    if (pickFrom < 0 || info == nullptr)
        return;
    // The box is not tested again, so the pick goes on when the pointer leaves the ruler. A drag
    // to the left makes pickTo smaller than pickFrom, and the two are passed on in that order.
    pickTo = dock::barAt (e.position.x, getWidth(), info->loopBars);
    repaint();
}

void TrackEditor::mouseUp (const juce::MouseEvent&)
{
    // Covers presses that began off the ruler as well as picks that select() dropped in mid-drag.
    if (pickFrom < 0)
        return;
    // A track removed under the drag ends it without an edit.
    if (const auto* info = openInfo())
    {
        // Snapping waits for the release, so while dragging the raw bars are shown and a single
        // edit is queued per gesture.
        const auto region = dock::snapPick (pickFrom, pickTo, info->loopBars);
        setRegion (region.first, region.count);
    }
    pickFrom = pickTo = -1;
    repaint();
}

void TrackEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (openInfo() == nullptr || !dock::rulerBox (getWidth(), getHeight()).contains (e.getPosition()))
        return;
    // A count of 0 stands for the whole loop. JUCE calls this after the second mouseUp(), so this
    // edit is queued behind those the two clicks made and has the last word.
    setRegion (0, 0);
    pickFrom = pickTo = -1;
    repaint();
}
