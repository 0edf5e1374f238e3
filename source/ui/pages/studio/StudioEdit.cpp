// The studio's mouse, wheel, keys, effect drops and tooltips. Every handler rebuilds the rows once
// from the poll's status copy and works from that; the song changes only through the context.

#include "ui/pages/studio/StudioView.h"

#include "ui/widgets/Guarded.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace rules = sv::ui::studio;

namespace
{
constexpr int masterChain = 1000; // the effects' name for the master chain
constexpr float edgeGrip = 6.0f;  // px of a clip's edge that resize it
constexpr float edgeClipWidth = 18.0f;
constexpr int clipDragStart = 4; // px before a pressed clip moves
constexpr int otherDragStart = 6;
const juce::String drawnPrefix = "vocal (drawn, ";

const char* feelTips[] = {
    "Pump: everything but the drums ducks under the kick and swells back (sidechain). Double-click: off",
    "Bright: the whole song brighter and airier (right) or darker and warmer (left). Double-click: as written",
    "Sparse: in the quieter sections (intro, verses, bridge) the extra layers step back, so the choruses hit harder. Double-click: as "
    "written",
    "Punch: drums and bass forward, the rest a touch back. Double-click: as written",
};
const char* autoMixTip = "Auto mix: the bass dips a little under each kick, chords and melodies stay out of the low end, and they make "
                         "room for a voice when one plays";

/** Shift or cmd (ctrl off macOS): the press adds to the picks or takes away. */
bool toggles (const juce::ModifierKeys& mods)
{
    return mods.isShiftDown() || mods.isCommandDown();
}

/** With toggle the item goes in or out of the picks; without, it is the only pick. */
template <typename T> void pickOrToggle (std::set<T>& picks, const T& item, bool toggle)
{
    if (!toggle)
        picks = { item };
    else if (picks.erase (item) == 0)
        picks.insert (item);
}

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

rules::Controls StudioView::controls() const
{
    return rules::controlsFor (getWidth(), getHeight(), laneHeight, bars != nullptr);
}

//==================================================================================================
// Hover.

void StudioView::mouseMove (const juce::MouseEvent& e)
{
    sv::ui::guarded ("the studio's mouse move",
                     [&]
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
                     });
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
    sv::ui::guarded ("the studio's mouse press",
                     [&]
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
                         groupDrag = {};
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
                                 zoomBy (c.zoomOut.contains (p) ? 1.6 : 0.625);
                                 return;
                             }
                             if (c.fit.contains (p))
                             {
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
                         if (pressRuler (e))
                             return;
                         if (c.scrollBar.contains (p))
                         {
                             firstRow = rules::scrollBarRow (p.y, (int) rows.size(), shownRowCount(), laneHeight);
                             repaint();
                             return;
                         }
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
                             return; // the add menu's
                         if (rowShown (count) && rewriteBounds (count).contains (p))
                         {
                             context.queueTrackEdit (-1, sv::song::EditOp::writeRestAgain);
                             return;
                         }
                         if (pressGroupHeader (e))
                             return;
                         for (int t = 0; t < std::min (count, maxTracks); ++t)
                         {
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
                         repaint();
                     });
}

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
    loopStrip = p.y < 9.0f;
    const double k = std::clamp (std::floor (b), 0.0, (double) n);
    if (loopStrip)
    {
        if (bpm > 0.0)
        {
            loopDrag = true;
            loopAnchor = k;
        }
        return true;
    }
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

bool StudioView::pressGroupHeader (const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (p.x >= rules::laneLeft)
        return false;
    const int shown = shownRowCount();
    for (int k = firstRow; k < firstRow + shown && k < (int) rows.size(); ++k)
    {
        const auto& row = rows[(size_t) k];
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
            groupGains.clear();
            for (const int m : members)
                groupGains.push_back (context.trackMix (m).gain);
        }
        repaint();
        return true;
    }
    return false;
}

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
            openDrawn (info.name.substring (drawnPrefix.length()).upToLastOccurrenceOf (")", false, false));
            return;
        }
    }
    tracksPicked = false;
    if (const auto* hit = clipAt (t, p))
    {
        const std::tuple<int, int, int> clip{ t, hit->firstTick, hit->endTick };
        if (popup)
        {
            if (pickedClips.count (clip) == 0)
                pickedClips = { clip };
            showClipMenu (t, hit, p);
            return;
        }
        dragTrack = t;
        dragStart = hit->firstTick;
        dragEnd = hit->endTick;
        clipDragging = false;
        newStart = newEnd = -1;
        dragEdge = edgeOf (*hit, p.x);
        grabTicks = std::clamp ((int) std::max (0.0, std::round (barAtX (p.x) * rules::ticksPerBar)) - dragStart, 0, dragEnd - dragStart);
        pickOrToggle (pickedClips, clip, toggles (e.mods));
        pick (t);
        repaint();
        return;
    }
    if (popup)
    {
        showClipMenu (t, nullptr, p);
        return;
    }
    if (!toggles (e.mods))
        pickedClips.clear();
    pick (t);
    repaint();
}

void StudioView::pressHead (const juce::MouseEvent& e, int t)
{
    pickedClips.clear();
    if (e.mods.isPopupMenu())
    {
        if (pickedTracks.count (t) == 0)
            pickedTracks = { t };
        pick (t); // the track menu's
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
                    if (live.recordTrack >= 0)
                        context.disarmRecord();
                    juce::String message;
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
            if (e.getNumberOfClicks() >= 2)
            {
                column == Col::volume ? context.setTrackGain (t, 0.0f) : context.setTrackPan (t, 0.0f);
            }
            else
            {
                colDragTrack = t;
                colDragKind = column;
                if (column == Col::pan)
                    panAtDown = mix.pan;
                else
                    setFromX (t, column, e.position.x);
            }
            break;
        case Col::none:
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
    sv::ui::guarded ("the studio's mouse drag",
                     [&]
                     {
                         const auto p = e.position;
                         const auto moved = e.getDistanceFromDragStart();
                         if (loopDrag)
                         {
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
                                 const float dx = std::round (p.x - e.mouseDownPosition.x);
                                 const auto members = membersOf (groupDrag);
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
                                     context.setTrackPan (colDragTrack, rules::panDrag (panAtDown, p.x - e.mouseDownPosition.x,
                                                                                        p.y - e.mouseDownPosition.y, e.mods.isShiftDown()));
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
                         dropChangesGroup = false;
                         for (int k = firstRow; k < firstRow + shownRowCount() && k < (int) rows.size(); ++k)
                             if (rules::rowBox (k, firstRow, laneHeight, getWidth()).contains (p))
                             {
                                 const auto& row = rows[(size_t) k];
                                 dropGroup = row.track < 0                    ? row.group
                                             : row.track < (int) infos.size() ? infos[(size_t) row.track].group
                                                                              : juce::String();
                                 dropChangesGroup = dropGroup != draggedGroup;
                                 break;
                             }
                         setMouseCursor (dropChangesGroup ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
                         repaint();
                     });
}

void StudioView::dragClip (const juce::MouseEvent& e)
{
    clipDragging = true;
    const bool alt = e.mods.isAltDown(), cmd = e.mods.isCommandDown();
    clipCopy = alt || cmd;
    const auto& status = context.status();
    const int songTicks = (status.songOpen && !status.song.sections.empty() ? songBars() : 1) * rules::ticksPerBar;
    const auto edge = (rules::ClipEdge) dragEdge;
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
    sv::ui::guarded ("the studio's mouse release",
                     [&]
                     {
                         if (loopDrag || loopStrip)
                         {
                             const auto& status = context.status();
                             const double bpm = status.songOpen ? status.song.bpm : 0.0;
                             if (loopStrip && !loopDragged && bpm > 0.0)
                             {
                                 const auto live = context.studioLive();
                                 const int s = sectionAt (e.position.x);
                                 if (live.loopEnd > live.loopStart)
                                 {
                                     context.setSongLoop (live.loopStart, live.loopEnd, !live.loopOn);
                                 }
                                 else if (s >= 0)
                                 {
                                     const auto& section = status.song.sections[(size_t) s];
                                     const double spb = rules::samplesPerBar (bpm);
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
                                 if (pickedTracks.count (trackDrag) > 0)
                                     tracks.assign (pickedTracks.begin(), pickedTracks.end());
                                 else
                                     tracks = { trackDrag };
                                 context.setGroup (tracks, dropGroup);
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
                     });
}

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
        in.copy = e.mods.isAltDown() || e.mods.isCommandDown();
        in.bpm = status.song.bpm;
        in.silent = &info.silent;
        if (!info.midi && in.edge == rules::ClipEdge::right && newEnd > dragEnd && info.file.isNotEmpty() &&
            juce::File::isAbsolutePath (info.file))
            in.envelope = envelopeOf (juce::File (info.file));
        const auto release = rules::releaseClip (in);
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
                    const auto part = context.partView (call.track);
                    if (part.valid)
                        context.setNotes (call.track, rules::moveNotes (part.notes, call.a, call.b, call.position, call.flag));
                    break;
                }
            }
        }
        if (std::get<0> (release.picked) >= 0)
            pickedClips = { release.picked };
    }
    if (dragged)
        setMouseCursor (juce::MouseCursor::NormalCursor);
    newStart = newEnd = -1;
    dragTrack = -1;
    newPos = -1.0;
    clipDragging = false;
    repaint();
}

//==================================================================================================
// The wheel, the pinch and the bar window.

void StudioView::setWindow (double first, double visible)
{
    if (bars == nullptr)
        return;
    bars->firstBar = first;
    bars->visibleBars = visible;
    if (bars->onChange)
        bars->onChange();
    repaint();
}

void StudioView::zoomBy (double factor)
{
    if (bars == nullptr)
        return;
    const int n = songBars();
    const auto window = rules::zoomWindow (bars->shownFirstBar (n), bars->shownBars (n), n, factor);
    setWindow (window.firstBar, window.visibleBars);
}

void StudioView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    sv::ui::guarded ("the studio's wheel",
                     [&]
                     {
                         buildRows();
                         const int n = songBars();
                         if (bars != nullptr && bars->wheel (e, wheel, rules::laneLeft, rules::laneWidth (getWidth()), n))
                         {
                             repaint();
                             return;
                         }
                         if (e.mods.isAltDown())
                         {
                             const int step = rules::takeWhole (laneWheel, wheel.deltaY * (wheel.isSmooth ? 40.0 : 60.0));
                             if (step != 0)
                             {
                                 laneHeight = std::clamp (laneHeight + step, 22, 72);
                                 saveLaneHeight (laneHeight);
                                 repaint();
                             }
                             return;
                         }
                         const int step = rules::takeWhole (rowWheel, (wheel.isSmooth ? 6.0 : 10.0) * wheel.deltaY * -24.0 / laneHeight);
                         if (step != 0)
                         {
                             firstRow = std::clamp (firstRow + step, 0, rules::lastFirstRow ((int) rows.size(), shownRowCount()));
                             hoverTrack = -1;
                             repaint();
                         }
                     });
}

void StudioView::mouseMagnify (const juce::MouseEvent& e, float scale)
{
    sv::ui::guarded ("the studio's pinch",
                     [&]
                     {
                         if (bars == nullptr || !(scale > 0.0f))
                             return;
                         const int n = songBars();
                         const auto window =
                             rules::pinchWindow (bars->shownFirstBar (n), bars->shownBars (n), n, scale, barAtX (e.position.x));
                         setWindow (window.firstBar, window.visibleBars);
                     });
}

//==================================================================================================
// Keys.

bool StudioView::keyPressed (const juce::KeyPress& key)
{
    return sv::ui::guardedOr ("the studio's keys", false,
                              [&]
                              {
                                  const auto action = rules::keyAction (key, !pickedClips.empty(), tracksPicked, bars != nullptr);
                                  const int open = openTrack();
                                  using KA = rules::KeyAction;
                                  switch (action)
                                  {
                                      case KA::none:
                                          return false;
                                      case KA::deletePicked:
                                          deletePicked();
                                          break;
                                      case KA::removeTrack:
                                          askRemove (open);
                                          break;
                                      case KA::duplicateTrack:
                                          if (open >= 0)
                                              context.duplicateTrack (open);
                                          break;
                                      case KA::cutClip:
                                      {
                                          const double b = barAtX (mouse.x);
                                          int u = 0;
                                          if (key.getModifiers().isAltDown())
                                              u = (int) std::round (b * rules::ticksPerBar);
                                          else
                                          {
                                              const int g = gridTicks();
                                              u = (int) (g * std::round (b * rules::ticksPerBar / g));
                                          }
                                          splitClipAt (std::get<0> (*pickedClips.begin()), std::max (0, u));
                                          break;
                                      }
                                      case KA::ungroup:
                                      {
                                          std::vector<int> tracks (pickedTracks.begin(), pickedTracks.end());
                                          if (tracks.empty() && open >= 0)
                                              tracks = { open };
                                          context.setGroup (tracks, {});
                                          repaint();
                                          break;
                                      }
                                      case KA::group:
                                          groupPicked();
                                          repaint();
                                          break;
                                      case KA::renameTrack:
                                          if (open >= 0)
                                              askRename (open);
                                          break;
                                      case KA::clearPicks:
                                          pickedClips.clear();
                                          tracksPicked = false;
                                          repaint();
                                          break;
                                      case KA::zoomOut:
                                          zoomBy (1.5);
                                          break;
                                      case KA::zoomIn:
                                          zoomBy (2.0 / 3.0);
                                          break;
                                  }
                                  return true;
                              });
}

//==================================================================================================
// Effect drops and tooltips.

int StudioView::dropTargetAt (juce::Point<float> p)
{
    buildRows();
    const int count = std::min ((int) context.status().trackInfos.size(), (int) maxTracks);
    int target = -1;
    for (int t = 0; t < count; ++t)
        if (rowShown (t) && rules::rowBox (rowIndexOf (t), firstRow, laneHeight, getWidth()).contains (p))
            target = t;
    const auto master = controls().master;
    if (target < 0 && p.x >= 10.0f && p.x <= (float) getWidth() - 10.0f && p.y >= master.getY() && p.y < master.getBottom())
        target = -2;
    return target;
}

bool StudioView::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString().startsWith ("fx:");
}

void StudioView::itemDragMove (const SourceDetails& details)
{
    sv::ui::guarded ("the studio's effect drag",
                     [&]
                     {
                         const int target = dropTargetAt (details.localPosition.toFloat());
                         if (target != fxDropTarget)
                         {
                             fxDropTarget = target;
                             repaint();
                         }
                     });
}

void StudioView::itemDropped (const SourceDetails& details)
{
    sv::ui::guarded ("the studio's effect drop",
                     [&]
                     {
                         const int target = dropTargetAt (details.localPosition.toFloat());
                         fxDropTarget = -1;
                         repaint();
                         const auto id = details.description.toString().fromFirstOccurrenceOf ("fx:", false, false);
                         if (target >= 0 || target == -2)
                             addEffect (target == -2 ? masterChain : target, id);
                     });
}

void StudioView::itemDragExit (const SourceDetails&)
{
    fxDropTarget = -1;
    repaint();
}

juce::String StudioView::getTooltip()
{
    return tooltipAt (getMouseXYRelative().toFloat());
}

juce::String StudioView::tooltipAt (juce::Point<float> p) const
{
    const float w = (float) getWidth(), ht = (float) getHeight();
    const float m = (w - 270.0f) / 4.0f;
    if (p.y >= ht - 28.0f && p.y < ht - 3.0f)
        for (int k = 0; k < 4; ++k)
        {
            const float left = (float) k * m + 122.0f;
            if (p.x >= left && p.x < left + std::max (0.0f, m - 16.0f))
                return feelTips[k];
        }
    if (controls().autoMix.contains (p))
        return autoMixTip;
    return {};
}
