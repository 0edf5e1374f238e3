/*
 * Runs what pad panels share: layout, buttons, keys and the tick that moves hits from the context
 * into the take. A take starts empty when Record is armed, fills in tickFrame while the song
 * plays, and ends through finishTake when the song stops or Record goes off. A derived panel calls
 * tickFrame from its timer callback, and tries frameKey and clickCloses before its own pads.
 * armed, wasPlaying and takeHits carry the state from one tick to the next.
 */
#include "ui/pages/pads/PadPanel.h"

#include "ui/widgets/processor/ProcessorControls.h"

#include <algorithm>

namespace sv::ui::pads
{
namespace
{
    constexpr int tickMs = 33;
} // namespace

PadPanel::PadPanel (PageContext& c, int t, std::function<void()> close, Frame f)
    : context (c), track (t), onClose (std::move (close)), frame (std::move (f))
{
    setWantsKeyboardFocus (true);
    recordButton.getProperties().set ("primary", true);
    for (auto* b : { &snapButton, &playButton, &recordButton })
    {
        // The keys always reach the panel.
        b->setWantsKeyboardFocus (false);
        b->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (b);
    }
    recordButton.onClick = [this] { toggleRecord(); };
    playButton.onClick = [this] { togglePlay(); };
    snapButton.onClick = [this] { toggleSnap(); };
    // Ticks arrive through the message loop, so none reaches timerCallback before the derived
    // constructor is done.
    startTimer (tickMs);
}

// The largest size includes the margin: in a panel of 1200 by 800, a 940 by 680 frame gives a 900
// by 640 card at (150, 80). A side of 40 px or less gives 0.
juce::Rectangle<int> PadPanel::card() const
{
    const int w = getWidth(), h = getHeight();
    const int cw = std::max (std::min (w, frame.maxWidth) - 40, 0), ch = std::max (std::min (h, frame.maxHeight) - 40, 0);
    return { w / 2 - cw / 2, h / 2 - ch / 2, cw, ch };
}

// The controls hang from the card's right edge: Record ends 64 px from it, and Play and Snap
// follow leftwards with 10 px gaps. Snap starts 408 px from the edge, which the frame's nameCut
// has to clear.
void PadPanel::resized()
{
    const auto c = card();
    closeBox = { c.getRight() - 50, c.getY() + 24, 30, 30 };
    const int y = c.getY() + 22;
    recordButton.setBounds (c.getRight() - 196, y, 132, 36);
    playButton.setBounds (c.getRight() - 282, y, 76, 36);
    snapButton.setBounds (c.getRight() - 408, y, 116, 36);
}

void PadPanel::toggleRecord()
{
    armed = !armed;
    if (armed)
    {
        takeHits.clear();
        status = "Recording: press Play (or play your DAW) and play the pads";
    }
    else
    {
        finishTake();
    }
    repaint();
}

void PadPanel::togglePlay()
{
    if (context.studioLive().songLength > 0)
        context.controls().toggleSong();
}

void PadPanel::toggleSnap()
{
    // A flip in mid-take governs the whole take, hits already played included.
    snap = !snap;
    repaint();
}

bool PadPanel::frameKey (const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        if (onClose)
            onClose();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        togglePlay(); // consumed even without a song
        return true;
    }
    return false;
}

bool PadPanel::padKey (const juce::KeyPress& key, const std::function<void()>& hit)
{
    // insert reports true only for a key not yet in the set, so the repeats of a held key are
    // consumed without a hit.
    if (heldKeys.insert (key.getKeyCode()).second)
        hit();
    return true;
}

bool PadPanel::keyStateChanged (bool)
{
    // Each change rechecks all the held keys, so a release missed while the focus was elsewhere is
    // caught at the next one. Returning false leaves the change to other listeners.
    std::erase_if (heldKeys, [] (int code) { return !juce::KeyPress::isKeyCurrentlyDown (code); });
    return false;
}

bool PadPanel::clickCloses (juce::Point<int> at)
{
    if (!closeBox.contains (at) && card().contains (at))
        return false;
    if (onClose)
        onClose();
    return true;
}

void PadPanel::setText (juce::Button& button, const juce::String& text)
{
    if (button.getButtonText() != text)
        button.setButtonText (text);
}

void PadPanel::tickFrame (juce::uint32 now)
{
    // Key presses need the focus on the panel or a child of it, so a tick takes it back after it
    // was lost.
    if (isShowing() && !hasKeyboardFocus (true))
        grabKeyboardFocus();

    for (const auto& hit : context.takePadHits())
    {
        hitTaken (hit, now);
        // A hit made while the song is stopped still reaches hitTaken, but has no place in the
        // take.
        if (armed && hit.playing)
            takeHits.push_back ({ hit.pad, hit.velocity, hit.beat });
    }

    const auto live = context.studioLive();
    // Checked after the hits, so those taken on the tick that sees the stop still join the take.
    // Only the change from playing to stopped counts, so arming before Play does not end the take.
    // armed stays on, and the next Play fills a new one.
    if (armed && wasPlaying && !live.playing)
        finishTake();
    wasPlaying = live.playing;

    setText (playButton, live.playing ? "Stop" : "Play");
    setText (recordButton, armed && live.playing ? "Recording..." : armed ? "Record: on" : "Record");
    setText (snapButton, snap ? "Snap: 1/16" : "Snap: off");
}

void PadPanel::paintFrame (juce::Graphics& g, const Theme& theme, const juce::String& name, juce::Rectangle<int> help,
                           const std::vector<Help>& sections, double tempo) const
{
    const auto c = card();
    const auto cf = c.toFloat();
    {
        // The opaque card covers the dim's middle.
        juce::Graphics::ScopedSaveState dim (g);
        // The hole is smaller than the card by its corner radius, so the dim still shows outside
        // the rounded corners.
        g.excludeClipRegion (c.reduced (22));
        g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0xb8));
    }
    juce::Path outline;
    outline.addRoundedRectangle (cf, 22.0f);
    {
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (outline);
        g.setColour (theme.inset.interpolatedWith (juce::Colour (0xff09090c), 0.7f));
        g.fillRect (c);
        // These offsets give a radius of sqrt (380 * 380 + 360 * 360), about 523 px, which reaches
        // past the card, so the filled box is cut to it.
        const juce::Point<float> centre (cf.getRight() - 80.0f, cf.getY()), edge (cf.getRight() - 460.0f, cf.getY() + 360.0f);
        g.setGradientFill (
            juce::ColourGradient (theme.accent.withAlpha ((juce::uint8) 0x29), centre, theme.accent.withAlpha (0.0f), edge, true));
        // Transparent past its radius: only the circle's box is filled.
        const float radius = centre.getDistanceFrom (edge);
        g.fillRect (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre).getIntersection (cf));
    }
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
    g.drawRoundedRectangle (cf.reduced (0.5f), 22.0f, 1.0f);

    g.setColour (theme.accentLight);
    g.setFont (mono (10.0f, true, 0.18f));
    g.drawText (frame.title, c.getX() + 28, c.getY() + 24, c.getWidth() - 56, 14, juce::Justification::centredLeft, false);
    g.setColour (theme.text);
    g.setFont (font (26.0f, medium, -0.02f));
    g.drawText (name, c.getX() + 28, c.getY() + 38, std::max (c.getWidth() - 56 - frame.nameCut, 0),
                std::clamp (c.getBottom() - (c.getY() + 38), 0, 40), juce::Justification::centredLeft, true);

    const auto cross = closeBox.toFloat().reduced (9.0f);
    g.setColour (theme.textDim);
    g.drawLine ({ cross.getTopLeft(), cross.getBottomRight() }, 1.6f);
    g.drawLine ({ cross.getBottomLeft(), cross.getTopRight() }, 1.6f);

    // The help column, each band cut to what is left of it.
    for (const auto& section : sections)
    {
        g.setColour (theme.accentLight);
        g.setFont (mono (9.0f, true, 0.16f));
        // help is a copy that the bands use up from the top. A 52 px section takes 84 px with its
        // heading and gaps, so two of them leave 332 of 500.
        g.drawText (section.heading, help.removeFromTop (14), juce::Justification::centredLeft, false);
        help.removeFromTop (4);
        g.setColour (theme.text.withAlpha ((juce::uint8) 0xb2));
        g.setFont (font (12.5f, light, 0.0f));
        g.drawFittedText (section.body, help.removeFromTop (section.height), juce::Justification::topLeft, 5, 1.0f);
        help.removeFromTop (14);
    }
    const auto live = context.studioLive();
    if (armed && live.playing)
    {
        g.setColour (juce::Colour (0xffff5a6e));
        g.setFont (font (20.0f, medium, 0.0f));
        g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x8f  bar ")) + juce::String (recordingBar (live.playPosition, tempo)) +
                        "   " + juce::String ((int) takeHits.size()) + " hits",
                    help.removeFromTop (std::min (30, help.getHeight())), juce::Justification::centredLeft, false);
    }
    if (status.isNotEmpty())
    {
        g.setColour (theme.textDim);
        g.setFont (font (13.0f, medium, 0.0f));
        // Taken from the bottom of what remains, so it cannot overlap the bands above.
        g.drawFittedText (status, help.removeFromBottom (std::min (frame.statusBand, help.getHeight())), juce::Justification::bottomLeft,
                          frame.statusLines, 1.0f);
    }
}
} // namespace sv::ui::pads
