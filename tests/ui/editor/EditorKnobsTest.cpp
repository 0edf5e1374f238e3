// The sound page's knobs and controls on an editor over the processor's harness: the fourteen knobs
// in order, each slider tied to its parameter both ways (a drag in one gesture, the host's change,
// the double-click back to the default), a knob with an id the processor lacks, and the buttons.

#include "plugin/PluginSong.h"

#include "song/files/AppFolder.h"
#include "ui/EditorLayoutRules.h"
#include "ui/SkyvendaleEditor.h"

namespace
{
using svtest::GestureCount;

struct Shell
{
    Shell() { svtest::skipTheTour(); }

    // The component is passed as both the event's target and its originator. downAt and dragged
    // are given separately because a handler measures a drag from the press point, not from the
    // event before.
    juce::MouseEvent event (juce::Component& on, float x, float y, juce::Point<float> downAt, bool dragged, int clicks = 1)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, juce::ModifierKeys::leftButtonModifier, 1.0f,
                                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &on, &on,
                                 juce::Time::getCurrentTime(), downAt, juce::Time::getCurrentTime(), clicks, dragged);
    }

    // Presses the slider's middle and drags up by dy pixels.
    void dragUp (juce::Slider& slider, float dy)
    {
        // Component y grows downwards, so dragging up subtracts dy. The release repeats the drag's
        // end point, which adds no further movement.
        const auto c = slider.getLocalBounds().getCentre().toFloat();
        slider.mouseDown (event (slider, c.x, c.y, c, false));
        slider.mouseDrag (event (slider, c.x, c.y - dy, c, true));
        slider.mouseUp (event (slider, c.x, c.y - dy, c, true));
    }

    // The order of these members matters: p refers into the host and the editor is built on p.
    // Destruction runs backwards, so the editor goes while its processor still exists.
    sv::plugin::HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();
    SkyvendaleEditor editor{ p };
};

TEST (EditorKnobs, FourteenKnobsInOrderEachNamedSizedRotaryAndTiedToItsParameter)
{
    Shell shell;
    auto& e = shell.editor;
    const struct
    {
        const char* id;
        const char* label;
        int size;
    } want[] = {
        { "pad", "chords", 52 },      { "drops", "melody", 52 },        { "bass", "bass", 52 },         { "grain", "grain", 84 },
        { "texture", "scatter", 56 }, { "sparkle", "sparkle", 56 },     { "position", "position", 56 }, { "warmth", "warmth", 50 },
        { "echo", "echo", 50 },       { "space", "space", 50 },         { "shimmer", "shimmer", 50 },   { "atmos", "atmos", 50 },
        { "gain", "output", 50 },     { "nostalgia", "nostalgia", 50 },
    };
    // Both sizes are asserted before the loop, since it indexes knobs by the table's positions and
    // a shorter list would be read past its end.
    ASSERT_EQ (e.soundPage.knobs.size(), std::size (want));
    ASSERT_EQ (e.soundPage.knobsById.size(), std::size (want));
    for (size_t i = 0; i < std::size (want); ++i)
    {
        const auto& knob = *e.soundPage.knobs[i];
        const auto& slider = knob.slider;
        EXPECT_EQ (knob.id, want[i].id);
        // The same index is used for the layout's id list, so a knob added or moved here needs the
        // same change in knobIds.
        EXPECT_EQ (juce::String (sv::ui::layout::knobIds[i]), want[i].id);
        EXPECT_EQ (e.soundPage.knobsById.at (want[i].id), e.soundPage.knobs[i].get());
        EXPECT_EQ (slider.getName(), want[i].label);
        EXPECT_EQ ((int) slider.getProperties()["size"], want[i].size) << want[i].id;
        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        const auto rotary = slider.getRotaryParameters();
        // JUCE measures these angles clockwise from twelve o'clock. From 1.25 pi to 2.75 pi is a
        // sweep of 1.5 pi, or 270 degrees, with the gap at the bottom.
        EXPECT_FLOAT_EQ (rotary.startAngleRadians, 1.25f * juce::MathConstants<float>::pi);
        EXPECT_FLOAT_EQ (rotary.endAngleRadians, 2.75f * juce::MathConstants<float>::pi);
        EXPECT_TRUE (rotary.stopAtEnd);
        EXPECT_NE (knob.attachment, nullptr) << want[i].id;
        EXPECT_EQ (knob.getParentComponent(), &e.soundPage);
        // A click on a knob must not take the keyboard focus, or the editor's piano keys would
        // stop after the first turn.
        EXPECT_FALSE (slider.getWantsKeyboardFocus());
    }

    for (const auto page : { sv::ui::Page::write, sv::ui::Page::sound, sv::ui::Page::studio })
    {
        e.setPage (page);
        for (const auto& knob : e.soundPage.knobs)
            EXPECT_EQ (knob->isVisible(), page == sv::ui::Page::sound) << knob->id;
    }
}

TEST (EditorKnobs, ADragMovesTheParameterInOneGestureAndTheHostMovesTheKnob)
{
    Shell shell;
    auto& e = shell.editor;
    e.setPage (sv::ui::Page::sound);
    auto* grain = shell.p.parameters.getParameter ("grain");
    ASSERT_NE (grain, nullptr);
    GestureCount gestures;
    // The listener is a local that is destroyed before the shell, so it has to be removed at the
    // end of the test or the parameter would keep a dangling pointer.
    grain->addListener (&gestures);
    auto& slider = e.soundPage.knobsById.at ("grain")->slider;
    // getValue is normalised to 0..1 while the slider works in the parameter's own units, hence
    // the conversion before the two are compared.
    const auto before = grain->convertFrom0to1 (grain->getValue());
    EXPECT_DOUBLE_EQ (slider.getValue(), before);

    shell.dragUp (slider, 60.0f); // a quarter of the 240-pixel range
    const auto after = grain->convertFrom0to1 (grain->getValue());
    EXPECT_GT (after, before);
    // The distance is compared in normalised terms because 60 of 240 pixels is 0.25 of the
    // slider's travel, whatever the parameter's units or skew.
    EXPECT_NEAR (grain->getValue() - grain->convertTo0to1 (before), 0.25f, 0.02f);
    EXPECT_DOUBLE_EQ (slider.getValue(), after);
    // One begin and one end for the whole drag let a host record it as a single automation move.
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);

    // The host's automation moves the knob.
    grain->setValueNotifyingHost (0.9f);
    EXPECT_NEAR (slider.getValue(), grain->convertFrom0to1 (0.9f), 1e-3);
    grain->removeListener (&gestures);
}

TEST (EditorKnobs, ADoubleClickOnOutputReturnsGainToZeroDecibels)
{
    Shell shell;
    auto& e = shell.editor;
    e.setPage (sv::ui::Page::sound);
    auto* gain = shell.p.parameters.getParameter ("gain");
    ASSERT_NE (gain, nullptr);
    // setValueNotifyingHost takes 0..1, so the -12 is converted first. The assertion on the slider
    // then proves that it starts away from the value the double-click should restore.
    gain->setValueNotifyingHost (gain->convertTo0to1 (-12.0f));
    auto& slider = e.soundPage.knobsById.at ("gain")->slider;
    ASSERT_NEAR (slider.getValue(), -12.0, 1e-3);
    ASSERT_EQ (slider.getName(), "output");

    const auto c = slider.getLocalBounds().getCentre().toFloat();
    slider.mouseDoubleClick (shell.event (slider, c.x, c.y, c, false, 2));
    EXPECT_NEAR (gain->convertFrom0to1 (gain->getValue()), 0.0f, 1e-4f);
    EXPECT_NEAR (slider.getValue(), 0.0, 1e-4);
}

TEST (EditorKnobs, AKnobForAnUnknownIdMovesAndChangesNothing)
{
    Shell shell;
    auto& e = shell.editor;
    // addKnob still makes and registers the knob when the processor has no such parameter. Only
    // the attachment stays null, so code using it has to allow for that.
    e.soundPage.addKnob ("no such parameter", "ghost", 50);
    ASSERT_EQ (e.soundPage.knobs.size(), 15u);
    auto& ghost = *e.soundPage.knobsById.at ("no such parameter");
    EXPECT_EQ (ghost.attachment, nullptr);
    // The layout has no rectangle for this id, so the knob gets its bounds by hand. Without a size
    // there would be no middle to press and no travel to drag over.
    ghost.setBounds (0, 0, 80, 100);
    ghost.setVisible (true);

    std::vector<float> values;
    for (auto* parameter : shell.p.getParameters())
        values.push_back (parameter->getValue());
    shell.dragUp (ghost.slider, 120.0f);
    // The ghost's slider must really have moved, otherwise the unchanged parameters below would
    // prove nothing.
    EXPECT_GT (ghost.slider.getValue(), 0.0);
    // The values are compared exactly, without a tolerance, because no parameter may be written at
    // all, not even with a rounded copy of its own value.
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ (shell.p.getParameters()[(int) i]->getValue(), values[i]) << i;
}

TEST (EditorKnobs, TheSoundPagesButtonsSteppersAndMeter)
{
    Shell shell;
    auto& e = shell.editor;
    ASSERT_NE (e.soundPage.keyStepper, nullptr);
    ASSERT_NE (e.soundPage.scaleStepper, nullptr);
    EXPECT_EQ (e.soundPage.keyStepper->getParentComponent(), &e.soundPage);
    EXPECT_EQ (e.soundPage.oneShotButton.getTooltip(), "Play a one-shot from your library across the keyboard (keyboard: Play)");
    EXPECT_EQ (e.soundPage.chopVocalButton.getTooltip(),
               "Pick a recording of your voice: it's cut into its syllables, one on each key from C3 up. Keyboard: Play.");
    EXPECT_TRUE ((bool) e.soundPage.chopVocalButton.getProperties()["warn"]);
    // Both flags start true, so the false expected below can only have come from the call.
    bool clicksSelf = true, clicksChildren = true;
    e.soundPage.inMeter.getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf);

    e.setPage (sv::ui::Page::sound);
    // The casts give the list one element type, since a braced list of different pointer types
    // can't be deduced.
    for (juce::Component* c : { (juce::Component*) e.soundPage.keyStepper.get(), (juce::Component*) e.soundPage.scaleStepper.get(),
                                (juce::Component*) &e.soundPage.loadSampleButton, (juce::Component*) &e.soundPage.oneShotButton,
                                (juce::Component*) &e.soundPage.chopVocalButton, (juce::Component*) &e.soundPage.inMeter })
        EXPECT_TRUE (c->isVisible());
}
} // namespace
