// The studio's hover, presses, drags and releases. Every handler rebuilds the rows once
// from the poll's status copy and works from that; the song changes only through the context.

#include "ui/pages/studio/StudioView.h"

#include "ui/widgets/Guarded.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace rules = sv::ui::studio;

namespace
{
// A press exactly 6 px in from a side already counts as the body, since edgeOf compares with less
// than.
constexpr float edgeGrip = 6.0f; // px of a clip's edge that resize it
// Clips this wide or narrower have no grips, so they can still be grabbed and moved: at 18 px two
// grips would leave just 6 px of body.
constexpr float edgeClipWidth = 18.0f;
// Both limits hold only until the drag has begun; after that its flag keeps it going, even when
// the mouse comes back near the press.
constexpr int clipDragStart = 4; // px before a pressed clip moves
constexpr int otherDragStart = 6;
const juce::String drawnPrefix = "vocal (drawn, ";

/** Shift or cmd (ctrl off macOS): the press adds to the picks or takes away. */
bool toggles (const juce::ModifierKeys& mods)
{
    return mods.isShiftDown() || mods.isCommandDown();
}

/** With toggle the item goes in or out of the picks; without, it is the only pick. */
template <typename T> void pickOrToggle (std::set<T>& picks, const T& item, bool toggle)
{
    // A plain press on one of several picked items drops the others at once. With toggle, erase
    // both tests and removes: it returns 0 only when the item was not there, and then the item
    // goes in.
    if (!toggle)
        picks = { item };
    else if (picks.erase (item) == 0)
        picks.insert (item);
}

// Gives 0 for the body, 1 for the left edge and 2 for the right. dragClip and releaseClip cast the
// number to rules::ClipEdge, so it must keep in step with that enum's values.
int edgeOf (const StudioView::ClipHit& hit, float x)
{
    if (hit.bounds.getWidth() <= edgeClipWidth)
        return 0;
    if (x - hit.bounds.getX() < edgeGrip)
        return 1;
    if (hit.bounds.getRight() - x < edgeGrip)
        return 2;
    return 0;
}
} // namespace

// The boxes are worked out anew from the current size and lane height on each call, so a press is
// tested against the layout as it stands now.
rules::Controls StudioView::controls() const
{
    return rules::controlsFor (getWidth(), getHeight(), laneHeight, bars != nullptr);
}

//==================================================================================================
// Hover.

void StudioView::mouseMove (const juce::MouseEvent& e)
{
    sv::ui::guarded ("the studio's mouse move", [&] { hover (e); });
}

// Finds the track, button or clip edge under the mouse. Moves arrive far more often than the
// answer changes, so it repaints only when the hovered track or button differs from the last one.
void StudioView::hover (const juce::MouseEvent& e)
{
    buildRows();
    mouse = e.position;
    bool onEdge = false;
    for (const auto& hit : clipHits)
        if (hit.bounds.contains (mouse) && edgeOf (hit, mouse.x) != 0)
            onEdge = true;
    setMouseCursor (onEdge ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);

    const int count = (int) context.status().trackInfos.size();
    int hovered = -1;
    for (int t = 0; t < std::min (count, maxTracks) && hovered < 0; ++t)
        if (rowShown (t) && rules::rowBox (rowIndexOf (t), firstRow, laneHeight, getWidth()).contains (mouse))
            hovered = t;
    // The row with the add and rewrite buttons goes by the index count, one past the last track's.
    // Without tracks neither button lights up.
    const bool addRowShown = count > 0 && rowShown (count);
    const bool add = addRowShown && count < maxTracks && addBounds (count).contains (mouse);
    const bool rewrite = addRowShown && rewriteBounds (count).contains (mouse);
    if (hovered != hoverTrack || add != hoverAdd || rewrite != hoverRewrite)
    {
        hoverTrack = hovered;
        hoverAdd = add;
        hoverRewrite = rewrite;
        repaint();
    }
}

void StudioView::mouseExit (const juce::MouseEvent&)
{
    hoverTrack = -1;
    hoverAdd = false;
    repaint();
}

//==================================================================================================
// Presses.

void StudioView::mouseDown (const juce::MouseEvent& e)
{
    sv::ui::guarded ("the studio's mouse press", [&] { press (e); });
}

// Tests its targets in a fixed order, and the first that takes the press ends it: controls, ruler,
// scroll bar and FEEL sliders come before the rows. A press that can become a drag only leaves its
// mark (loopDrag, feelDrag, colDragTrack, groupDrag, dragTrack or trackDrag), which dragTo reads.
void StudioView::press (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const auto c = controls();
    const auto& status = context.status();
    if (status.songOpen && c.master.contains (p))
    {
        openMaster();
        repaint();
        return;
    }
    buildRows();
    // Cleared here because release leaves it set; dragTo looks at it before clips, sliders and
    // columns, so an old group would take their drags.
    groupDrag = {};
    // JUCE expects a component to be on screen when it asks for the focus.
    if (isShowing())
        grabKeyboardFocus();

    if (c.snap.contains (p))
    {
        context.setSetting ("snapGrid", !snapOn());
        repaint();
        return;
    }
    if (bars != nullptr)
    {
        if (c.zoomOut.contains (p) || c.zoomIn.contains (p))
        {
            // The factors are each other's inverse (1.6 * 0.625 = 1), so one press out and one in
            // give the same number of bars again, unless a limit cut one of them short.
            zoomBy (c.zoomOut.contains (p) ? 1.6 : 0.625);
            return;
        }
        if (c.fit.contains (p))
        {
            // Zero visible bars stands for the whole song, as in the windows the zoom rules
            // return.
            setWindow (0.0, 0.0);
            return;
        }
    }
    static constexpr int heights[] = { 24, 42, 64 };
    for (int i = 0; i < 3; ++i)
        if (c.laneHeights[i].contains (p))
        {
            laneHeight = heights[i];
            saveLaneHeight (laneHeight);
            repaint();
            return;
        }
    // The ruler also takes presses that change nothing, such as one without a tempo, so they don't
    // go on to the rows below.
    if (pressRuler (e))
        return;
    if (c.scrollBar.contains (p))
    {
        firstRow = rules::scrollBarRow (p.y, (int) rows.size(), shownRowCount(), laneHeight);
        repaint();
        return;
    }
    // Ends any old slider or column drag before pressFeel or pressHead can start a new one.
    colDragTrack = -1;
    feelDrag = -1;
    if (pressFeel (e, c))
        return;
    if (c.autoMix.contains (p))
    {
        context.setAutoMix (!context.feel().autoMix);
        repaint();
        return;
    }
    const int count = (int) status.trackInfos.size();
    if (count < maxTracks && rowShown (count) && addBounds (count).contains (p))
    {
        showAddMenu();
        return;
    }
    if (rowShown (count) && rewriteBounds (count).contains (p))
    {
        // The edit is about no single track, hence -1.
        context.queueTrackEdit (-1, sv::song::EditOp::writeRestAgain);
        return;
    }
    if (pressGroupHeader (e))
        return;
    for (int t = 0; t < std::min (count, maxTracks); ++t)
    {
        // Tracks scrolled out of view or otherwise not shown have no box to hit.
        if (!rowShown (t))
            continue;
        const auto box = rules::rowBox (rowIndexOf (t), firstRow, laneHeight, getWidth());
        const juce::Rectangle<float> hitBox (10.0f, box.getY() - 1.0f, (float) getWidth() - 20.0f, (float) laneHeight);
        if (!hitBox.contains (p))
            continue;
        if (p.x >= rules::laneLeft)
            pressLane (e, t);
        else
            pressHead (e, t);
        return;
    }
    // A press that hit nothing leaves the picks as they are.
    repaint();
}

// Takes presses in the top 28 px above the lanes. The upper 9 px are the loop strip; below it a
// single press moves the playhead and may grow into a loop drag, and a double press zooms to the
// section under the mouse.
bool StudioView::pressRuler (const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (!(p.y < 28.0f && p.x >= rules::laneLeft && p.x <= (float) getWidth() - rules::laneRightMargin))
        return false;
    const auto& status = context.status();
    const double bpm = status.songOpen ? status.song.bpm : 0.0;
    const int n = songBars();
    const double b = barAtX (p.x);
    loopDragged = false;
    // Kept for release, where a strip press that never became a drag switches the loop.
    loopStrip = p.y < 9.0f;
    // The whole bar under the press, held within the song; a press at bar 5.7 gives 5. It is the
    // fixed end of a loop drag.
    const double k = std::clamp (std::floor (b), 0.0, (double) n);
    if (loopStrip)
    {
        // Without a tempo a bar has no length in samples, so no loop can be drawn.
        if (bpm > 0.0)
        {
            loopDrag = true;
            loopAnchor = k;
        }
        return true;
    }
    // The first press of the pair has already moved the playhead; the second only changes the
    // window.
    if (e.getNumberOfClicks() >= 2)
    {
        const int s = sectionAt (p.x);
        if (bars != nullptr && s >= 0)
        {
            const auto window = rules::sectionWindow (status.song.sections[(size_t) s]);
            setWindow (window.firstBar, window.visibleBars);
        }
        return true;
    }
    if (bpm > 0.0)
    {
        context.seekSong (k * rules::samplesPerBar (bpm));
        playBar = std::floor (b);
        loopDrag = true;
        loopAnchor = k;
        repaint();
    }
    return true;
}

// A single press sets the slider at once and marks it, so dragTo keeps setting it. Because of
// that, the first press of a double press moves the slider before the second puts it back to 0.
bool StudioView::pressFeel (const juce::MouseEvent& e, const rules::Controls& c)
{
    for (int k = 0; k < 4; ++k)
    {
        if (!c.feel[k].contains (e.position))
            continue;
        if (e.getNumberOfClicks() >= 2)
        {
            // Bright's middle and the others' left end are all the value 0.
            if (rules::feelAtX (k, e.position.x, getWidth()))
            {
                context.setFeel (k, 0.0f);
                repaint();
            }
        }
        else
        {
            feelDrag = k;
            setFeel (k, e.position.x);
        }
        return true;
    }
    return false;
}

// Splits a header by x, counted from 10 px in: below 24 folds, 24 to 45 mutes, 45 to 66 solos, and
// from 236 on starts a volume drag. The menu press is tested first, then the double press, which
// folds wherever on the header it lands.
bool StudioView::pressGroupHeader (const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (p.x >= rules::laneLeft)
        return false;
    const int shown = shownRowCount();
    for (int k = firstRow; k < firstRow + shown && k < (int) rows.size(); ++k)
    {
        const auto& row = rows[(size_t) k];
        // A row whose track is -1 is a group's header; the others belong to pressHead and
        // pressLane.
        if (row.track != -1 || !rules::rowBox (k, firstRow, laneHeight, getWidth()).contains (p))
            continue;
        const auto group = row.group;
        const auto members = membersOf (group);
        const float x = p.x - 10.0f;
        if (e.mods.isPopupMenu())
        {
            showMenu (groupMenu (group),
                      [safe = juce::Component::SafePointer<StudioView> (this), group, members] (int id)
                      {
                          if (auto* view = safe.getComponent())
                              view->groupMenuChosen (id, group, members);
                      });
        }
        else if (x < 24.0f || e.getNumberOfClicks() >= 2)
        {
            if (!folded.erase (group))
                folded.insert (group);
        }
        else if (x < 66.0f)
        {
            const bool solo = x >= 45.0f;
            // The members switch together: if all are on they all go off, otherwise all go on.
            // With two of three muted, the first press mutes the third as well and the next
            // unmutes all three.
            bool all = !members.empty();
            for (const int m : members)
            {
                const auto mix = context.trackMix (m);
                all = all && (solo ? mix.solo : mix.mute);
            }
            for (const int m : members)
                solo ? context.setTrackSolo (m, !all) : context.setTrackMute (m, !all);
        }
        else if (x >= 236.0f)
        {
            groupDrag = group;
            // The gains at the press, in the members' order. dragTo adds the same change to each,
            // so the balance within the group holds until a gain meets its limit.
            groupGains.clear();
            for (const int m : members)
                groupGains.push_back (context.trackMix (m).gain);
        }
        repaint();
        return true;
    }
    return false;
}

// A double press opens a MIDI track in the dock or a drawn vocal by the name inside its title; on
// other tracks it goes on as a normal press. After that a press either takes hold of a clip or
// lands on empty lane.
void StudioView::pressLane (const juce::MouseEvent& e, int t)
{
    const auto p = e.position;
    const auto& info = context.status().trackInfos[(size_t) t];
    const bool popup = e.mods.isPopupMenu();
    if (e.getNumberOfClicks() >= 2 && !popup)
    {
        if (info.midi)
        {
            openInDock (t);
            return;
        }
        if (info.name.startsWith (drawnPrefix))
        {
            // Cuts at the last bracket, so the name may hold brackets itself: "vocal (drawn, a
            // (b))" gives "a (b)".
            openDrawn (info.name.substring (drawnPrefix.length()).upToLastOccurrenceOf (")", false, false));
            return;
        }
    }
    // pressHead sets this; a press in the lane takes it back, so a track chosen by its head no
    // longer counts as picked.
    tracksPicked = false;
    if (const auto* hit = clipAt (t, p))
    {
        const std::tuple<int, int, int> clip{ t, hit->firstTick, hit->endTick };
        if (popup)
        {
            // A menu press on a picked clip keeps all the picks; on another clip it makes that one
            // the only pick.
            if (pickedClips.count (clip) == 0)
                pickedClips = { clip };
            showClipMenu (t, hit, p);
            return;
        }
        dragTrack = t;
        // The clip's ticks at the press stay here unchanged, so every drag step is worked out from
        // the original place, not from the step before.
        dragStart = hit->firstTick;
        dragEnd = hit->endTick;
        clipDragging = false;
        // No landing yet; rules::releaseClip gives no calls for a negative start.
        newStart = newEnd = -1;
        dragEdge = edgeOf (*hit, p.x);
        // How far into the clip it was grabbed, so it keeps its place under the mouse. With 1024
        // ticks a bar, a clip starting at tick 2048 pressed at bar 2.5 (tick 2560) gives 512. The
        // clamp keeps it within the clip's length.
        grabTicks = std::clamp ((int) std::max (0.0, std::round (barAtX (p.x) * rules::ticksPerBar)) - dragStart, 0, dragEnd - dragStart);
        pickOrToggle (pickedClips, clip, toggles (e.mods));
        pick (t);
        repaint();
        return;
    }
    if (popup)
    {
        // No clip under the mouse: the menu gets a null hit.
        showClipMenu (t, nullptr, p);
        return;
    }
    // With shift or cmd held, a miss between clips doesn't lose the picks gathered so far.
    if (!toggles (e.mods))
        pickedClips.clear();
    pick (t);
    repaint();
}

// Any press on a track's head ends the clip picks. The column under the mouse then decides what
// happens; outside the columns the press picks the track and may start dragging it to another
// group.
void StudioView::pressHead (const juce::MouseEvent& e, int t)
{
    pickedClips.clear();
    if (e.mods.isPopupMenu())
    {
        if (pickedTracks.count (t) == 0)
            pickedTracks = { t };
        mouse = e.position; // the menu opens here
        showTrackMenu (t);
        pick (t);
        repaint();
        return;
    }
    const auto column = colAt (t, e.position);
    const auto& info = context.status().trackInfos[(size_t) t];
    const auto mix = context.trackMix (t);
    switch (column)
    {
        case Col::mute:
            context.setTrackMute (t, !mix.mute);
            break;
        case Col::solo:
            context.setTrackSolo (t, !mix.solo);
            break;
        case Col::lockOrArm:
        {
            // The column has three jobs: a MIDI track becomes the live MIDI track or stops being
            // it, an audio track arms or disarms recording, and any other track locks or unlocks.
            const auto live = context.studioLive();
            if (info.midi)
            {
                context.setMidiTrack (live.midiTrack == t ? -1 : t);
                context.loadTrackSound (t);
            }
            else if (isAudioTrack (t))
            {
                if (live.recordTrack == t)
                {
                    context.disarmRecord();
                }
                else
                {
                    // Another track is armed, so it is disarmed before this one is armed.
                    if (live.recordTrack >= 0)
                        context.disarmRecord();
                    juce::String message;
                    // A refusal is shown only when armRecord gave a reason for it.
                    if (!context.armRecord (t, message) && message.isNotEmpty())
                        ask ({ "Recording", message, "OK", {}, false, {}, nullptr });
                }
            }
            else
            {
                context.setLocked (t, !info.locked);
            }
            break;
        }
        case Col::volume:
        case Col::pan:
            // A double press resets the column: 0 dB, or pan to the centre.
            if (e.getNumberOfClicks() >= 2)
            {
                column == Col::volume ? context.setTrackGain (t, 0.0f) : context.setTrackPan (t, 0.0f);
            }
            else
            {
                colDragTrack = t;
                colDragKind = column;
                // Volume jumps to the press, while pan moves by the distance dragged from its
                // value now, so a press alone doesn't change it.
                if (column == Col::pan)
                    panAtDown = mix.pan;
                else
                    setFromX (t, column, e.position.x);
            }
            break;
        case Col::none:
            // The track is picked at once, but the drag to a group waits until the mouse has moved
            // 6 px.
            trackDrag = t;
            trackDragging = false;
            dropGroup = {};
            dropChangesGroup = false;
            tracksPicked = true;
            pickOrToggle (pickedTracks, t, toggles (e.mods));
            pick (t);
            break;
    }
    repaint();
}

//==================================================================================================
// Drags.

void StudioView::mouseDrag (const juce::MouseEvent& e)
{
    sv::ui::guarded ("the studio's mouse drag", [&] { dragTo (e); });
}

// Passes the drag to whatever the press marked, in this order: the loop, then, unless a track's
// head is held, a group's volume, a clip, a FEEL slider or a volume or pan column. A held track
// looks for a group to drop into.
void StudioView::dragTo (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const auto moved = e.getDistanceFromDragStart();
    if (loopDrag)
    {
        // A small slip of the hand stays a press, so release can still switch the loop.
        if (moved < otherDragStart && !loopDragged)
            return;
        loopDragged = true;
        const auto& status = context.status();
        const double bpm = status.songOpen ? status.song.bpm : 0.0;
        if (bpm > 0.0)
        {
            const auto [a, end] = rules::loopBars (barAtX (p.x), loopAnchor, songBars());
            const double spb = rules::samplesPerBar (bpm);
            context.setSongLoop (a * spb, end * spb, true);
            // While stopped, the song is also placed at the loop's start; while playing, no seek
            // is made.
            if (!context.studioLive().playing)
                context.seekSong (a * spb);
            playBar = a;
            repaint();
        }
        return;
    }
    if (trackDrag < 0)
    {
        if (groupDrag.isNotEmpty())
        {
            // Counted from the press, not from the last step, so rounding doesn't add up and going
            // back to the press point gives gains within -30..6 dB their old values.
            const float dx = std::round (p.x - e.mouseDownPosition.x);
            const auto members = membersOf (groupDrag);
            // The members are looked up again and may have changed in number since the press, so
            // the loop stops at the shorter of the two lists.
            for (size_t i = 0; i < members.size() && i < groupGains.size(); ++i)
                context.setTrackGain (members[i], rules::groupGain (groupGains[i], dx));
            repaint();
            return;
        }
        if (dragTrack < 0)
        {
            if (feelDrag >= 0)
                setFeel (feelDrag, p.x);
            else if (colDragTrack >= 0 && colDragKind == Col::volume)
                setFromX (colDragTrack, Col::volume, p.x);
            else if (colDragTrack >= 0 && colDragKind == Col::pan)
                context.setTrackPan (colDragTrack, rules::panDrag (panAtDown, p.x - e.mouseDownPosition.x, p.y - e.mouseDownPosition.y,
                                                                   e.mods.isShiftDown()));
            mouse = p;
            repaint();
            return;
        }
        if (moved < clipDragStart && !clipDragging)
            return;
        dragClip (e);
        return;
    }
    if (moved < otherDragStart && !trackDragging)
        return;
    trackDragging = true;
    mouse = p;
    buildRows();
    const auto& infos = context.status().trackInfos;
    const auto draggedGroup = trackDrag < (int) infos.size() ? infos[(size_t) trackDrag].group : juce::String();
    // Cleared before the search: with no row under the mouse, dropGroup may still hold an earlier
    // row's group, but release then changes nothing.
    dropChangesGroup = false;
    for (int k = firstRow; k < firstRow + shownRowCount() && k < (int) rows.size(); ++k)
        if (rules::rowBox (k, firstRow, laneHeight, getWidth()).contains (p))
        {
            const auto& row = rows[(size_t) k];
            // A header gives its own group and a track the group it is in. A row beyond the last
            // track gives an empty name, meaning no group.
            dropGroup = row.track < 0 ? row.group : row.track < (int) infos.size() ? infos[(size_t) row.track].group : juce::String();
            dropChangesGroup = dropGroup != draggedGroup;
            break;
        }
    setMouseCursor (dropChangesGroup ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

// Works out where the clip would land and keeps it in newStart, newEnd and newPos for the drawing
// and the release. The song itself doesn't change until releaseClip.
void StudioView::dragClip (const juce::MouseEvent& e)
{
    clipDragging = true;
    const bool alt = e.mods.isAltDown(), cmd = e.mods.isCommandDown();
    clipCopy = alt || cmd;
    const auto& status = context.status();
    // Without an open song that has sections, the clip moves within a single bar.
    const int songTicks = (status.songOpen && !status.song.sections.empty() ? songBars() : 1) * rules::ticksPerBar;
    const auto edge = (rules::ClipEdge) dragEdge;
    // Alt or cmd frees an edge from the grid. For the body only cmd does, so an alt drag copies on
    // the grid and a cmd drag copies anywhere.
    const bool snapEdge = snapOn() && !alt && !cmd;
    const int edgeTick = edge == rules::ClipEdge::body ? 0 : tickAtX (e.position.x, snapEdge);
    const auto landing =
        rules::landClip (edge, dragStart, dragEnd, edgeTick, barAtX (e.position.x), grabTicks, snapOn() && !cmd, gridTicks(), songTicks);
    newStart = landing.newStart;
    newEnd = landing.newEnd;
    newPos = landing.newPos;
    setMouseCursor (edge != rules::ClipEdge::body ? juce::MouseCursor::LeftRightResizeCursor
                    : clipCopy                    ? juce::MouseCursor::CopyingCursor
                                                  : juce::MouseCursor::DraggingHandCursor);
    repaint();
}

//==================================================================================================
// Releases.

void StudioView::mouseUp (const juce::MouseEvent& e)
{
    sv::ui::guarded ("the studio's mouse release", [&] { release (e); });
}

// Ends the drag that dragTo was following. The loop comes first, and any press on the strip takes
// this way even if no drag began, so that its flags are cleared.
void StudioView::release (const juce::MouseEvent& e)
{
    if (loopDrag || loopStrip)
    {
        const auto& status = context.status();
        const double bpm = status.songOpen ? status.song.bpm : 0.0;
        if (loopStrip && !loopDragged && bpm > 0.0)
        {
            const auto live = context.studioLive();
            const int s = sectionAt (e.position.x);
            // A loop that already has a length is only switched on or off, keeping its ends.
            // Without one, the section under the mouse becomes the loop.
            if (live.loopEnd > live.loopStart)
            {
                context.setSongLoop (live.loopStart, live.loopEnd, !live.loopOn);
            }
            else if (s >= 0)
            {
                const auto& section = status.song.sections[(size_t) s];
                const double spb = rules::samplesPerBar (bpm);
                // Bars become samples: at 120 bpm a bar is 96000 samples, so 4 bars from bar 8
                // loop from 768000 to 1152000.
                context.setSongLoop (section.startBar * spb, (section.startBar + section.bars) * spb, true);
            }
        }
        repaint();
        loopDrag = loopDragged = loopStrip = false;
        return;
    }
    if (trackDrag >= 0)
    {
        if (trackDragging && dropChangesGroup)
        {
            std::vector<int> tracks;
            // The other picked tracks go along only if the dragged one is picked too; a shift
            // press may just have taken it out, and then it moves alone.
            if (pickedTracks.count (trackDrag) > 0)
                tracks.assign (pickedTracks.begin(), pickedTracks.end());
            else
                tracks = { trackDrag };
            context.setGroup (tracks, dropGroup);
            // The group is opened so the tracks dropped into it can be seen.
            if (dropGroup.isNotEmpty())
                folded.erase (dropGroup);
            buildRows();
        }
        trackDrag = -1;
        trackDragging = dropChangesGroup = false;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        repaint();
        return;
    }
    if (dragTrack >= 0)
        releaseClip (e);
    colDragTrack = -1;
    feelDrag = -1;
}

// Hands the finished drag to rules::releaseClip and runs the calls it returns on the context. A
// press that never became a drag leaves the song as it was and only resets the drag state.
void StudioView::releaseClip (const juce::MouseEvent& e)
{
    const bool dragged = clipDragging;
    const auto& status = context.status();
    const int t = dragTrack;
    if (dragged && t < (int) status.trackInfos.size())
    {
        const auto& info = status.trackInfos[(size_t) t];
        rules::ReleaseInput in;
        in.track = t;
        in.midi = info.midi;
        in.edge = (rules::ClipEdge) dragEdge;
        in.first = dragStart;
        in.end = dragEnd;
        in.landing = { newStart, newEnd, newPos };
        // The keys are read at the release, not taken from clipCopy, so letting go of alt before
        // the mouse button moves the clip instead of copying it.
        in.copy = e.mods.isAltDown() || e.mods.isCommandDown();
        in.bpm = status.song.bpm;
        // Points into the status, so in must not be kept beyond this call.
        in.silent = &info.silent;
        // Only a growing right edge of an audio clip asks whether the file still has sound there.
        // The path test comes first because juce::File expects an absolute path.
        if (!info.midi && in.edge == rules::ClipEdge::right && newEnd > dragEnd && info.file.isNotEmpty() &&
            juce::File::isAbsolutePath (info.file))
            in.envelope = envelopeOf (juce::File (info.file));
        const auto release = rules::releaseClip (in);
        // The order matters: a later silence call may trim bars that a copyBars call before it
        // filled.
        for (const auto& call : release.calls)
        {
            switch (call.kind)
            {
                case rules::JobCall::silence:
                    context.silenceTicks (call.track, call.ranges, call.flag);
                    break;
                case rules::JobCall::copyBars:
                    context.copyBars (call.track, call.a, call.b, call.c, call.d);
                    break;
                case rules::JobCall::setSplit:
                    context.setSplit (call.track, call.a, call.flag);
                    break;
                case rules::JobCall::moveClip:
                    context.moveClip (call.track, call.a, call.b, call.position, call.flag);
                    break;
                case rules::JobCall::rewriteMidi:
                {
                    // The notes are read at the time of the call, and a part that isn't valid is
                    // left alone.
                    const auto part = context.partView (call.track);
                    if (part.valid)
                        context.setNotes (call.track, rules::moveNotes (part.notes, call.a, call.b, call.position, call.flag));
                    break;
                }
            }
        }
        // Picks are known by their ticks, so the clip's old entry would no longer match it after
        // the change.
        if (std::get<0> (release.picked) >= 0)
            pickedClips = { release.picked };
    }
    if (dragged)
        setMouseCursor (juce::MouseCursor::NormalCursor);
    // Back to no drag and no landing, whether or not the song changed.
    newStart = newEnd = -1;
    dragTrack = -1;
    newPos = -1.0;
    clipDragging = false;
    repaint();
}
