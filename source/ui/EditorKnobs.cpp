// The sound page's own controls: the key and scale steppers, the sampler's buttons, the input meter
// and the fourteen knobs, each tied to one of the processor's parameters.

#include "ui/SkyvendaleEditor.h"

#include "ui/Guarded.h"
#include "ui/pages/sound/SoundPageRules.h"

void SkyvendaleEditor::buildSoundPage()
{
    // 1. A missing parameter gives a stepper without one.
    keyStepper = std::make_unique<Stepper> (processor.parameters.getParameter ("key"), lookAndFeel.theme);
    scaleStepper = std::make_unique<Stepper> (processor.parameters.getParameter ("scale"), lookAndFeel.theme);
    addChildComponent (*keyStepper);
    addChildComponent (*scaleStepper);

    // 2.
    loadSampleButton.onClick = [this] { sv::ui::guarded ("Load sample", [this] { chooseSample(); }); };
    addChildComponent (loadSampleButton);
    oneShotButton.onClick = [this] { sv::ui::guarded ("One-shot instrument", [this] { showOneShotMenu(); }); };
    oneShotButton.setTooltip ("Play a one-shot from your library across the keyboard (keyboard: Play)");
    addChildComponent (oneShotButton);
    chopVocalButton.setTooltip ("Pick a recording of your voice: it's cut into its syllables, one on each key from C3 up. Keyboard: Play.");
    chopVocalButton.onClick = [this] { sv::ui::guarded ("Chop my vocal", [this] { chopMyVocal(); }); };
    addChildComponent (chopVocalButton);
    chopVocalButton.getProperties().set ("warn", true);

    // 3.
    inMeter.setInterceptsMouseClicks (false, false);
    addChildComponent (inMeter);

    // 4.
    for (const auto& spec : sv::ui::sound::knobSpecs())
        addKnob (spec.id, spec.label, spec.size);
}

void SkyvendaleEditor::addKnob (const char* id, const juce::String& label, int size)
{
    auto knob = std::make_unique<Knob>();
    knob->id = id;
    auto& slider = knob->slider;
    slider.setName (label);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    slider.setMouseDragSensitivity (240);
    slider.getProperties().set ("size", size);
    // Only text fields take the keyboard focus (the children of the editor are told so at start-up).
    slider.setWantsKeyboardFocus (false);
    slider.setMouseClickGrabsKeyboardFocus (false);
    knob->addAndMakeVisible (slider);
    knob->setInterceptsMouseClicks (false, true);

    // An id the tree lacks leaves a knob that moves and changes nothing.
    if (auto* parameter = processor.parameters.getParameter (id))
        knob->attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, slider);

    addChildComponent (*knob);
    knobsById[id] = knob.get();
    knobs.push_back (std::move (knob));
}
