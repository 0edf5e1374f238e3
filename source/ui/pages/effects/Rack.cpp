/*
 * Handles the mouse, the drops and the knob values of a rack that shows one target, chosen by
 * track. mouseDown decides what a press is about (scroll bar, strip or device) and records it in
 * members; mouseDrag works out each new value from the recorded start, and mouseUp ends the press.
 * Chain knobs go through editChain, heard at each change and committed at the end, while mix
 * amounts are stored straight away. A press on the handle has a worker make an audio file, which
 * comes back through fileReady.
 */
#include "ui/pages/effects/Rack.h"

#include "song/model/ChainKnobs.h"
#include "ui/pages/effects/EffectsRules.h"
#include "ui/widgets/Guarded.h"

#include <cmath>

namespace sv::fx
{
namespace
{
    using Amount = sv::ui::PageContext::MixAmount;
    using Switch = sv::ui::PageContext::MixSwitch;
} // namespace

Rack::Rack (sv::ui::PageContext& c, const sv::ui::Theme*& t) : context (c), theme (t)
{
    onMore = [this] (int forTrack) { context.navigator().openVocalChain (forTrack); };
}

Rack::~Rack()
{
    onMore = nullptr;
}

//==================================================================================================
// Layout and values.

std::vector<Rack::Dev> Rack::layout() const
{
    if (track < 0)
        return {};
    juce::StringArray on;
    // Walks kinds(), so the ids are handed to the layout in the list's order, whatever order the
    // effects were turned on in.
    for (const auto& kind : kinds())
        if (context.effectOn (track, kind.id))
            on.add (kind.id);
    return layoutDevices (on, scrollX, (float) getHeight());
}

float Rack::contentRight() const
{
    return sv::fx::contentRight (layout(), scrollX, dropHover);
}

float Rack::largestScroll() const
{
    return sv::fx::largestScroll (contentRight(), (float) getWidth());
}

sv::song::VocalChain Rack::chainNow() const
{
    // While a press has uncommitted turns, editChain is the newer state; reading the context then
    // could lose what this press already changed.
    return chainDirty ? editChain : context.currentChain (track);
}

float Rack::value (const juce::String& id, int knob) const
{
    if (track < 0)
        return 0.0f;
    if (const auto amount = mixAmountOf (id))
        return mixPosition (*amount, amountIn (context.rackMix (track), *amount));
    return safePosition (sv::song::chainGet (chainNow(), id, knob));
}

void Rack::setValue (const juce::String& id, int knob, float position)
{
    if (track < 0)
        return;
    // The clamp alone would let a NaN through, since comparisons with it are false. 1.3 becomes 1,
    // while NaN and infinity become 0.
    const float v = std::clamp (std::isfinite (position) ? position : 0.0f, 0.0f, 1.0f);
    if (const auto amount = mixAmountOf (id))
    {
        // chainDirty stays untouched on this path, so a mix amount gives the release no chain to
        // commit.
        context.setMixAmount (track, *amount, mixField (*amount, v));
        return;
    }
    // Heard at once; the song takes it when the press ends.
    auto chain = chainNow();
    sv::song::chainSet (chain, id, knob, v);
    // Must come before the move below, which empties chain into editChain.
    context.hearChain (track, chain);
    editChain = std::move (chain);
    chainDirty = true;
}

void Rack::commitChain()
{
    // Leaves chainDirty set: both callers clear it afterwards, and they call this only while
    // editChain holds a change.
    calls.add ("commitChain", track);
    context.commitChain (track, editChain);
}

void Rack::more (int forTrack)
{
    if (onMore)
        sv::ui::guarded ("the effects rack's more", [&] { onMore (forTrack); });
}

//==================================================================================================
// The mouse.

void Rack::mouseDown (const juce::MouseEvent& e)
{
    sv::ui::guarded ("the effects rack's press",
                     [&]
                     {
                         // Clears what the last press left, because a press that hits nothing must
                         // not let mouseDrag turn an old knob.
                         dragKnob = -1;
                         fileDragStarted = false;
                         scrollDragging = false;
                         onHandle = false;
                         dragFile = juce::File();
                         // A file still being made for an earlier press now carries an outdated
                         // number, and fileReady drops it.
                         ++presses;

                         const auto at = e.mouseDownPosition;
                         const float w = (float) getWidth();
                         // The bar is tried first, ahead of the track check, the strip and the
                         // devices, so a press on it does not also act on them.
                         if (const auto bar = scrollBar (contentRight(), scrollX, w, (float) getHeight());
                             bar.has_value() && hitsScrollBar (*bar, at, w))
                         {
                             scrollX = scrollAfterPress (*bar, scrollX, at.x);
                             scrollDragging = true;
                             scrollStart = scrollX;
                             repaint();
                             return;
                         }
                         if (track < 0)
                             return;
                         if (const auto part = stripPartAt (at, isMaster()); part != StripPart::none)
                         {
                             pressStrip (part, e);
                             return;
                         }
                         // Scrolled devices can lie left of this edge, under the strip; a press
                         // there must not reach them.
                         if (at.x >= deviceAreaLeft)
                             pressDevices (at);
                     });
}

void Rack::pressStrip (StripPart part, const juce::MouseEvent& e)
{
    const auto mix = context.rackMix (track);
    const bool twice = e.getNumberOfClicks() >= 2;
    switch (part)
    {
        case StripPart::bypass:
            context.setMixSwitch (track, Switch::fxBypass, !mix.fxBypass);
            repaint();
            break;
        case StripPart::dragMode:
        {
            const auto flags = flipDragMode (mix);
            context.setMixSwitch (track, Switch::dragDry, flags.dragDry);
            context.setMixSwitch (track, Switch::printFx, flags.printFx);
            repaint();
            break;
        }
        case StripPart::volume:
        case StripPart::pan:
        {
            // A double click puts the knob back at 0 dB or the centre; a single one starts turning it.
            const bool volume = part == StripPart::volume;
            if (twice)
            {
                // dragKnob stays -1 after this, so moving the mouse before the release doesn't
                // turn the knob away from its reset value.
                context.setMixAmount (track, volume ? Amount::gain : Amount::pan, 0.0f);
                repaint();
                break;
            }
            // The tilde tells mouseDrag that this is a strip knob and not an effect; dragKnob 0
            // only marks that something is being turned.
            dragId = volume ? "~vol" : "~pan";
            dragKnob = 0;
            dragStart = volume ? volumePosition (mix.gain) : panPosition (mix.pan);
            break;
        }
        case StripPart::handle:
            prepareFileDrag();
            break;
        case StripPart::none:
            break;
    }
}

void Rack::pressDevices (juce::Point<float> at)
{
    // layout() returns a fresh vector that lives as long as the loop, so switching an effect off
    // inside it does not disturb device.
    for (const auto& device : layout())
    {
        // MORE is the vocal chain panel of a song track's chain effect.
        const auto* kind = kindOf (device.id);
        const bool withMore = onMore != nullptr && !isMaster() && kind != nullptr && kind->group == 0;
        const auto hit = deviceHitAt (device, at, withMore);
        switch (hit.kind)
        {
            case DeviceHit::remove:
                context.setEffect (track, device.id, false);
                repaint();
                return;
            case DeviceHit::more:
                more (track);
                return;
            case DeviceHit::knob:
                dragId = device.id;
                dragKnob = hit.index;
                dragStart = value (device.id, hit.index);
                return;
            case DeviceHit::none:
                break;
        }
    }
}

void Rack::prepareFileDrag()
{
    // Printing a track or bouncing the mix blocks: a counted worker makes the file while the button
    // is held, and the drag starts at the first move once it is there.
    onHandle = true;
    // Copied here because the rack may show another track, or be pressed again, while the worker
    // runs.
    const int press = presses, target = track;
    juce::Component::SafePointer<Rack> self (this);
    const bool started = context.launchCounted (
        [self, press, target] (sv::ui::ProcessorJobs& jobs)
        {
            // Runs in the worker, so it uses only its own copies. self is first tested in the
            // posted step, since the rack may have been deleted by then.
            auto file = target == masterTrack ? jobs.mixNowFile() : jobs.fileToDrag (target);
            jobs.postToProcessor (
                [self, press, file] (sv::ui::ProcessorJobs&)
                {
                    sv::ui::guarded ("the effects rack's file to drag",
                                     [&]
                                     {
                                         if (self != nullptr)
                                             self->fileReady (press, file);
                                     });
                });
        });
    // If the launch fails, dragFile stays empty and the held handle drags nothing out.
    calls.add ("prepareFileDrag", target, started);
}

// Both tests are needed. If press 4 is released and no other follows, its number still matches but
// onHandle is false; if press 5 is on the handle too, onHandle is true but 4 no longer matches.
void Rack::fileReady (int press, const juce::File& file)
{
    // Only for the press still held that asked for it.
    if (press == presses && onHandle)
        dragFile = file;
    calls.add ("fileReady", file.getFileName(), press == presses && onHandle);
}

void Rack::startFileDrag (const juce::File& file)
{
    // The false means that the receiving program may copy the file but not move it.
    juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, this);
}

void Rack::mouseDrag (const juce::MouseEvent& e)
{
    sv::ui::guarded ("the effects rack's drag",
                     [&]
                     {
                         // Measured from the press, not from the last move, so values follow from
                         // the recorded start and rounding doesn't build up.
                         const auto moved = e.position - e.mouseDownPosition;
                         if (scrollDragging)
                         {
                             const float w = (float) getWidth();
                             const auto bar = scrollBar (contentRight(), scrollX, w, (float) getHeight());
                             if (w > devicesLeft && bar.has_value())
                             {
                                 scrollX = scrollAfterDrag (*bar, scrollStart, juce::roundToInt (moved.x));
                                 repaint();
                             }
                             return;
                         }
                         if (track >= 0 && onHandle && !fileDragStarted &&
                             juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) >= fileDragDistance)
                         {
                             // An empty dragFile doesn't count as existing, so the drag waits and
                             // later moves ask again.
                             if (dragFile.existsAsFile())
                             {
                                 // Set before the drag-out begins, so a move that arrives during
                                 // it can't start a second one.
                                 fileDragStarted = true;
                                 calls.add ("startFileDrag", dragFile.getFileName());
                                 startFileDrag (dragFile);
                             }
                             return;
                         }
                         if (dragKnob < 0)
                             return;
                         const float v = knobAfterDrag (dragStart, juce::roundToInt (moved.y));
                         if (!dragId.startsWith ("~"))
                             setValue (dragId, dragKnob, v);
                         else if (dragId == "~vol")
                             context.setMixAmount (track, Amount::gain, gainAt (v));
                         else if (dragId == "~pan")
                             context.setMixAmount (track, Amount::pan, panAt (v));
                         repaint();
                     });
}

void Rack::mouseUp (const juce::MouseEvent&)
{
    sv::ui::guarded ("the effects rack's release",
                     [&]
                     {
                         if (scrollDragging)
                         {
                             scrollDragging = false;
                             repaint();
                         }
                         // However many moves the press had, the song gets one commit; a press
                         // that turned no chain knob brings none.
                         if (chainDirty && track >= 0)
                             commitChain();
                         chainDirty = false;
                         dragKnob = -1;
                         onHandle = false; // a file made after the release starts nothing
                         dragFile = juce::File();
                     });
}

void Rack::mouseDoubleClick (const juce::MouseEvent& e)
{
    sv::ui::guarded ("the effects rack's double-click",
                     [&]
                     {
                         // JUCE reports the double click after the second release, so mouseUp has
                         // already run and cleared dragKnob and chainDirty; dragStart, which it
                         // leaves alone, still holds the value from the press.
                         if (track < 0)
                             return;
                         for (const auto& device : layout())
                         {
                             const int knob = knobAt (device, e.position);
                             if (knob < 0)
                                 continue;
                             // The knob keeps the value the second press found; the chain goes to the song now.
                             setValue (device.id, knob, dragStart);
                             // No further release follows, so the commit has to happen here. For a
                             // mix amount chainDirty is false, and setValue has already stored it.
                             if (chainDirty)
                                 commitChain();
                             chainDirty = false;
                             repaint();
                             return;
                         }
                     });
}

void Rack::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    sv::ui::guarded ("the effects rack's wheel",
                     [&]
                     {
                         scrollX = scrollAfterWheel (scrollX, wheel.deltaX, wheel.deltaY, largestScroll());
                         repaint();
                     });
}

//==================================================================================================
// Drops from the browser.

bool Rack::isInterestedInDragSource (const SourceDetails& details)
{
    return droppedEffect (details.description.toString()).has_value();
}

void Rack::itemDropped (const SourceDetails& details)
{
    sv::ui::guarded ("the effects rack's drop",
                     [&]
                     {
                         // JUCE may send no exit after a drop, so the hover mark is cleared here
                         // as well.
                         dropHover = false;
                         const auto id = droppedEffect (details.description.toString());
                         calls.add ("itemDropped", id.value_or (juce::String()));
                         if (id.has_value() && track >= 0)
                             context.setEffect (track, *id, true);
                         repaint();
                     });
}

void Rack::itemDragEnter (const SourceDetails&)
{
    dropHover = true;
    repaint();
}

void Rack::itemDragExit (const SourceDetails&)
{
    dropHover = false;
    repaint();
}
} // namespace sv::fx
