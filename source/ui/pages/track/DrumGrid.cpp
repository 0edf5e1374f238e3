/*
 * Turns mouse, key and pad input into edits of a drum pattern and draws the pattern as rows of
 * cells. Painting strokes and recorded hits change notes by the rules in sv::ui::drums and then
 * call edited(); pushUndo() comes before them, once per stroke or recording. Drawing and hit
 * testing share rowHeight and swapBox, so they agree on where things lie. A key press writes no
 * note itself: it asks the context to play the drum, and recording happens in takeHits, from the
 * pad hits handed to it.
 */
#include "ui/pages/track/DrumGrid.h"

#include "ui/pages/common/GridTransport.h"
#include "ui/pages/track/DrumKitLoad.h"

#include <algorithm>
#include <cmath>

namespace grid = sv::ui::grid;
namespace drums = sv::ui::drums;

namespace
{
constexpr float labelVelocity = 0.9f;
constexpr float keyVelocity = 0.85f, shiftKeyVelocity = 1.0f;

juce::uint32 now()
{
    return juce::Time::getMillisecondCounter();
}
} // namespace

DrumGrid::DrumGrid (sv::ui::PageContext& c, const sv::ui::Theme*& t) : GridFrame (c, t, true)
{
    addToolbarButton (recButton, true, 6, 62);
    addToolbarButton (feelButton, false, 4, 104);
    recButton.setTooltip ("record: play the drums with your keys (Z X C / A S D / Q W E) or a MIDI controller while the loop plays, and "
                          "every hit goes into the pattern (snapped to the grid)");
    // Shown until updateFeelText() has a feel to describe.
    feelButton.setTooltip (drums::feelTooltipBefore());
    recButton.onClick = [this] { toggleRecording(); };
    feelButton.onClick = [this] { cycleFeel(); };
}

juce::String DrumGrid::hintText() const
{
    // Fresh news wins over the notice about unsaved changes, and both win over the help text.
    // nowUntil is on the same millisecond counter that now() reads.
    if (nowMessage.isNotEmpty() && now() < nowUntil)
        return "NOW: " + nowMessage.toUpperCase();
    if (dirty || committing)
        return "RECORDING YOUR CHANGES...";
    return "SCROLL: MOVE   |   CMD + SCROLL OR PINCH: ZOOM   |   CLICK A SECTION OR DRAG THE RULER: PICK BARS   |   CLICK: ADD OR "
           "ERASE   |   DRAG: PAINT   |   OPTION + SCROLL ON A HIT: HOW HARD";
}

//==================================================================================================
// The feel, recording and the kit.

void DrumGrid::updateFeelText()
{
    const auto text = drums::feelText (feel.amount);
    if (feelButton.getButtonText() != text)
        feelButton.setButtonText (text);
    feelButton.setTooltip (drums::feelTooltip (feel));
}

void DrumGrid::cycleFeel()
{
    feel.amount = drums::nextFeelAmount (feel.amount);
    // feelHits leaves the hits plain unless valid is set, so a chosen amount would do nothing
    // without this.
    feel.valid = true;
    if (track >= 0)
        context.setDrumFeel (track, feel.amount);
    updateFeelText();
    // Runs without an open track too: the amount is then not stored for the song, but the loop
    // still gets it.
    sendLoop();
}

std::vector<LiveDrums::Hit> DrumGrid::loopHitsFor (grid::Range range) const
{
    // The feel shapes only the hits made here and leaves notes as they are, so the amount can go
    // up and down without loss. The tempo turns timing offsets from milliseconds into beats.
    return drums::feelHits (notes, range, feel, context.gridTransport().songBpm());
}

void DrumGrid::toggleRecording()
{
    recording = !recording;
    recButton.getProperties().set ("primary", recording);
    recButton.setButtonText (recording ? "rec on" : "rec");
    if (!recording)
        return;
    // One undo step for the whole recording, taken before its first hit, since takeHits adds notes
    // without a step of its own. Switching off has returned above and takes none.
    pushUndo();
    if (!loopPlays())
        playButton.triggerClick(); // posted, as a click would be
}

void DrumGrid::takeHits (const std::vector<sv::ui::PadHit>& hits)
{
    if (hits.empty())
        return;
    const auto at = now();
    // Decided once for the whole batch. Just after the rec button the posted play click may still
    // be on its way; until the loop runs, hits flash and get their rows but are not written.
    const bool intoLoop = recording && loopPlays();
    const auto range = loopRange();
    bool added = false;
    for (const auto& hit : hits)
    {
        // A pad outside 0 to 127 gets no flash, row or note; rowOfNote has room for just these
        // 128.
        if (hit.pad < 0 || hit.pad > 127)
            continue;
        lastHit[hit.pad] = at;
        drums::addRow (rows, hit.pad);
        if (!intoLoop)
            continue;
        // takenHit searches notes as they stand, with the earlier hits of this batch, so two
        // strikes of one pad on the same step leave one note.
        if (auto note = drums::takenHit (notes, hit.pad, hit.velocity, hit.beat, range, stepsPerBeat))
        {
            notes.push_back (*note);
            added = true;
        }
    }
    // Once per batch, however many hits were added.
    if (added)
        edited();
    repaint();
}

void DrumGrid::loadKit()
{
    const int t = track;
    // The job takes copies of the track number and the shared counter, not this, so it does not
    // touch the grid from its thread.
    auto generation = kitGeneration;
    if (!context.launchCounted ([t, generation] (sv::ui::ProcessorJobs& jobs) { drums::loadKit (jobs, t, *generation); }))
        ++*generation; // no worker: the swap waiting for it is heard on the old kit
}

//==================================================================================================
// Rows and cells.

float DrumGrid::rowHeight() const
{
    // All rows share the area evenly: 180 pixels give 9 rows 20 each and 12 rows 15 each. Zero
    // means there is nothing to draw, and rowAt checks for it before dividing.
    const int height = noteAreaBottom() - notesTop;
    return rows.empty() || height <= 0 ? 0.0f : (float) height / (float) rows.size();
}

float DrumGrid::rowTop (int row) const
{
    return (float) notesTop + (float) row * rowHeight();
}

int DrumGrid::rowAt (float y) const
{
    const float h = rowHeight();
    if (rows.empty() || h <= 0.0f)
        return -1;
    // With rows 20 pixels high, a point 45 below notesTop gives floor (2.25) = 2. Points outside
    // are held to the first or last row, so a caller that must not react there checks y itself, as
    // notesUnder and contentMouseDown do.
    return std::clamp ((int) std::floor ((y - (float) notesTop) / h), 0, (int) rows.size() - 1);
}

juce::Rectangle<float> DrumGrid::swapBox (int row, int direction) const
{
    const float x = (float) (direction < 0 ? swapLeft : swapRight);
    // The box has a fixed size and is centred in the row: in one 20 high it starts (20 - 16) / 2 =
    // 2 pixels below the top.
    return { x, rowTop (row) + (rowHeight() - (float) swapHeight) / 2.0f, (float) swapWidth, (float) swapHeight };
}

std::optional<int> DrumGrid::stepAtX (float x) const
{
    if (x < (float) leftColumn() || x >= (float) (getWidth() - 12) || gridWidth() <= 0)
        return std::nullopt;
    const double beat = grid::beatAt (x, leftColumn(), gridWidth(), view());
    // The test is negated so that a beat that is not a number is refused as well, before it is
    // turned into an int.
    if (!(beat >= 0.0 && beat < songBeats()))
        return std::nullopt;
    return drums::stepAt (beat, stepsPerBeat);
}

std::vector<size_t> DrumGrid::notesUnder (juce::Point<float> at) const
{
    if (rows.empty() || at.y < (float) notesTop || at.y >= (float) noteAreaBottom())
        return {};
    const auto step = stepAtX (at.x);
    if (!step)
        return {};
    return drums::hitsIn (notes, rows[(size_t) rowAt (at.y)], *step, stepsPerBeat);
}

// Brings one cell of the painted row to paintValue. paintRow must be a valid index here: the press
// sets it from rowAt, and the drag checks it again.
void DrumGrid::paintCell (int step)
{
    const int note = rows[(size_t) paintRow];
    const bool wasEmpty = drums::hitsIn (notes, note, step, stepsPerBeat).empty();
    // setCell answers false when the cell already is as wanted, so a drag that lingers in a cell
    // neither reports another edit nor sounds the drum again.
    if (!drums::setCell (notes, note, step, stepsPerBeat, paintValue))
        return;
    edited();
    if (paintValue && wasEmpty && !loopPlays())
        context.auditionDrum (note, drums::newHitVelocity);
}

void DrumGrid::contentMouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (rows.empty() || p.y < (float) notesTop || p.y >= (float) noteAreaBottom())
        return;
    const int row = rowAt (p.y);
    if (p.x < (float) leftColumn())
    {
        // The arrows are tested first and return, so a press on one neither auditions nor picks
        // the row.
        if (canSwap)
            for (int direction : { -1, 1 })
                if (swapBox (row, direction).contains (p))
                {
                    if (track < 0)
                        return;
                    context.swapDrumSound (track, rows[(size_t) row], direction);
                    swappedNote = rows[(size_t) row];
                    // The value to compare with later: once kitGeneration differs from it, a kit
                    // has come in since the swap or its worker could not be started.
                    kitGenerationAtSwap = kitGeneration->load();
                    return;
                }
        const int note = rows[(size_t) row];
        context.auditionDrum (note, labelVelocity);
        // Pressing the picked row again clears the pick, and onPick then gets -1.
        pickedNote = pickedNote == note ? -1 : note;
        if (onPick)
            onPick (pickedNote);
        repaint();
        return;
    }
    const auto step = stepAtX (p.x);
    if (!step)
        return;
    // Taken before the first cell changes, so one undo takes back the press and its whole drag.
    pushUndo();
    paintRow = row;
    // The first cell decides for the stroke: starting on an empty cell paints hits in, starting on
    // a hit erases, whatever the later cells hold.
    paintValue = drums::hitsIn (notes, rows[(size_t) row], *step, stepsPerBeat).empty();
    paintCell (*step);
}

void DrumGrid::contentMouseDrag (const juce::MouseEvent& e)
{
    // paintRow is -1 when the press began no stroke, as on a label or past the song's end.
    if (paintRow < 0 || paintRow >= (int) rows.size())
        return;
    // Only x counts, so the stroke keeps to its first row. stepAtX refuses x from getWidth() - 12
    // on; holding it to getWidth() - 13 lets a drag beyond the edge still reach the last visible
    // step. The inner max keeps the upper bound from falling below the lower one in a very narrow
    // window, which std::clamp does not allow.
    const float x = std::clamp (e.position.x, (float) leftColumn(), (float) std::max (leftColumn(), getWidth() - 13));
    if (const auto step = stepAtX (x))
        paintCell (*step);
}

void DrumGrid::contentMouseUp (const juce::MouseEvent&)
{
    paintRow = -1;
}

//==================================================================================================
// Keys.

bool DrumGrid::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (mods.isCommandDown() || mods.isCtrlDown())
        return false; // Cmd+Z and the rest are the editor's
    // A press without a text character falls back to its key code. keyNote knows lower case only,
    // so lowering here lets Shift mean a harder hit on the same drum.
    auto c = juce::CharacterFunctions::toLowerCase (key.getTextCharacter());
    if (c == 0)
        c = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());
    const int note = drums::keyNote (c);
    if (note < 0)
        return false;
    // insert fails for a key that is already held. Answering true still claims the repeat, so it
    // goes no further.
    if (!heldKeys.insert (key.getKeyCode()).second)
        return true; // the key's own repeat
    context.playDrumKey (note, mods.isShiftDown() ? shiftKeyVelocity : keyVelocity);
    return true;
}

bool DrumGrid::keyStateChanged (bool)
{
    // A released key has to leave the set, or its next press would be taken for a repeat and stay
    // silent. The false below lets others see the change too.
    std::erase_if (heldKeys, [] (int code) { return !juce::KeyPress::isKeyCurrentlyDown (code); });
    return false;
}

//==================================================================================================
// Painting.

void DrumGrid::mouseMove (const juce::MouseEvent& e)
{
    GridFrame::mouseMove (e);
    const bool overArrows = e.position.x >= (float) swapLeft && e.position.x < (float) leftColumn();
    // The old position counts as well: without it, an arrow the pointer has just left would stay
    // lit.
    const bool wasOver = hover.x >= (float) swapLeft && hover.x < (float) leftColumn();
    hover = e.position;
    if (canSwap && (overArrows || wasOver))
        repaint (swapLeft, notesTop, leftColumn() - swapLeft, std::max (0, noteAreaBottom() - notesTop));
}

void DrumGrid::mouseExit (const juce::MouseEvent& e)
{
    GridFrame::mouseExit (e);
    // Left of swapLeft, so no arrow box contains it.
    hover = { -1.0f, -1.0f };
    if (canSwap)
        repaint (swapLeft, notesTop, leftColumn() - swapLeft, std::max (0, noteAreaBottom() - notesTop));
}

void DrumGrid::paint (juce::Graphics& g)
{
    // The frame goes first, so the labels end up on top of it.
    GridFrame::paint (g);
    paintRowLabels (g);
}

void DrumGrid::paintContent (juce::Graphics& g)
{
    const float h = rowHeight();
    if (rows.empty() || h <= 0.0f || gridWidth() <= 0)
        return;
    const auto& t = *theme;
    const int left = leftColumn(), width = gridWidth();
    const auto v = view();
    const auto x = [&] (double beat) { return grid::xOf (beat, left, width, v); };

    // 1. Bands on the even rows.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x06));
    for (size_t r = 0; r < rows.size(); r += 2)
        g.fillRect (juce::Rectangle<float> ((float) left, rowTop ((int) r), (float) width, h));

    // 2. Section starts, and 3. grid lines, thinned where they would crowd.
    paintSectionStarts (g);
    paintGridLines (g, 5.0);
    const double pixelsPerBeat = (double) width / v.beats;

    // 4. Hits.
    rowOfNote.fill (-1);
    // Filled anew from rows on each paint, so a hit finds its row without a search. Notes that
    // have no row stay at -1 and are skipped below.
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r] >= 0 && rows[r] < 128)
            rowOfNote[(size_t) rows[r]] = (int) r;
    const float sixteenth = (float) (0.25 * pixelsPerBeat), step = (float) (pixelsPerBeat / std::max (1, stepsPerBeat));
    // At 40 pixels a beat and 4 steps, sixteenth and step are both 10 and a hit is 8 wide; at 8
    // steps it is 5 - 2 = 3. Coarser steps do not widen it past a sixteenth, and zooming out does
    // not shrink it below 3 pixels.
    const float hitWidth = std::max (3.0f, std::min (sixteenth, step) - 2.0f);
    const float radius = std::min (0.4f * hitWidth, 3.0f);
    for (const auto& n : notes)
    {
        // One beat of slack on the left keeps a hit whose start has scrolled out while its body
        // still reaches into view.
        if (n.pitch < 0 || n.pitch > 127 || rowOfNote[(size_t) n.pitch] < 0 || n.start < v.start - 1.0 || n.start > v.start + v.beats)
            continue;
        // Softer hits are paler but stay visible: velocity 0 gives an alpha of 0.35, 0.5 gives
        // 0.675 and 1 gives 1.
        g.setColour (t.accent.withAlpha (0.35f + 0.65f * std::clamp (n.velocity, 0.0f, 1.0f)));
        g.fillRoundedRectangle ({ x (n.start) + 1.0f, rowTop (rowOfNote[(size_t) n.pitch]) + 3.0f, hitWidth, h - 6.0f }, radius);
    }
}

void DrumGrid::paintRowLabels (juce::Graphics& g)
{
    const float h = rowHeight();
    if (rows.empty() || h <= 0.0f)
        return;
    const auto& t = *theme;
    const auto at = now();
    g.setFont (sv::ui::mono (9.5f, false, 0.12f));
    for (size_t r = 0; r < rows.size(); ++r)
    {
        const int note = rows[r];
        const float top = rowTop ((int) r);
        const juce::Rectangle<float> box (6.0f, top + 1.0f, 80.0f, h - 2.0f);
        if (note == pickedNote)
        {
            g.setColour (t.accent.withAlpha ((juce::uint8) 0x47));
            g.fillRoundedRectangle (box, 4.0f);
        }
        if (const auto hit = lastHit.find (note); hit != lastHit.end())
        {
            // The flash fades in a straight line: 110 of its 220 ms after the hit the alpha is
            // 0.275. While it lasts, each paint asks for the next one, and after that the repaints
            // stop by themselves.
            const int elapsed = grid::elapsedMs (hit->second, at);
            if (elapsed >= 0 && elapsed < (int) flashMs)
            {
                g.setColour (t.accent.withAlpha (0.55f * (1.0f - (float) elapsed / (float) flashMs)));
                g.fillRoundedRectangle (box, 4.0f);
                repaint (0, (int) top, 90, (int) std::ceil (h) + 1); // only the label strip, while it fades
            }
        }
        const bool withFx = voicesWithFx.count (note) > 0;
        // Being picked wins over having effects in the text colour; the dot below shows the
        // effects either way.
        g.setColour (note == pickedNote ? juce::Colours::white : withFx ? t.accentLight : t.textDim);
        g.drawText (drums::rowLabel (note), juce::Rectangle<float> ((float) labelLeft, top, (float) (labelRight - labelLeft), h),
                    juce::Justification::centredLeft, true);
        if (withFx)
        {
            g.setColour (t.accentLight);
            g.fillEllipse (2.5f, top + h / 2.0f - 2.0f, 4.0f, 4.0f);
        }
        // Rows under 10 pixels leave the letter out, and a note without a key has none to draw.
        if (const char key = drums::rowKey (note); key != 0 && h >= 10.0f)
        {
            g.setColour (t.textDim.withAlpha ((juce::uint8) 0x8c));
            g.drawText (juce::String::charToString ((juce::juce_wchar) key),
                        juce::Rectangle<float> ((float) keyLeft, top, (float) (keyRight - keyLeft), h), juce::Justification::centredRight,
                        false);
        }
        if (canSwap)
            for (int direction : { -1, 1 })
            {
                // The same box contentMouseDown tests, so the arrow that lights up is the one that
                // takes the press.
                const auto arrow = swapBox ((int) r, direction);
                const bool over = arrow.contains (hover);
                g.setColour (juce::Colours::white.withAlpha (over ? 0.16f : 0.06f));
                g.fillRoundedRectangle (arrow, 4.0f);
                g.setColour (over ? t.text : t.textDim);
                g.drawText (direction < 0 ? "<" : ">", arrow, juce::Justification::centred, false);
            }
    }
}
