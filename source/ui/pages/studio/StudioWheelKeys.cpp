// The studio's wheel, pinch and zoom of the bar window, its keys, effect drops and tooltips.

#include "ui/pages/studio/StudioView.h"

#include "ui/widgets/Guarded.h"

#include <algorithm>
#include <cmath>

namespace rules = sv::ui::studio;

namespace
{
constexpr int masterChain = 1000; // the effects' name for the master chain

// Indexed by slider number in tooltipAt, so the order must match feelAtX: pump, bright, sparse,
// punch.
const char* feelTips[] = {
    "Pump: everything but the drums ducks under the kick and swells back (sidechain). Double-click: off",
    "Bright: the whole song brighter and airier (right) or darker and warmer (left). Double-click: as written",
    "Sparse: in the quieter sections (intro, verses, bridge) the extra layers step back, so the choruses hit harder. Double-click: as "
    "written",
    "Punch: drums and bass forward, the rest a touch back. Double-click: as written",
};
const char* autoMixTip = "Auto mix: the bass dips a little under each kick, chords and melodies stay out of the low end, and they make "
                         "room for a voice when one plays";
} // namespace

//==================================================================================================
// The wheel, the pinch and the bar window.

void StudioView::setWindow (double first, double visible)
{
    if (bars == nullptr)
        return;
    // The values are stored as given, without a range check here; zoomBy and mouseMagnify pass in
    // what the zoom rules return. The fields are written before onChange runs, so a listener reads
    // the new window.
    bars->firstBar = first;
    bars->visibleBars = visible;
    if (bars->onChange)
        bars->onChange();
    repaint();
}

// keyPressed passes 1.5 to zoom out and 2/3 to zoom in. The two multiply to 1, so one step each
// way cancels out unless a limit cuts in.
void StudioView::zoomBy (double factor)
{
    if (bars == nullptr)
        return;
    const int n = songBars();
    // Asks for the shown values instead of reading the fields, since a stored visibleBars of 0
    // stands for the whole song and could not be scaled.
    const auto window = rules::zoomWindow (bars->shownFirstBar (n), bars->shownBars (n), n, factor);
    setWindow (window.firstBar, window.visibleBars);
}

// The wheel is offered to the bar window first, then with Alt it changes the lane height, and
// otherwise it scrolls the rows. One event does only one of these.
void StudioView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    sv::ui::guarded ("the studio's wheel",
                     [&]
                     {
                         // Comes first because the scroll limit below depends on rows.size().
                         buildRows();
                         const int n = songBars();
                         if (bars != nullptr && bars->wheel (e, wheel, rules::laneLeft, rules::laneWidth (getWidth()), n))
                         {
                             repaint();
                             return;
                         }
                         if (e.mods.isAltDown())
                         {
                             // A deltaY of 0.1 counts as 6 px on a notched wheel and 4 px on a
                             // smooth one. A step of 0 neither saves nor repaints.
                             const int step = rules::takeWhole (laneWheel, wheel.deltaY * (wheel.isSmooth ? 40.0 : 60.0));
                             if (step != 0)
                             {
                                 // The lower limit also keeps laneHeight a usable divisor for the
                                 // row scroll below.
                                 laneHeight = std::clamp (laneHeight + step, 22, 72);
                                 saveLaneHeight (laneHeight);
                                 repaint();
                             }
                             return;
                         }
                         // Dividing by laneHeight keeps the distance in pixels about the same for
                         // any lane height: a notched deltaY of 0.35 is 84 px, which is 2 rows of
                         // 42 px or 3 of 28 px. The minus sign makes a positive deltaY move
                         // towards the first row.
                         const int step = rules::takeWhole (rowWheel, (wheel.isSmooth ? 6.0 : 10.0) * wheel.deltaY * -24.0 / laneHeight);
                         if (step != 0)
                         {
                             firstRow = std::clamp (firstRow + step, 0, rules::lastFirstRow ((int) rows.size(), shownRowCount()));
                             // The rows have moved under a pointer that stayed still, so the old
                             // hover no longer applies.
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
                         // The negated comparison turns away NaN as well as zero and negative
                         // scales.
                         if (bars == nullptr || !(scale > 0.0f))
                             return;
                         const int n = songBars();
                         // The bar under the gesture is worked out while the old window is still
                         // in place; after setWindow the same x would map to another bar.
                         const auto window =
                             rules::pinchWindow (bars->shownFirstBar (n), bars->shownBars (n), n, scale, barAtX (e.position.x));
                         setWindow (window.firstBar, window.visibleBars);
                     });
}

//==================================================================================================
// Keys.

bool StudioView::keyPressed (const juce::KeyPress& key)
{
    // The result tells JUCE whether the key was used. Every action except none returns true, even
    // if no track was open and nothing changed.
    return sv::ui::guardedOr ("the studio's keys", false,
                              [&]
                              {
                                  const auto action = rules::keyAction (key, !pickedClips.empty(), tracksPicked, bars != nullptr);
                                  // Negative when no track is open, which is why several cases
                                  // below test it.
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
                                          // The cut falls at the pointer's x, not at a position
                                          // stored with the clip.
                                          const double b = barAtX (mouse.x);
                                          int u = 0;
                                          // Alt skips the grid and rounds to the nearest tick: bar
                                          // 1.3 becomes tick 1331, but 1280 on a 128 tick grid.
                                          if (key.getModifiers().isAltDown())
                                              u = (int) std::round (b * rules::ticksPerBar);
                                          else
                                          {
                                              const int g = gridTicks();
                                              u = (int) (g * std::round (b * rules::ticksPerBar / g));
                                          }
                                          // Dereferencing begin() needs at least one picked clip,
                                          // so keyAction must return cutClip only when its second
                                          // argument is true. With several picked, only the first
                                          // in the container's order is split. The max covers a
                                          // pointer left of the lanes, where the bar is negative.
                                          splitClipAt (std::get<0> (*pickedClips.begin()), std::max (0, u));
                                          break;
                                      }
                                      case KA::ungroup:
                                      {
                                          // Picked tracks take precedence; the open track is used
                                          // only when none are picked.
                                          std::vector<int> tracks (pickedTracks.begin(), pickedTracks.end());
                                          if (tracks.empty() && open >= 0)
                                              tracks = { open };
                                          // The empty name means no group, as it does in the
                                          // buildRows rule.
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
    // The result is a track index, -2 for the master row or -1 for no target; itemDropped relies
    // on these values. Group headers are never targets, because the loop runs over tracks and not
    // rows.
    buildRows();
    const int count = std::min ((int) context.status().trackInfos.size(), (int) maxTracks);
    int target = -1;
    // rowShown has to be tested first, as rowBox also gives coordinates to rows scrolled out of
    // the window. Members of a folded group have row -1 and drop out here too.
    for (int t = 0; t < count; ++t)
        if (rowShown (t) && rules::rowBox (rowIndexOf (t), firstRow, laneHeight, getWidth()).contains (p))
            target = t;
    const auto master = controls().master;
    // Tracks win over the master row, which matters in a very low view where masterRow can overlap
    // the single lane.
    if (target < 0 && p.x >= 10.0f && p.x <= (float) getWidth() - 10.0f && p.y >= master.getY() && p.y < master.getBottom())
        target = -2;
    return target;
}

bool StudioView::isInterestedInDragSource (const SourceDetails& details)
{
    // The prefix marks an effect drag; itemDropped takes the text after it as the effect's id, so
    // both places must change together.
    return details.description.toString().startsWith ("fx:");
}

void StudioView::itemDragMove (const SourceDetails& details)
{
    sv::ui::guarded ("the studio's effect drag",
                     [&]
                     {
                         const int target = dropTargetAt (details.localPosition.toFloat());
                         // Moves arrive continuously during a drag, so only a change of target
                         // repaints.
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
                         // The target is worked out again at the drop position instead of reusing
                         // fxDropTarget, which is then cleared so that the highlight goes even if
                         // nothing is added.
                         const int target = dropTargetAt (details.localPosition.toFloat());
                         fxDropTarget = -1;
                         repaint();
                         const auto id = details.description.toString().fromFirstOccurrenceOf ("fx:", false, false);
                         // Translates the -2 of dropTargetAt into the number addEffect is given
                         // for the master chain; -1 adds nothing.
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
    // JUCE asks for a tooltip without passing a position, so the current pointer position is read
    // here.
    return tooltipAt (getMouseXYRelative().toFloat());
}

juce::String StudioView::tooltipAt (juce::Point<float> p) const
{
    const float w = (float) getWidth(), ht = (float) getHeight();
    // Must stay the same slider pitch as in feelAtX and controlsFor, or the tips drift away from
    // the sliders.
    const float m = (w - 270.0f) / 4.0f;
    if (p.y >= ht - 28.0f && p.y < ht - 3.0f)
        for (int k = 0; k < 4; ++k)
        {
            // Starts 56 px left of the slider's box from controlsFor and ends at the same right
            // edge: at width 1270 slider 1 answers from x 372 to 606, its box from 428 to 606. The
            // max leaves an empty range when the view is too narrow.
            const float left = (float) k * m + 122.0f;
            if (p.x >= left && p.x < left + std::max (0.0f, m - 16.0f))
                return feelTips[k];
        }
    if (controls().autoMix.contains (p))
        return autoMixTip;
    return {};
}
