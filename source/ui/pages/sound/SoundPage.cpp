// The sound page's own controls: the key mode, the piano, the preset browser, the sample view, the
// notes to drag, the key and scale steppers, the sampler's buttons, the input meter and the fourteen
// knobs, each tied to one of the processor's parameters; and the cards painted under them.

#include "ui/pages/sound/SoundPage.h"

#include "ui/pages/sound/SoundPageRules.h"
#include "ui/pages/sound/VoiceCapture.h"
#include "ui/widgets/Cards.h"
#include "ui/widgets/Guarded.h"
#include "ui/widgets/processor/ProcessorControls.h"

namespace sv::ui::sound
{
namespace
{
    void setVisibleIfChanged (juce::Component& c, bool visible)
    {
        if (c.isVisible() != visible)
            c.setVisible (visible);
    }

    using cards::card;
    using cards::label;
    using cards::title;
} // namespace

// The key mode's callbacks read the member hooks, since hooksIn has been moved from by then.
// Members are built in the order the class declares them, so theme and hooks must stay declared
// before the widgets that use them. theme is a reference to the caller's pointer: when that
// pointer changes, the next paint uses the new theme.
SoundPage::SoundPage (PageContext& contextIn, const Theme*& themeIn, SoundHooks hooksIn)
    : Page (contextIn), theme (themeIn), hooks (std::move (hooksIn)),
      keyMode (
          { "Play", "Chord" }, [this] { return hooks.keyModeIndex(); }, [this] (int i) { hooks.setKeyMode (i); }, theme),
      soundKeys (context.controls(), theme), presetBrowser (context.parameters().processor, theme), sampleView (context.controls()),
      dragNotes (context.controls())
{
    // Spans the editor and takes no clicks, so its controls keep the editor's coordinates.
    setInterceptsMouseClicks (false, true);
    // addChildComponent leaves the children hidden; shown and poll decide when they appear.
    for (auto* c : std::initializer_list<juce::Component*>{ &keyMode, &soundKeys, &presetBrowser, &sampleView, &dragNotes })
        addChildComponent (c);

    // 1. A missing parameter gives a stepper without one.
    keyStepper = std::make_unique<Stepper> (context.parameters().getParameter ("key"), theme);
    scaleStepper = std::make_unique<Stepper> (context.parameters().getParameter ("scale"), theme);
    addChildComponent (*keyStepper);
    addChildComponent (*scaleStepper);

    // 2.
    loadSampleButton.onClick = guard ("Load sample", [this] { chooseSample(); });
    addChildComponent (loadSampleButton);
    oneShotButton.onClick = guard ("One-shot instrument", [this] { showOneShotMenu(); });
    oneShotButton.setTooltip ("Play a one-shot from your library across the keyboard (keyboard: Play)");
    addChildComponent (oneShotButton);
    chopVocalButton.setTooltip ("Pick a recording of your voice: it's cut into its syllables, one on each key from C3 up. Keyboard: Play.");
    chopVocalButton.onClick = guard ("Chop my vocal", [this] { chopMyVocal(); });
    addChildComponent (chopVocalButton);
    chopVocalButton.getProperties().set ("warn", true);

    // 3.
    inMeter.setInterceptsMouseClicks (false, false);
    addChildComponent (inMeter);

    // 4.
    for (const auto& spec : knobSpecs())
        addKnob (spec.id, spec.label, spec.size);
}

SoundPage::~SoundPage() = default;

// Builds the knob completely before it joins the page: the slider is set up first, then the
// attachment gives it the parameter's range and value, and last the page takes ownership.
void SoundPage::addKnob (const char* id, const juce::String& label, int size)
{
    auto knob = std::make_unique<Knob>();
    knob->id = id;
    auto& slider = knob->slider;
    slider.setName (label);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The angles run clockwise from twelve o'clock: 1.25 pi is 225 degrees and 2.75 pi is 495, a
    // sweep of 270 degrees with the gap at the bottom. The last argument stops a drag at either
    // end instead of wrapping round.
    slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    // A drag of 240 pixels covers the slider's full range.
    slider.setMouseDragSensitivity (240);
    slider.getProperties().set ("size", size);
    // Only text fields take the keyboard focus (the children of the editor are told so at start-up).
    slider.setWantsKeyboardFocus (false);
    slider.setMouseClickGrabsKeyboardFocus (false);
    knob->addAndMakeVisible (slider);
    // The holder itself takes no clicks but lets its slider have them.
    knob->setInterceptsMouseClicks (false, true);

    // An id the tree lacks leaves a knob that moves and changes nothing.
    if (auto* parameter = context.parameters().getParameter (id))
        knob->attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, slider);

    addChildComponent (*knob);
    // The map holds plain pointers into knobs. Each Knob lives on the heap, so growing the vector
    // doesn't move it, but removing one from knobs would leave its entry here dangling. A repeated
    // id would replace the earlier entry.
    knobsById[id] = knob.get();
    knobs.push_back (std::move (knob));
}

// sampleView is left out on purpose of this list: its visibility also depends on the "sound"
// parameter, so poll sets it on the next tick.
void SoundPage::shown (bool onSound)
{
    for (auto* c : std::initializer_list<juce::Component*>{ &soundKeys, &presetBrowser, &loadSampleButton, &oneShotButton, &chopVocalButton,
                                                            &inMeter, &keyMode, &dragNotes })
        c->setVisible (onSound);
    for (auto* stepper : { keyStepper.get(), scaleStepper.get() })
        if (stepper != nullptr)
            stepper->setVisible (onSound);
    for (auto& knob : knobs)
        knob->setVisible (onSound);
}

void SoundPage::refreshInput()
{
    // Taken once, so both bars show the same value.
    const float peak = context.takeInputPeak();
    inMeter.left.tick (peak, juce::Time::getMillisecondCounter());
    inMeter.right.tick (peak, juce::Time::getMillisecondCounter());
    inMeter.repaint();
    refreshChopButton();
}

// Called on each input tick, so the text is compared first and the button repaints for a new text
// only. endVocalCapture may already have reset the text; the comparison then finds nothing to do.
void SoundPage::refreshChopButton()
{
    const auto capture = context.voiceCapture();
    const auto text = chopText (capture.on, capture.length, capture.rate);
    if (chopVocalButton.getButtonText() != text)
    {
        chopVocalButton.setButtonText (text);
        chopVocalButton.repaint();
    }
    // Without dontSendNotification the change of toggle would be reported to the button's
    // listeners like a user's action.
    chopVocalButton.setToggleState (capture.on, juce::dontSendNotification);
}

// Off the sound page this just hides the sample view. On it, the widgets repaint on each tick, and
// the sample view follows the "sound" parameter, which may change without the page being told, for
// instance by automation.
void SoundPage::poll (bool onSound)
{
    if (!onSound)
    {
        setVisibleIfChanged (sampleView, false);
        return;
    }
    soundKeys.repaint();
    presetBrowser.repaint();
    dragNotes.repaint();
    // Null when the tree has no "sound" parameter; the sample view then stays hidden.
    const auto* sound = context.parameters().getRawParameterValue ("sound");
    const bool ownSample = sound != nullptr && showsOwnSample (sound->load());
    setVisibleIfChanged (sampleView, ownSample);
    if (ownSample)
        sampleView.repaint();
    // Clipped to the page, and skipped while the layout has given the card no area. The page isn't
    // opaque, so this also redraws the editor beneath it, where paintBehind puts the title and the
    // status line.
    const auto card = instrumentCard.getIntersection (getLocalBounds());
    if (!card.isEmpty())
        repaint (card);
}

// Draws from the children's bounds and the card rectangles, so the layout must have placed both
// first. Coordinates are used unshifted, which works because the page spans the editor.
void SoundPage::paintBehind (juce::Graphics& g) const
{
    const auto& look = *theme;
    const auto& c = instrumentCard;
    // A margin of 22 on each side: a card 200 wide leaves 156 for text. The clamp keeps a card
    // narrower than 44 from giving a negative width.
    const int innerWidth = std::max (c.getWidth() - 44, 0);
    // The title's height shrinks with a low card: 50 high gives 14, 62 or more gives the full 26.
    const int t = std::min (std::max (c.getHeight() - 36, 0), 26);
    card (g, c, look);
    title (g, "Instrument", { c.getX() + 22, c.getY() + 18, innerWidth, t }, look);
    label (g, nowPlayingLine, { c.getX() + 22, c.getY() + 18 + t + 2, innerWidth, 16 }, look);

    // Gathers the capture, the note with its expiry and the instruments in one value, so that
    // soundStatusLine alone chooses which of them the line shows.
    SoundStatus status;
    status.recordingVoice = context.voiceCapture().on;
    status.soundNote = soundNote;
    status.now = soundClock();
    status.soundNoteUntil = soundNoteUntil;
    const auto playing = context.instruments();
    status.samplerOn = playing.samplerOn;
    status.samplerName = playing.samplerName;
    status.samplerInfo = playing.samplerInfo;
    status.sampleLoaded = playing.sampleLoaded;
    status.sampleName = playing.sampleName;
    status.sampleInfo = playing.sampleInfo;
    g.setFont (font (12.0f, light, 0.0f));
    g.setColour (look.textDim);
    g.drawText (soundStatusLine (status), c.getX() + 22, oneShotButton.getBottom() + 4, innerWidth, 20, juce::Justification::centredLeft,
                true);

    const std::pair<const char*, const juce::Component*> captions[] = { { "key", keyStepper.get() },
                                                                        { "scale", scaleStepper.get() },
                                                                        { "keyboard", &keyMode } };
    for (const auto& [text, control] : captions)
        if (control != nullptr)
        {
            const auto b = control->getBounds();
            // The caption starts 20 above its control and is 16 high, which leaves a gap of 4.
            label (g, text, { b.getX(), b.getY() - 20, b.getWidth(), 16 }, look);
        }

    const std::pair<const char*, const juce::Rectangle<int>*> cards[] = { { "Mix", &mixCard },
                                                                          { "Texture", &textureCard },
                                                                          { "Space", &spaceCard } };
    for (const auto& [name, r] : cards)
    {
        card (g, *r, look);
        title (g, name, { r->getX() + 22, r->getY() + 14, std::max (r->getWidth() - 44, 0), 24 }, look);
    }
}

void SoundPage::showSoundNote (const juce::String& text)
{
    soundNote = text;
    // Kept in 32 bits like the counter it is read against, so the sum wraps as the counter does,
    // about every 49.7 days. Near the wrap the deadline can be a smaller number than the present
    // time.
    soundNoteUntil = soundClock() + soundNoteMilliseconds;
    repaint();
}

juce::String SoundPage::shownSoundNote() const
{
    // Nothing clears soundNote when its time is up; the expiry is judged on each read.
    return noteStillShown (soundNote, soundNoteUntil, soundClock());
}
} // namespace sv::ui::sound
