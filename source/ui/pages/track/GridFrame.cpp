/*
 * Runs what the drum grid and the note grid share: the toolbar, the song overview, the section
 * strip, the ruler and the loop heard while editing. Edits made here change the notes and end in
 * edited(), which marks them dirty and sends the loop again. View changes end in viewChanged(),
 * which clamps the view and sends the loop only when no bars are picked, because the loop then is
 * the view. mouseDown chooses the drag mode that mouseDrag and mouseUp follow, and paintFrame
 * draws from the same pick, view and notes.
 */
#include "ui/pages/track/GridFrame.h"

#include "ui/pages/common/GridTransport.h"
#include "ui/widgets/Guarded.h"

#include <algorithm>
#include <cmath>

namespace grid = sv::ui::grid;

namespace
{
constexpr double stemRate = 48000.0;       // the song position's samples
constexpr juce::uint32 undoMergeMs = 1500; // Option-wheel steps closer than this share one undo copy
constexpr float velocityStep = 0.05f;

juce::uint32 now()
{
    return juce::Time::getMillisecondCounter();
}
} // namespace

// The copy, every, clear, undo and bigger buttons are added hidden. The edit menu works by
// clicking them, so their onClick handlers serve both ways in.
GridFrame::GridFrame (sv::ui::PageContext& c, const sv::ui::Theme*& t, bool isDrums) : context (c), theme (t), drums (isDrums)
{
    setWantsKeyboardFocus (true);
    playButton.getProperties().set ("primary", true);

    playButton.setTooltip ("loop the bars you picked on the ruler (or the ones you see) with the rest of the song");
    zoomOutButton.setTooltip ("zoom out (or Cmd / Ctrl + scroll, or pinch)");
    zoomInButton.setTooltip ("zoom in");
    wholeButton.setTooltip ("see the whole song");
    gridButton.setTooltip (drums ? "grid: 1/8, 1/16 or 1/32 notes (1/32 for hi-hat rolls)" : "grid: notes snap to 1/4, 1/8, 1/16 or 1/32");
    copyButton.setTooltip ("copy the bars you picked to the rest of their section");
    everyButton.setTooltip ("copy the bars you picked to every section of the same kind (every chorus, every verse...)");
    clearButton.setTooltip (drums ? "erase the hits in the bars you picked (or the ones you see)"
                                  : "erase the notes in the bars you picked (or the ones you see)");
    undoButton.setTooltip (drums ? "undo your last change" : "undo your last change (Cmd + Z)");
    biggerButton.setTooltip (drums ? "make the drum editor bigger" : "make the note editor bigger");
    editButton.setTooltip ("copy the bars you picked, clear them, undo, or make the editor bigger");

    // The buttons neither want nor take the keyboard focus, so a click on the toolbar leaves the
    // keys with the grid.
    const auto act = [] (juce::TextButton& b, std::function<void()> f)
    {
        b.setWantsKeyboardFocus (false);
        b.setMouseClickGrabsKeyboardFocus (false);
        b.onClick = std::move (f);
    };
    act (playButton, [this] { playOrStop(); });
    // A factor above 1 widens the view. 1.6 and 0.625 are reciprocals, so one step out and one
    // step in cancel out unless the view is clamped between them.
    act (zoomOutButton, [this] { zoomAround (1.6, (float) leftColumn() + (float) gridWidth() / 2.0f); });
    act (zoomInButton, [this] { zoomAround (0.625, (float) leftColumn() + (float) gridWidth() / 2.0f); });
    act (wholeButton, [this] { wholeSong(); });
    act (gridButton, [this] { cycleGrid(); });
    act (editButton, [this] { showEditMenu(); });
    act (copyButton, [this] { copyAcross (false); });
    act (everyButton, [this] { copyAcross (true); });
    act (clearButton, [this] { clearBars(); });
    act (undoButton, [this] { undoLast(); });
    act (biggerButton,
         [this]
         {
             if (onBigger)
                 onBigger();
         });

    // Each entry holds a button, the gap before it and its width. resized() lays them out in this
    // order and ignores the first gap.
    tools = {
        { &playButton, 0, 64 }, { &zoomOutButton, 10, 30 }, { &zoomInButton, 4, 30 }, { &wholeButton, 4, 96 }, { &gridButton, 4, 52 }
    };
    for (auto* b : { &playButton, &zoomOutButton, &zoomInButton, &wholeButton, &gridButton, &editButton })
        addAndMakeVisible (*b);
    for (auto* b : { &copyButton, &everyButton, &clearButton, &undoButton, &biggerButton })
        addChildComponent (*b);
}

GridFrame::~GridFrame() = default;

// tools keeps the button's address and each resized() uses it, so the button must outlive the last
// layout. With afterPlay it goes in at index 1, which moves the button that stood there to index
// 2.
void GridFrame::addToolbarButton (juce::TextButton& button, bool afterPlay, int gap, int width)
{
    button.setWantsKeyboardFocus (false);
    button.setMouseClickGrabsKeyboardFocus (false);
    if (afterPlay)
    {
        tools.insert (tools.begin() + 1, { &button, gap, width });
        tools[2].gap = 10; // "-" keeps its gap after the new button
    }
    else
    {
        tools.push_back ({ &button, gap, width });
    }
    addAndMakeVisible (button);
    resized();
}

//==================================================================================================
// The loop.

grid::Range GridFrame::loopRange() const
{
    return grid::loopRange (pickStart, pickEnd, view(), songBeats());
}

std::vector<LiveDrums::Hit> GridFrame::loopHitsFor (grid::Range range) const
{
    return grid::loopHits (notes, range, drums);
}

// Hands the transport the notes of the current loop range. The pattern is at least a quarter of a
// beat long, so an empty range from 8 to 8 still gives a length of 0.25, while the loop range
// itself is passed as it is.
void GridFrame::sendLoop()
{
    const auto range = loopRange();
    auto hits = loopHitsFor (range); // built before the drum player's lock is taken
    auto& transport = context.gridTransport();
    transport.setAuditionPattern (std::move (hits), range.a, std::max (range.b - range.a, 0.25));
    transport.setLoopRange (range.a, range.b - range.a);
}

// A loop counts as playing only while a loop track is set and the play switch is on. stopLoop()
// asks for the track alone, so it also ends a loop whose switch is off.
bool GridFrame::loopPlays() const
{
    auto& transport = context.gridTransport();
    return transport.loopTrack() >= 0 && transport.playSwitch();
}

void GridFrame::playOrStop()
{
    if (loopPlays())
    {
        stopLoop();
        return;
    }
    if (track < 0)
        return; // nothing open: a loop of no track would play the whole song
    // Sent before the start, so the loop opens on the notes as they are now.
    sendLoop();
    const auto range = loopRange();
    auto& transport = context.gridTransport();
    const double bpm = transport.songBpm();
    // Turns beats into samples of the song position: at 120 bpm beat 8 is 8 * 60 / 120 = 4
    // seconds, or 192000 samples. A tempo that is zero, negative or not a number starts from 0
    // instead.
    const double from = bpm > 0.0 && std::isfinite (bpm) ? range.a * 60.0 / bpm * stemRate : 0.0;
    transport.startLoop (track, range.a, range.b - range.a, from);
    playButton.setButtonText ("stop");
}

void GridFrame::stopLoop()
{
    auto& transport = context.gridTransport();
    if (transport.loopTrack() >= 0)
        transport.endLoop();
    playButton.setButtonText ("play");
}

// Takes the button's text from the transport, so it is right even when something other than this
// button started or stopped the loop.
void GridFrame::followLoopState()
{
    const juce::String text = loopPlays() ? "stop" : "play";
    if (playButton.getButtonText() != text)
        playButton.setButtonText (text);
}

// Pages the view along with the rolling song once the playhead has left it. It holds still while
// the loop plays, during a drag and for 1.5 seconds after the last view change, so it does not
// pull the view from under the user. The time passed in must come from the same millisecond
// counter as now(), because it is compared with lastView.
void GridFrame::followPlayhead (juce::uint32 at)
{
    auto& transport = context.gridTransport();
    if (!transport.songRolling())
        return;
    repaint();
    if (loopPlays() || drag != Drag::none || grid::elapsedMs (lastView, at) <= 1500)
        return;
    const double bpm = transport.songBpm();
    const double head = transport.songPosition() / stemRate * bpm / 60.0;
    if (!std::isfinite (head) || (head >= viewStart - 0.01 && head <= viewStart + viewBeats))
        return;
    lastView = at;
    // The playhead lands 5% in from the left edge: with 32 beats in view and the head at 40 the
    // view asked for starts at 38.4, before the clamp.
    const auto v = grid::clampView ({ head - 0.05 * viewBeats, viewBeats }, songBeats());
    viewStart = v.start;
    viewBeats = v.beats;
    // Without a pick the loop follows the view, so a moved view needs a new loop; pickStart is -1
    // when a pick is cleared.
    if (pickStart < 0.0)
        sendLoop();
}

//==================================================================================================
// Edits.

void GridFrame::pushUndo()
{
    grid::pushUndo (undo, notes);
}

// Call this after the notes have changed, because sendLoop() reads them. lastEdit also restarts
// the time in which Option-wheel steps share an undo copy.
void GridFrame::edited()
{
    dirty = true;
    lastEdit = now();
    sendLoop();
    repaint();
}

void GridFrame::clearBars()
{
    // The copy has to be taken before the notes change; taken later, undo would bring back the
    // cleared bars.
    pushUndo();
    grid::clearRange (notes, loopRange());
    notesReplaced();
    edited();
}

// Undoing counts as an edit, so the notes become dirty and the loop is sent again. No copy of the
// undone state is pushed here, and an empty undo list changes nothing.
void GridFrame::undoLast()
{
    if (!grid::popUndo (undo, notes))
        return;
    notesReplaced();
    edited();
}

void GridFrame::copyAcross (bool everyKind)
{
    // The rule changes the notes in place and only its answer tells whether anything was copied,
    // so the old notes are kept aside and pushed afterwards. A copy that does nothing then leaves
    // no undo step behind.
    auto before = notes;
    if (!grid::copyAcross (notes, sections, loopRange(), everyKind, !drums))
        return;
    grid::pushUndo (undo, before);
    notesReplaced();
    edited();
}

//==================================================================================================
// The view.

void GridFrame::viewChanged()
{
    // Callers may set any start and length beforehand, even one before the song; this clamp is
    // what brings the view back in range.
    const auto v = grid::clampView (view(), songBeats());
    viewStart = v.start;
    viewBeats = v.beats;
    // Holds followPlayhead() off for the next 1.5 seconds.
    lastView = now();
    if (!picked())
        sendLoop();
    repaint();
}

// The zoom is about the beat under x: the toolbar passes the middle of the grid, the wheel and the
// pinch pass the mouse.
void GridFrame::zoomAround (double factor, float x)
{
    const auto v = grid::zoomAbout (view(), factor, grid::beatAt (x, leftColumn(), gridWidth(), view()), songBeats());
    viewStart = v.start;
    viewBeats = v.beats;
    viewChanged();
}

void GridFrame::wholeSong()
{
    // Asks for at least minViewBeats, even when the song is shorter than that.
    viewBeats = std::max (grid::minViewBeats, songBeats());
    viewStart = 0.0;
    viewChanged();
}

// The loop is not sent again, because a new step size leaves the notes themselves alone.
void GridFrame::cycleGrid()
{
    stepsPerBeat = grid::nextStepsPerBeat (stepsPerBeat, drums);
    gridButton.setButtonText (grid::gridText (stepsPerBeat));
    repaint();
}

// Holds x between the left column's edge and 12 pixels short of the right side. The inner max
// keeps the upper limit from dropping below the lower one in a narrow window, which std::clamp
// does not allow.
float GridFrame::clampedX (float x) const
{
    return std::clamp (x, (float) leftColumn(), (float) std::max (leftColumn(), getWidth() - 12));
}

//==================================================================================================
// The edit menu.

juce::PopupMenu GridFrame::editMenu() const
{
    // An item's number is its button's place in menuPicked()'s list plus one, so the two must
    // change together.
    juce::PopupMenu menu;
    menu.addItem (1, "Copy to the rest of the section");
    // paintFrame() keeps this button's text up to date, so the item can read "Copy to every
    // chorus".
    menu.addItem (2, "Copy to " + everyButton.getButtonText());
    menu.addItem (3, "Clear these bars");
    menu.addSeparator();
    menu.addItem (4, "Undo (Cmd + Z)");
    const bool big = biggerButton.getToggleState() || biggerButton.getButtonText() == "smaller";
    menu.addItem (5, big ? "Smaller editor" : "Bigger editor");
    return menu;
}

void GridFrame::menuPicked (int item)
{
    juce::TextButton* const targets[] = { &copyButton, &everyButton, &clearButton, &undoButton, &biggerButton };
    // A menu closed without a choice answers 0, which falls outside the range and does nothing.
    if (item >= 1 && item <= 5)
        targets[item - 1]->triggerClick(); // clicked later, as a click would be
}

std::function<void (int)> GridFrame::editMenuAnswer()
{
    return [self = juce::Component::SafePointer<GridFrame> (this)] (int item)
    {
        sv::ui::guarded ("the grid's edit menu",
                         [&]
                         {
                             if (self != nullptr) // the grid may have gone while the menu was open
                                 self->menuPicked (item);
                         });
    };
}

void GridFrame::showEditMenu()
{
    editMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&editButton), editMenuAnswer());
}

//==================================================================================================
// The mouse.

void GridFrame::moveOverview (float x)
{
    const int width = gridWidth();
    if (width <= 0)
        return;
    // Reads x on the scale of the whole song: with 200 beats across 800 pixels, 400 pixels in is
    // beat 100. Taking overviewGrab off keeps the grabbed point of the view box under the mouse.
    const double c = songBeats() * (x - (float) leftColumn()) / width;
    viewStart = c - overviewGrab;
    viewChanged();
}

// Picks whole bars of four beats. The press picks one bar and sets the anchor; the drag then spans
// from the anchor to the bar under the mouse, in either direction: anchor 8 and a mouse on the bar
// at 0 give 0 to 12.
void GridFrame::pickRuler (float x, bool start, int clicks)
{
    const double bar = grid::barStartAt (grid::beatAt (x, leftColumn(), gridWidth(), view()), songBeats());
    if (start)
    {
        // The first press of a double click has already picked this bar, so the second one clears
        // the pick. drag is left at none here, so moving before the release does not start a new
        // pick.
        if (clicks >= 2 && picked() && bar >= pickStart && bar < pickEnd)
        {
            pickStart = pickEnd = -1.0;
        }
        else
        {
            rulerAnchor = bar;
            pickStart = bar;
            pickEnd = bar + 4.0;
            drag = Drag::ruler;
        }
    }
    else
    {
        pickStart = std::min (bar, rulerAnchor);
        pickEnd = std::max (bar, rulerAnchor) + 4.0;
    }
    sendLoop();
    repaint();
}

// Tries the overview, the section strip and the ruler in turn. Whatever is left goes to
// contentMouseDown(), including presses in the left column, so the content handler must expect
// positions outside the grid.
void GridFrame::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const bool inColumns = p.x >= (float) leftColumn() && p.x < (float) (leftColumn() + gridWidth());
    if (inColumns && p.y >= overviewTop && p.y < overviewBottom)
    {
        const int width = gridWidth();
        const double c = songBeats() * (p.x - (float) leftColumn()) / width;
        // A press inside the view box remembers how far in it was, so the box does not jump; a
        // press outside uses half the view, which centres the box there. With beats 16 to 48 in
        // view, a press at 20 stores 4, and one at 100 stores 16 and asks for a start of 84.
        overviewGrab = c >= viewStart && c <= viewStart + viewBeats ? c - viewStart : viewBeats / 2.0;
        drag = Drag::overview;
        moveOverview (p.x);
        return;
    }
    if (inColumns && p.y >= sectionsTop && p.y < rulerTop)
    {
        const int i = grid::sectionAtBeat (sections, grid::beatAt (p.x, leftColumn(), gridWidth(), view()));
        if (i < 0)
            return;
        const auto pick = grid::pickSection ({ pickStart, pickEnd }, sections[(size_t) i]);
        pickStart = pick.a;
        pickEnd = pick.b;
        sendLoop();
        repaint();
        return;
    }
    if (inColumns && p.y >= rulerTop && p.y < notesTop)
    {
        pickRuler (p.x, true, e.getNumberOfClicks());
        return;
    }
    drag = Drag::content;
    contentMouseDown (e);
}

void GridFrame::mouseDrag (const juce::MouseEvent& e)
{
    if (drag == Drag::overview)
        moveOverview (e.position.x);
    else if (drag == Drag::ruler)
        pickRuler (e.position.x, false, 1);
    else if (drag == Drag::content)
        contentMouseDrag (e);
}

void GridFrame::mouseUp (const juce::MouseEvent& e)
{
    if (drag == Drag::content)
        contentMouseUp (e);
    // Reset only after contentMouseUp(), which still sees the content mode. followPlayhead() waits
    // for none before it moves the view again.
    drag = Drag::none;
}

void GridFrame::mouseMove (const juce::MouseEvent& e)
{
    const bool overSections = e.position.y >= sectionsTop && e.position.y < rulerTop;
    // Read before mouseAt is overwritten. The move that leaves the strip must repaint it too, or
    // the hover shade would stay behind.
    const bool wasOver = mouseInside && mouseAt.y >= sectionsTop && mouseAt.y < rulerTop;
    mouseAt = e.position;
    mouseInside = true;
    if (overSections || wasOver)
        repaint (leftColumn(), sectionsTop, std::max (0, gridWidth()), rulerTop - sectionsTop);
}

void GridFrame::mouseExit (const juce::MouseEvent&)
{
    mouseInside = false;
    repaint (leftColumn(), sectionsTop, std::max (0, gridWidth()), rulerTop - sectionsTop);
}

// The modifiers are tried in order: Option changes velocities, Cmd or Ctrl zooms, then
// wheelForRows() may take the event, and what remains scrolls through time.
void GridFrame::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float dx = wheel.deltaX, dy = wheel.deltaY;
    if (!std::isfinite (dx) || !std::isfinite (dy))
        return;
    if (e.mods.isAltDown())
    {
        const auto under = notesUnder (e.position);
        if (under.empty())
            return;
        // Sideways movement stands in when there is none up or down. Only the sign is used, so
        // each event asks for one step of 0.05 however far the wheel turned.
        const float d = dy != 0.0f ? dy : dx;
        // One turn of the wheel sends many events; those within 1.5 seconds of the last edit add
        // no copy, so a single undo takes them back together. Since lastEdit is set by edited(), a
        // step soon after another kind of edit adds no copy either.
        if (undo.empty() || grid::elapsedMs (lastEdit, now()) > (int) undoMergeMs)
            pushUndo();
        for (auto i : under)
            if (i < notes.size())
                notes[i].velocity = grid::stepVelocity (notes[i].velocity, d > 0.0f ? velocityStep : -velocityStep);
        edited();
        return;
    }
    if (e.mods.isCommandDown() || e.mods.isCtrlDown())
    {
        // The exponential makes equal turns scale by equal ratios, and a turn back cancels a turn
        // forth: a dy of 0.2 gives about 0.74 and -0.2 about 1.35. The factor also stays above
        // zero for ordinary wheel movement.
        zoomAround (std::exp (-1.5 * dy), clampedX (e.position.x));
        return;
    }
    if (wheelForRows (e, wheel))
        return;
    // The stronger axis scrolls, by a quarter of the view per unit, so a turn covers the same
    // share of the screen at every zoom. With 32 beats in view, 0.5 moves the start back 4 beats.
    const float d = std::abs (dx) > std::abs (dy) ? dx : dy;
    viewStart -= d * viewBeats * 0.25;
    viewChanged();
}

void GridFrame::mouseMagnify (const juce::MouseEvent& e, float scale)
{
    if (!std::isfinite (scale) || scale <= 0.0f)
        return;
    // Spreading the fingers gives a scale above 1 and should zoom in, while a factor above 1 zooms
    // out, hence the reciprocal: 1.25 becomes 0.8.
    zoomAround (1.0 / scale, clampedX (e.position.x));
}

//==================================================================================================
// The toolbar and the painting.

void GridFrame::resized()
{
    const int w = getWidth();
    // Buttons are at most 26 pixels high, which leaves 4 above and below in a 34 pixel bar; a
    // frame under 8 pixels gives 0 rather than a negative height.
    const int h = std::max (0, std::min (getHeight(), 34) - 8);
    const int right = w - 10;
    int x = 10;
    for (size_t i = 0; i < tools.size(); ++i)
    {
        if (i > 0)
            x += tools[i].gap;
        // A button that meets the right margin is cut short, and those after it shrink to nothing.
        // In a frame 300 wide without added buttons, the grid button starts at 252 and gets 38 of
        // its 52 pixels.
        const int width = std::max (0, std::min (tools[i].width, right - x));
        tools[i].button->setBounds (x, 4, width, h);
        x += width;
    }
    const int editWidth = std::max (0, std::min (64, right - 10));
    editButton.setBounds (right - editWidth, 4, editWidth, h);
}

juce::String GridFrame::hintText() const
{
    return dirty || committing ? "RECORDING YOUR CHANGES..." : juce::String();
}

juce::Colour GridFrame::hintColour() const
{
    return theme->textDim;
}

void GridFrame::paintSectionStarts (juce::Graphics& g)
{
    const float noteHeight = (float) std::max (0, noteAreaBottom() - notesTop);
    // The cast selects withAlpha's 0 to 255 form, where a float would be read as 0 to 1; 0x59 is
    // about 35%.
    g.setColour (theme->accentLight.withAlpha ((juce::uint8) 0x59));
    for (const auto& s : sections)
        g.fillRect (juce::Rectangle<float> (grid::xOf (s.startBar * 4.0, leftColumn(), gridWidth(), view()) - 1.0f, (float) notesTop, 2.0f,
                                            noteHeight));
}

void GridFrame::paintGridLines (juce::Graphics& g, double minGap)
{
    const int left = leftColumn(), width = gridWidth();
    const auto v = view();
    if (width <= 0 || v.beats <= 0.0)
        return;
    const int noteHeight = std::max (0, noteAreaBottom() - notesTop);
    const double pixelsPerBeat = (double) width / v.beats;
    double spacing = 1.0 / std::max (1, stepsPerBeat);
    // Steps closer than minGap pixels give way to beats, and beats that close give way to bars.
    // With four steps a beat, 800 pixels and a minGap of 8, a view of 32 beats has 6.25 pixels a
    // step and 25 a beat, so beats are drawn; at 128 beats a beat is 6.25 pixels and only bars are
    // left.
    if (spacing * pixelsPerBeat < minGap)
        spacing = pixelsPerBeat < minGap ? 4.0 : 1.0;
    const double end = std::min (v.start + v.beats, songBeats());
    // Measures the distance to the nearest multiple with a little slack, so a beat that is off by
    // rounding still gets its bar or beat shade.
    const auto on = [] (double beat, double every) { return std::abs (beat / every - std::round (beat / every)) * every < 0.000001; };
    // Starts on the grid line at or before the left edge, so the lines stay fixed to the song
    // while the view scrolls.
    for (double beat = std::floor (v.start / spacing) * spacing; beat <= end + 0.000001; beat += spacing)
    {
        if (beat < -0.000001)
            continue;
        const float alpha = on (beat, 4.0) ? 0.26f : on (beat, 1.0) ? 0.11f : 0.045f;
        g.setColour (juce::Colours::white.withAlpha (alpha));
        g.fillRect ((int) std::floor (grid::xOf (beat, left, width, v)), notesTop, 1, noteHeight);
    }
}

void GridFrame::paint (juce::Graphics& g)
{
    paintFrame (g);
}

void GridFrame::paintFrame (juce::Graphics& g)
{
    const auto& t = *theme;
    const int w = getWidth(), h = getHeight();
    const int left = leftColumn(), width = gridWidth();
    const double song = songBeats();
    const auto v = view();
    const auto bounds = getLocalBounds().toFloat();

    // 1. Background.
    g.setColour (background);
    g.fillRoundedRectangle (bounds, 14.0f);
    g.setColour (t.line);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 14.0f, 1.0f);

    // 2. The every button follows the kind of the section under the loop's first bar.
    const auto range = loopRange();
    // Without a pick, loopRange() falls back on the view, so the button's text changes with
    // scrolling too.
    const int under = grid::sectionAtBar (sections, (int) std::floor (range.a / 4.0));
    const juce::String every = under >= 0 ? "every " + grid::sectionKind (juce::String (sections[(size_t) under].name)) : "every section";
    if (everyButton.getButtonText() != every)
        everyButton.setButtonText (every);

    // Places a beat on the overview, where the width stands for the whole song; viewX further down
    // places it in the part in view.
    const auto songX = [&] (double beat) { return (float) left + (float) (beat / song) * (float) std::max (0, width); };
    const float visibleLeft = (float) left, visibleRight = (float) (left + std::max (0, width));

    // 3. The overview's sections.
    g.setFont (sv::ui::mono (8.5f, false, 0.1f));
    for (const auto& s : sections)
    {
        const float x0 = songX (s.startBar * 4.0), x1 = songX ((s.startBar + s.bars) * 4.0);
        const float bw = std::max (0.0f, x1 - x0 - 1.0f);
        g.setColour (t.accent.withAlpha (0.08f + 0.22f * s.energy));
        g.fillRoundedRectangle ({ x0 + 0.5f, (float) overviewTop, bw, 22.0f }, 3.0f);
        if (x1 - x0 > 34.0f)
        {
            g.setColour (t.textDim);
            g.drawText (juce::String (s.name).toUpperCase(), juce::Rectangle<float> (x0 + 4.0f, (float) overviewTop, x1 - x0 - 8.0f, 22.0f),
                        juce::Justification::centredLeft, true);
        }
    }

    // 4. A mark on every bar where a note starts.
    barHasNote.assign ((size_t) std::max (1, bars), 0);
    // Notes that start outside the song are left out. A start at beat 9.5 marks index 2, and the
    // min keeps the index inside the list should the song's beats reach past the bar count.
    for (const auto& n : notes)
        if (n.start >= 0.0 && n.start < song)
            barHasNote[std::min (barHasNote.size() - 1, (size_t) (n.start / 4.0))] = 1;
    g.setColour (t.accentLight.withAlpha ((juce::uint8) 0x8c));
    const float barWidthSong = (float) (4.0 / song) * (float) std::max (0, width);
    for (size_t b = 0; b < barHasNote.size(); ++b)
        if (barHasNote[b] != 0)
            g.fillRect (juce::Rectangle<float> (songX (b * 4.0) + 0.5f, 59.0f, std::max (1.0f, barWidthSong - 1.0f), 2.0f));

    auto& transport = context.gridTransport();
    const bool rolling = transport.songRolling();
    const double bpm = transport.songBpm();
    // The reverse of the sum in playOrStop(): 192000 samples at 120 bpm are beat 8. Both playheads
    // are drawn only when this is finite.
    const double head = transport.songPosition() / stemRate * bpm / 60.0;

    // 5. The drum grid's playhead on the overview.
    if (drums && rolling && std::isfinite (head))
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
        g.fillRect (juce::Rectangle<float> (songX (head) - 0.75f, 39.0f, 1.5f, 24.0f));
    }

    // 6. The view box.
    {
        const float x0 = songX (v.start), x1 = songX (v.start + v.beats);
        const juce::Rectangle<float> box (x0, 39.0f, std::max (0.0f, x1 - x0), 24.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
        g.fillRoundedRectangle (box, 3.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
        g.drawRoundedRectangle (box, 3.0f, 1.2f);
    }

    const auto viewX = [&] (double beat) { return grid::xOf (beat, left, width, v); };

    // 7. The section strip in view.
    {
        // The clip ends with this block, so names and blocks cannot spill over the left column
        // while later steps draw unclipped.
        juce::Graphics::ScopedSaveState keep (g);
        g.reduceClipRegion (left, sectionsTop, std::max (0, width), 18);
        g.setFont (sv::ui::mono (8.5f, true, 0.1f));
        for (const auto& s : sections)
        {
            const auto r = grid::sectionRange (s);
            const float x0 = viewX (r.a), x1 = viewX (r.b);
            if (x1 < visibleLeft || x0 > visibleRight)
                continue;
            // Lit only when the pick is exactly this section; one that covers part of it or
            // reaches beyond does not count.
            const bool isPicked = pickStart == r.a && pickEnd == r.b;
            const bool hover = mouseInside && mouseAt.y >= 67.0f && mouseAt.y < 83.0f && mouseAt.x >= x0 + 1.0f && mouseAt.x < x1 - 1.0f;
            g.setColour (t.accent.withAlpha ((juce::uint8) (isPicked ? 0xbf : hover ? 0x52 : 0x29)));
            g.fillRoundedRectangle ({ x0 + 1.0f, 67.0f, std::max (0.0f, x1 - x0 - 2.0f), 16.0f }, 3.0f);
            // The name starts at the visible part's left edge, so a section that began off screen
            // still shows what it is.
            const float textLeft = std::max (visibleLeft, x0), seen = std::min (visibleRight, x1) - textLeft;
            g.setColour (isPicked ? juce::Colours::white : t.text.withAlpha ((juce::uint8) 0xcc));
            g.drawText (juce::String (s.name).toUpperCase(), juce::Rectangle<float> (textLeft + 5.0f, 67.0f, seen - 10.0f, 16.0f),
                        juce::Justification::centredLeft, true);
        }
    }

    const int noteHeight = std::max (0, noteAreaBottom() - notesTop);
    {
        // 8. The ruler and the note area.
        juce::Graphics::ScopedSaveState keep (g);
        // The clip covers the ruler's 18 pixels and the note area together. Inside it the backdrop
        // lies under the pick's tint, and the grid's content goes over both so that the tint does
        // not dull it.
        g.reduceClipRegion (left, rulerTop, std::max (0, width), noteHeight + 18);
        paintBackdrop (g);
        if (picked())
        {
            const float x0 = viewX (pickStart), x1 = viewX (pickEnd);
            g.setColour (t.accent.withAlpha ((juce::uint8) 0x8c));
            g.fillRoundedRectangle ({ x0, 86.0f, std::max (0.0f, x1 - x0), 14.0f }, 3.0f);
            g.setColour (t.accent.withAlpha ((juce::uint8) 0x12));
            g.fillRect (juce::Rectangle<float> (x0, (float) notesTop, std::max (0.0f, x1 - x0), (float) noteHeight));
        }

        // 9. Bar numbers.
        if (width > 0 && v.beats > 0.0)
        {
            const double barWidth = 4.0 / v.beats * width;
            const int every = grid::barNumberEvery (barWidth);
            g.setFont (sv::ui::mono (9.0f, false, 0.08f));
            const int first = std::max (0, (int) std::floor (v.start / 4.0));
            // The count may reach bars itself, so the song's end can get a line; the test below
            // keeps it from getting a number.
            const int last = std::min (bars, (int) std::ceil ((v.start + v.beats) / 4.0));
            for (int j = first; j <= last; ++j)
            {
                // Skips numbers that would crowd each other; the bars kept are multiples counted
                // from 0, so an interval of 4 labels 1, 5, 9.
                if (j % every != 0)
                    continue;
                const float x = std::floor (viewX (j * 4.0));
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
                g.fillRect (juce::Rectangle<float> (x, 87.0f, 1.0f, 15.0f));
                if (j < bars)
                {
                    g.setColour (t.textDim);
                    g.drawText (juce::String (j + 1), juce::Rectangle<float> (x + 3.0f, (float) rulerTop, 40.0f, 18.0f),
                                juce::Justification::centredLeft, false);
                }
            }
        }

        // 10. The grid's own content.
        paintContent (g);

        // 11. The playhead.
        if (rolling && std::isfinite (head))
        {
            // The head is not checked against the view: when it lies outside, the clip hides it.
            const float x = viewX (head);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
            g.fillRect (juce::Rectangle<float> (x - 1.0f, (float) rulerTop, 2.0f, (float) noteHeight + 18.0f));
            juce::Path tip;
            tip.addTriangle (x - 5.0f, (float) rulerTop, x + 5.0f, (float) rulerTop, x, 91.0f);
            g.fillPath (tip);
        }
    }

    // 12. The left column's labels.
    const int labelWidth = drums ? 116 : 50;
    g.setFont (sv::ui::mono (9.0f, true, 0.1f));
    g.setColour (picked() ? t.accentLight : t.textDim);
    g.drawText (grid::pickLabel (pickStart, pickEnd), 12, rulerTop, labelWidth, 18, juce::Justification::centredLeft, true);
    g.setColour (t.textDim);
    g.drawText (drums ? "OVERVIEW" : "NOTES", 12, overviewTop, labelWidth, 22, juce::Justification::centredLeft, true);

    // 13. The hint line.
    g.setFont (sv::ui::mono (9.0f, false, 0.1f));
    g.setColour (hintColour());
    g.drawText (hintText(), 12, h - 18, w - 24, 16, juce::Justification::centredLeft, true);
}
