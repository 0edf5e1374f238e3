/*
 * Edits the pitch tuning of one vocal part on a private copy of its settings. A control or a click
 * on the key strip changes the copy, marks it dirty and recomputes the corrected pitch at once;
 * the timer or the destructor later writes the copy back to the song. The sung pitch arrives from
 * a background job, and until then there is nothing to recompute. Because the part is addressed by
 * its track index, its source and name are remembered and compared before each write.
 */
#include "ui/pages/vocals/TunePanel.h"

#include "song/analysis/Tune.h"
#include "ui/pages/vocals/TunePanelLoad.h"
#include "ui/widgets/Guarded.h"
#include "ui/widgets/processor/ProcessorControls.h"

namespace autotune = sv::ui::autotune;

namespace
{
constexpr int tickMs = 33;

sv::song::tune::Settings settingsOf (const sv::song::VocalTune& t)
{
    return { t.key, t.scale, t.speed, t.humanize, t.amount, t.mask };
}
} // namespace

TunePanel::TunePanel (sv::ui::PageContext& c, int t, std::function<void()> close) : context (c), track (t), onClose (std::move (close))
{
    // Clicks on the controls leave the focus here, so Space and Escape always reach the panel.
    setWantsKeyboardFocus (true);

    // The settings, the edit count and the part's identity come from one view, so later
    // comparisons in samePart and timerCallback start from a consistent state.
    const auto view = context.tuneView (track);
    tune = view.tune;
    seenEdits = view.edits;
    takeFile = view.tune.source;
    partName = view.name;

    naturalButton.onClick = [this] { preset (0.35f, 0.45f); };
    extremeButton.onClick = [this] { preset (0.0f, 0.0f); };
    playButton.onClick = [this] { togglePlay(); };
    for (auto* b : { &naturalButton, &extremeButton, &playButton })
        addAndMakeVisible (b);

    // Item ids start at 1 because a ComboBox uses 0 for no selection; the handlers below subtract
    // the 1 again.
    keyBox.addItemList (autotune::noteNames(), 1);
    for (int s = 0; s < sv::song::tune::numScales; ++s)
        scaleBox.addItem (sv::song::tune::scaleName (s), s + 1);
    keyBox.onChange = [this]
    {
        tune.key = keyBox.getSelectedId() - 1;
        markChanged();
    };
    scaleBox.onChange = [this]
    {
        tune.scale = scaleBox.getSelectedId() - 1;
        markChanged();
    };
    for (auto* box : { &keyBox, &scaleBox })
        addAndMakeVisible (box);

    makeDial (speedDial, "retune speed", autotune::speedText);
    makeDial (humanizeDial, "humanize", autotune::humanizeText);
    makeDial (amountDial, "amount", autotune::amountText);
    // Must follow makeDial, which sets this property to 96.
    amountDial.getProperties().set ("size", 64);
    speedDial.onValueChange = [this]
    {
        // The dial runs opposite to the stored value: the natural preset's speed of 0.35 puts it
        // at 0.65, and a speed of 0 turns it fully up.
        tune.speed = 1.0f - (float) speedDial.getValue();
        markChanged();
    };
    humanizeDial.onValueChange = [this]
    {
        tune.humanize = (float) humanizeDial.getValue();
        markChanged();
    };
    amountDial.onValueChange = [this]
    {
        tune.amount = (float) amountDial.getValue();
        markChanged();
    };

    // Reaches only the children added so far, so a new control has to be added above this loop or
    // it can take the keyboard focus.
    for (auto* child : getChildren())
    {
        child->setWantsKeyboardFocus (false);
        child->setMouseClickGrabsKeyboardFocus (false);
    }
    syncControls(); // building the panel changes nothing
    startLoading();
    startTimer (tickMs);
}

TunePanel::~TunePanel()
{
    // Cleared first, so a loading job that is still queued drops its result. Edits the timer has
    // not stored yet are written last.
    alive->store (false);
    stopTimer();
    if (dirty)
        commit();
}

void TunePanel::makeDial (juce::Slider& dial, const juce::String& name, std::function<juce::String (double)> text)
{
    dial.setName (name);
    dial.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    dial.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // A sweep of 270 degrees with its middle at 2 pi, so a value of 0.5 points straight up.
    dial.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    dial.setRange (0.0, 1.0, 0.0);
    dial.getProperties().set ("size", 96);
    dial.setMouseDragSensitivity (240);
    dial.textFromValueFunction = std::move (text);
    addAndMakeVisible (dial);
}

// Sends no notifications, so the change handlers stay silent and showing the settings never marks
// them as edited. Key and scale are clamped for display only; the copy keeps its values.
void TunePanel::syncControls()
{
    keyBox.setSelectedId (std::clamp (tune.key, 0, 11) + 1, juce::dontSendNotification);
    scaleBox.setSelectedId (std::clamp (tune.scale, 0, sv::song::tune::numScales - 1) + 1, juce::dontSendNotification);
    speedDial.setValue (1.0 - tune.speed, juce::dontSendNotification);
    humanizeDial.setValue (tune.humanize, juce::dontSendNotification);
    amountDial.setValue (tune.amount, juce::dontSendNotification);
}

// Each edit passes through here. It restarts the time that commitDue is given, and leaves the
// storing to the timer.
void TunePanel::markChanged()
{
    dirty = true;
    lastChangeMs = clock();
    recompute();
    repaint();
}

void TunePanel::preset (float speed, float humanize)
{
    tune.speed = speed;
    tune.humanize = humanize;
    tune.amount = 1.0f;
    // The controls are moved silently and the change is reported once, not once per dial. Key,
    // scale and mask stay as they were.
    syncControls();
    markChanged();
}

void TunePanel::togglePlay()
{
    if (context.studioLive().songLength > 0)
        context.controls().toggleSong();
}

void TunePanel::recompute()
{
    if (sung.empty())
        return;
    const auto settings = settingsOf (tune);
    correction = sv::song::tune::correction (sung, settings, 1, 1.0 / autotune::frameSeconds);
    targets = sv::song::tune::targets (sung, settings);
    // The present window goes in and the new one replaces it, so the result can depend on the
    // range shown before.
    const auto window = autotune::noteWindow (sung, { pitchLo, pitchHi });
    pitchLo = window.lo;
    pitchHi = window.hi;
}

void TunePanel::takeSung (std::vector<double> pitch)
{
    sung = std::move (pitch);
    recompute();
    repaint();
}

void TunePanel::startLoading()
{
    // A relative or empty path names no file of ours.
    const auto file = juce::File::isAbsolutePath (tune.source) ? juce::File (tune.source) : juce::File();
    juce::Component::SafePointer<TunePanel> self (this);
    context.launchCounted (
        [file, self, alive = alive] (sv::ui::ProcessorJobs& jobs)
        {
            // Shared because the posted callback has to be copyable, while the pitch itself is
            // moved out only once, at the end.
            auto pitch = std::make_shared<std::vector<double>> (autotune::trackTake (file));
            if (!alive->load())
                return;
            jobs.postToProcessor (
                [self, alive, pitch] (sv::ui::ProcessorJobs&)
                {
                    // The panel can go away between the two jobs, so it is checked again here,
                    // right before its only use.
                    if (self != nullptr && alive->load())
                        sv::ui::guarded ("the tuned take", [&] { self->takeSung (std::move (*pitch)); });
                });
        });
}

bool TunePanel::dialHeld() const
{
    return speedDial.isMouseButtonDown() || humanizeDial.isMouseButtonDown() || amountDial.isMouseButtonDown();
}

bool TunePanel::samePart (const sv::song::job::TuneView& view) const
{
    return view.tune.source == takeFile && view.name == partName;
}

void TunePanel::commit()
{
    // Cleared even when the part no longer matches: the edit is then dropped, not tried again on
    // each tick.
    dirty = false;
    // Tracks removed before this one move another part onto its index: it never gets this tuning.
    if (samePart (context.tuneView (track)))
        context.setTune (track, tune);
}

void TunePanel::resized()
{
    const auto c = card();
    const int cy = (int) c.meterY();
    // The close box is a plain rectangle and no child component, so mouseDown has to test for it.
    closeBox = { c.right() - 50, c.top + 24, 30, 30 };
    playButton.setBounds (c.right() - 140, c.top + 22, 76, 36);
    naturalButton.setBounds (c.left + 28, c.top + 96, 110, 36);
    extremeButton.setBounds (c.left + 146, c.top + 96, 110, 36);
    keyBox.setBounds (c.right() - 308, c.top + 96, 80, 36);
    scaleBox.setBounds (c.right() - 218, c.top + 96, 190, 36);
    const float cx = c.centreX();
    speedDial.setBounds ((int) (((float) c.left + cx - 115.0f) / 2.0f) - 85, cy - 85, 170, 170);
    // Centred 50 px left of the middle of the right-hand space to make room for the amount dial.
    // With a card from 0 to 1000 and its centre at 500, this dial spans 672 to 842 and the amount
    // dial starts at 855.
    humanizeDial.setBounds ((int) ((cx + 115.0f + (float) c.right()) / 2.0f) - 135, cy - 85, 170, 170);
    amountDial.setBounds (c.right() - 145, cy - 45, 110, 130);
}

void TunePanel::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    const auto c = card();
    if (closeBox.contains (at) || !c.contains (at))
    {
        if (onClose)
            onClose();
        // Nothing of the panel is touched after onClose, since the callback may destroy it. An
        // unsaved edit stays dirty for the destructor to store.
        return;
    }
    const int pc = autotune::stripKeyAt (c, at.x, at.y);
    if (pc < 0)
        return;
    const int mask = autotune::clickedMask (pc, tune.key, tune.scale, tune.mask);
    // A click that leaves the mask as it was must not count as an edit, or it would cause a
    // needless write.
    if (mask == tune.mask)
        return;
    tune.mask = mask;
    markChanged();
}

bool TunePanel::keyPressed (const juce::KeyPress& key)
{
    // Combinations with a modifier are passed on, so shortcuts such as Ctrl+Space can be handled
    // elsewhere.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;
    if (key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        togglePlay(); // consumed even without a song
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        if (onClose)
            onClose();
        return true;
    }
    return false;
}

void TunePanel::timerCallback()
{
    if (autotune::commitDue (dirty, clock(), lastChangeMs, dialHeld()))
        commit();

    const auto& status = context.status();
    jobBusy = status.editsPending;
    // The part is looked up again only when the song's version has moved, not on each 33 ms tick.
    if (status.songVersion != seenEdits)
    {
        seenEdits = status.songVersion;
        if (const auto view = context.tuneView (track); !view.sourceExists || !samePart (view))
        {
            // The take is gone or another part stands at the index: nothing of this panel reaches it.
            dirty = false;
            if (onClose)
                onClose();
            return;
        }
    }

    const auto text = context.studioLive().playing ? "Stop" : "Play";
    if (playButton.getButtonText() != text)
        playButton.setButtonText (text);
    repaint();
}
