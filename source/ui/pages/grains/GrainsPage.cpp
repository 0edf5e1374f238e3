/*
 * Builds the grains page's controls and keeps them in step with one settings object that the page
 * reaches through its context. A button's edit stores the settings for undo, writes the new value,
 * then publishes the result and refreshes the controls. The dials split that path: the undo step
 * is taken when a drag starts, and the write and refresh run on each value change. The refresh
 * sets the dials without firing their actions, so it can follow an edit, an undo or the page
 * coming on screen. The timer and the notes the page holds last only while it is shown.
 */
#include "ui/pages/grains/GrainsPage.h"

#include "audio/grains/GrainSettingsJson.h"
#include "ui/widgets/Guarded.h"

namespace
{
namespace rules = sv::ui::grains;

const char* const helpText =
    "A granular instrument. Drop any sound here (or take one from your song or your library) and hold a note: it's played as a "
    "cloud of tiny overlapping slices. hold: position picks where in the sound they come from (drag on the screen). step: the "
    "cells play the chops in time with your song; click one to pick it, drag it sideways to give it another chop, right-click "
    "to copy, paste or switch it off. keys: C3 and up play one chop each. Unlink a knob (the dot under it) to give each chop "
    "its own value. Your computer keys play it too: A S D F G H J K are C3 to C4.";

// The preset list's first entry; the page starts on it.
const char* const firstPresetName = "Init";

// Gives all the page's dials the same look and mouse behaviour. Callers set the range, skew and
// text afterwards, since those differ per dial.
void styleDial (juce::Slider& slider, const juce::String& name, int size)
{
    slider.setName (name);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Angles run clockwise from the top, so the dial starts at 225 degrees (lower left) and ends
    // at 495, which is 135 (lower right): a sweep of 270 degrees. The last argument stops the dial
    // at its ends instead of letting it wrap round.
    slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    // This only attaches a number to the component. The dial's bounds are set in resized().
    slider.getProperties().set ("size", size);
    // A drag of 240 pixels covers the whole range, whatever the dial's size on screen.
    slider.setMouseDragSensitivity (240);
    // The computer keys play the page: no control takes the focus from it.
    slider.setWantsKeyboardFocus (false);
    slider.setMouseClickGrabsKeyboardFocus (false);
}

// Made once: a dial move's change tail runs these on every step of the drag.
const juce::Identifier primaryProperty{ "primary" };
const juce::String syncText{ "sync" }, freeText{ "free" };

// Sets the flag and repaints only when it differs from the stored one. A component without the
// property yet counts as different, so the first call always writes it.
void setPrimary (juce::Component& c, bool on)
{
    auto& properties = c.getProperties();
    if (const auto* now = properties.getVarPointer (primaryProperty); now != nullptr && (bool) *now == on)
        return;
    // Setting a property draws nothing by itself, which is why the repaint follows.
    properties.set (primaryProperty, on);
    c.repaint();
}

void setEnabledIfDiffers (juce::Component& c, bool on)
{
    if (c.isEnabled() != on)
        c.setEnabled (on);
}

// The range and behaviour of one main knob. A step of 0 leaves the dial continuous.
struct KnobSpec
{
    const char* name;
    double low, high, step, midpoint; // a midpoint of 0: no skew
    // Whether a double click, or a click with alt held, puts the dial back to 0.
    bool returnsToZero;
};

// The row order must match the knob indices, because buildKnobs uses one index both for this table
// and for choosing the dial's text. Length, for example, runs from 10 to 1000 in whole steps with
// 180 at half travel.
constexpr KnobSpec knobSpecs[sv::grains::numKnobs] = {
    { "grains", 0.0, 1.0, 0.0, 0.0, false }, { "length", 10.0, 1000.0, 1.0, 180.0, false }, { "position", 0.0, 1.0, 0.0, 0.0, true },
    { "space", 0.0, 1.0, 0.0, 0.0, false },  { "chaos", 0.0, 1.0, 0.0, 0.0, false },        { "tune", -24.0, 24.0, 0.01, 0.0, true }
};
} // namespace

// Builds the controls before the closing followSettings, which writes to them all.
GrainsPage::GrainsPage (sv::ui::PageContext& c, const sv::ui::Theme*& t) : Page (c), theme (t), helpDot ("Grains", helpText)
{
    modeButtons[0].setButtonText ("hold");
    modeButtons[1].setButtonText ("step");
    modeButtons[2].setButtonText ("keys");
    chopsButtons[0].setButtonText ("8");
    chopsButtons[1].setButtonText ("16");

    // The text is stored with the millisecond counter at its arrival, so its age can be measured
    // later. A new message replaces the one before and restarts that age.
    onMessage = [this] (const juce::String& text)
    {
        message = text;
        messageTime = juce::Time::getMillisecondCounter();
        repaint();
    };
    // The page takes the keyboard itself, as the dials and buttons are set to refuse it.
    setWantsKeyboardFocus (true);

    buildKnobs();
    buildSmallDials();
    buildButtons();
    helpDot.setWantsKeyboardFocus (false);
    helpDot.setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (helpDot);

    presetButton.setButtonText (firstPresetName);

    // Fills the controls from the settings that already exist. Going through changeTail here would
    // publish them and mark the preset as changed before anything was edited.
    followSettings();
}

// The settings as JSON after the word "grains". The true keeps the JSON on a single line.
juce::String GrainsPage::settingsLine()
{
    return "grains " + juce::JSON::toString (sv::grains::toVar (settings()), true);
}

GrainsPage::~GrainsPage()
{
    // Stopped first, so no tick can run while the page is being taken down.
    stopTimer();
    // Nothing the page started may keep sounding once it is gone.
    for (int note = 0; note < 128; ++note)
        context.grainsNote (note, 0.0f, false);
    context.setGrainsPageShown (false);
}

sv::grains::Settings& GrainsPage::settings()
{
    // A reference to the context's own object, not a copy: an edit lands in it at once, and
    // changeTail then publishes it.
    return context.grainSettings();
}

void GrainsPage::buildKnobs()
{
    for (int i = 0; i < sv::grains::numKnobs; ++i)
    {
        auto& knob = knobs[(size_t) i];
        const auto& spec = knobSpecs[i];
        // followSettings reads this index back to find the value each dial shows.
        knob.index = i;
        auto& dial = knob.dial;
        styleDial (dial, spec.name, 68);
        dial.setRange (spec.low, spec.high, spec.step);
        // Tune has no skew because its range is even: -24 to 24 already puts 0 at half travel.
        // Length needs one, or half travel would be 505 instead of 180.
        if (spec.midpoint > 0.0)
            dial.setSkewFactorFromMidPoint (spec.midpoint);
        if (spec.returnsToZero)
            dial.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);

        switch (i)
        {
            case sv::grains::knobGrains:
                // Reads sync each time the text is made, so the same value can read differently
                // after a switch. followSettings repaints the knobs for that reason.
                dial.textFromValueFunction = [this] (double v) { return rules::densityText ((float) v, settings().sync); };
                break;
            case sv::grains::knobLength:
                dial.textFromValueFunction = [] (double v) { return rules::lengthText ((float) v); };
                break;
            case sv::grains::knobTune:
                dial.textFromValueFunction = [] (double v) { return rules::tuneText ((float) v); };
                break;
            default:
                dial.textFromValueFunction = [] (double v) { return rules::spacedPercentText ((float) v); };
                break;
        }
        // Taken once per drag, before the first value is written, so undo takes back the whole
        // drag and not one small step of it.
        dial.onDragStart = sv::ui::guard ("grains dial", [this] { beginChange(); });
        dial.onValueChange = sv::ui::guard ("grains dial",
                                            [this, i]
                                            {
                                                // The selected cell goes along because an unlinked
                                                // knob holds a value per cell. followSettings reads
                                                // the value back for the same cell.
                                                rules::editKnob (settings(), i, (float) knobs[(size_t) i].dial.getValue(), selectedCell);
                                                changeTail();
                                            });
        addAndMakeVisible (dial);
    }
}

void GrainsPage::buildSmallDials()
{
    // Sets up one small dial. The set function writes the dial's value into the settings; unlike
    // the main knobs, these values don't depend on the selected cell.
    const auto build = [this] (juce::Slider& dial, const char* name, int size, double low, double high, double step, double midpoint,
                               std::function<juce::String (double)> text, std::function<void (sv::grains::Settings&, float)> set)
    {
        styleDial (dial, name, size);
        dial.setRange (low, high, step);
        if (midpoint > 0.0)
            dial.setSkewFactorFromMidPoint (midpoint);
        dial.textFromValueFunction = std::move (text);
        dial.onDragStart = sv::ui::guard ("grains dial", [this] { beginChange(); });
        // The dial is captured by reference, so it must outlive its own callback. The dials passed
        // in below are members of the page.
        dial.onValueChange = sv::ui::guard ("grains dial",
                                            [this, &dial, set = std::move (set)]
                                            {
                                                set (settings(), (float) dial.getValue());
                                                changeTail();
                                            });
        addAndMakeVisible (dial);
    };
    const auto hz = [] (double v) { return rules::hzText ((float) v); };
    const auto percent = [] (double v) { return rules::percentText ((float) v); };

    // The skew gives low frequencies more travel: 200 Hz sits halfway, so 20 to 200 takes as much
    // of the dial as 200 to 2000.
    build (lowCutDial, "low cut", 44, 20.0, 2000.0, 0.0, 200.0, hz, [] (auto& s, float v) { s.hpHz = v; });
    build (highCutDial, "high cut", 44, 400.0, 20000.0, 0.0, 4000.0, hz, [] (auto& s, float v) { s.lpHz = v; });
    build (resDial, "res", 44, 0.0, 1.0, 0.0, 0.0, percent,
           [] (auto& s, float v)
           {
               // One dial drives the resonance of both filters. Keep the two writes together,
               // since followSettings shows only lpRes and stands it for both.
               s.hpRes = v;
               s.lpRes = v;
           });
    build (driveDial, "drive", 44, 0.0, 1.0, 0.0, 0.0, percent, [] (auto& s, float v) { s.drive = v; });
    build (mixDial, "mix", 44, 0.0, 1.0, 0.0, 0.0, percent, [] (auto& s, float v) { s.filterMix = v; });
    build (
        outputDial, "output", 56, -30.0, 6.0, 0.1, 0.0, [] (double v) { return rules::outputText ((float) v); },
        [] (auto& s, float v) { s.outputDb = v; });
    // 0 dB is unchanged level, and lies off centre in a range of -30 to 6.
    outputDial.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
}

// Wires up one button. A null tooltip leaves the button without one.
void GrainsPage::addButtonWithTip (juce::TextButton& button, const char* tooltip, std::function<void()> click)
{
    button.setWantsKeyboardFocus (false);
    button.setMouseClickGrabsKeyboardFocus (false);
    button.onClick = sv::ui::guard ("grains button", std::move (click));
    if (tooltip != nullptr)
        button.setTooltip (tooltip);
    addAndMakeVisible (button);
}

void GrainsPage::buildButtons()
{
    using S = sv::grains::Settings;
    addButtonWithTip (presetButton, "Presets: Brakkensol's starting points, then yours", [this] { showPresetMenu(); });
    addButtonWithTip (prevPresetButton, nullptr, [this] { pickPreset (presetIndex - 1); });
    addButtonWithTip (nextPresetButton, nullptr, [this] { pickPreset (presetIndex + 1); });
    addButtonWithTip (saveButton, "Save what you've made as a preset", [this] { showSaveDialog(); });
    addButtonWithTip (loadButton, "Load a sound from your computer (or just drop one on the screen)", [this] { chooseSound(); });
    addButtonWithTip (songButton, "Play one of your song's tracks as grains", [this] { showSongMenu(); });
    addButtonWithTip (libraryButton, "Search your sample library", [this] { showLibrary(); });
    addButtonWithTip (addButton, "Record it into your song as a new track (holding a note, in time with the song)",
                      [this] { addToSong(); });
    addButton.getProperties().set ("primary", true);
    addButtonWithTip (holdButton, "Hold a note (C3) so you can hear it without a keyboard",
                      [this]
                      {
                          // Plays, changes no setting: no undo step, no " *". A full note ring drops the
                          // event, and the button still shows the new state.
                          holding = !holding;
                          // The new state doubles as note on and note off, so holding must flip
                          // before this call. Hiding the page sends the same note off.
                          context.grainsNote (60, 0.85f, holding);
                          followSettings();
                      });

    const char* const modeTips[] = { "hold: grains come from where position puts them; drag on the screen to move through the sound",
                                     "step: the cells play the chops in turn, in time with your song",
                                     "keys: C3 and up play one chop each, like a sampler" };
    // The loop number is the mode's own value and is captured by copy, so each button keeps its
    // own. followSettings compares against the same numbers.
    for (int m = 0; m < 3; ++m)
        addButtonWithTip (modeButtons[(size_t) m], modeTips[m], [this, m] { change ([m] (S& s) { s.mode = m; }); });

    addButtonWithTip (chopsButtons[0], nullptr,
                      [this]
                      {
                          change (
                              [this] (S& s)
                              {
                                  s.chops = 8;
                                  // With 8 chops the cells are 0 to 7, so a selection of 12 moves
                                  // to 7 and one of 3 stays. It happens inside the edit, before
                                  // the refresh reads the selected cell to fill the knobs.
                                  selectedCell = juce::jmin (selectedCell, 7);
                              });
                      });
    addButtonWithTip (chopsButtons[1], nullptr, [this] { change ([] (S& s) { s.chops = 16; }); });

    // The clock is an index that grows as steps get slower. Slower adds 1 and faster takes 1 away,
    // both held within 0 to this last index.
    const int slowest = sv::grains::numSteps - 1;
    addButtonWithTip (slowerButton, "slower steps",
                      [this, slowest] { change ([slowest] (S& s) { s.clock = juce::jlimit (0, slowest, s.clock + 1); }); });
    addButtonWithTip (fasterButton, "faster steps",
                      [this, slowest] { change ([slowest] (S& s) { s.clock = juce::jlimit (0, slowest, s.clock - 1); }); });
    addButtonWithTip (resetButton, "every cell on, each on its own chop again",
                      [this]
                      {
                          // Resets only which cells are on and which chop each plays; the cells'
                          // knob values stay.
                          change (
                              [] (S& s)
                              {
                                  s.cellOn = S::allOn();
                                  s.cellChop = S::identityCells();
                              });
                      });
    addButtonWithTip (undoButton, nullptr, [this] { undo(); });
    addButtonWithTip (redoButton, nullptr, [this] { redo(); });
    // The tempo is read at the click, not when the button is built, so it follows the song open at
    // that moment.
    addButtonWithTip (syncButton, "sync: grains on your song's beat (a note value). free: so many a second.",
                      [this] { change ([tempo = songTempo()] (S& s) { rules::toggleSync (s, tempo); }); });

    // The shape wraps; a shape from outside 0..4 (a host or an old state) still lands inside.
    const auto wrapShape = [] (int env, int by) { return ((env + by) % sv::grains::numEnvs + sv::grains::numEnvs) % sv::grains::numEnvs; };
    // In C++ the remainder keeps the sign, hence the second addition. With 5 shapes, going back
    // from 0 gives -1, then 4; going on from 4 gives 5, then 0.
    addButtonWithTip (shapePrevButton, nullptr, [this, wrapShape] { change ([wrapShape] (S& s) { s.env = wrapShape (s.env, -1); }); });
    addButtonWithTip (shapeNextButton, nullptr, [this, wrapShape] { change ([wrapShape] (S& s) { s.env = wrapShape (s.env, 1); }); });
    addButtonWithTip (reverseButton, "every grain played backwards", [this] { change ([] (S& s) { s.reverse = !s.reverse; }); });
    addButtonWithTip (chokeButton, "a new note cuts the one before", [this] { change ([] (S& s) { s.choke = !s.choke; }); });
    addButtonWithTip (lowCutButton, "the low cut (high-pass): clears the low end", [this] { change ([] (S& s) { s.hpOn = !s.hpOn; }); });
    addButtonWithTip (highCutButton, "the high cut (low-pass): softens the top", [this] { change ([] (S& s) { s.lpOn = !s.lpOn; }); });
}

// The open song's tempo, or 120 when no song is open.
double GrainsPage::songTempo() const
{
    const auto& status = context.status();
    return status.songOpen ? status.song.bpm : 120.0;
}

// Runs a whole edit as one undo step. The edit function should only write settings, since storing,
// publishing and refreshing happen around it.
void GrainsPage::change (const std::function<void (sv::grains::Settings&)>& edit)
{
    beginChange();
    edit (settings());
    changeTail();
}

// The shared end of edits, undo and redo. The changed flag must be set before followSettings,
// which puts the mark on the preset's name and refreshes the undo and redo buttons.
void GrainsPage::changeTail()
{
    context.publishGrainSettings();
    changed = true;
    followSettings();
    repaint();
}

// Must run before the settings are written, otherwise the history would store the new values as
// the ones to go back to.
void GrainsPage::beginChange()
{
    history.push (settings());
}

void GrainsPage::undo()
{
    // The history writes the earlier settings straight into the live object. With nothing to take
    // back, the page is left as it was. There is no beginChange here, as an undo is not a new
    // edit.
    if (!history.undo (settings()))
        return;
    changeTail();
}

void GrainsPage::redo()
{
    if (!history.redo (settings()))
        return;
    changeTail();
}

// Starts and stops what the page does while visible. A repeated call with the same state does
// nothing, so the timer isn't restarted and the focus isn't taken again.
void GrainsPage::shown (bool isShown)
{
    if (isShown == onScreen)
        return;
    onScreen = isShown;
    if (isShown)
    {
        // An interval of 33 ms gives about 30 ticks a second.
        startTimer (33);
        syncControls();
        // A component can take the focus only when it and its parents are really on screen, which
        // being told it is shown doesn't guarantee.
        if (isShowing())
            grabKeyboardFocus();
        return;
    }
    stopTimer();
    // Once the page is hidden, a key's release may no longer reach it, so the notes are ended here
    // and then forgotten.
    for (const auto note : heldNotes)
        context.grainsNote (note, 0.0f, false);
    heldNotes.clear();
    if (holding)
    {
        // Cleared before syncControls below, so the hold button is also drawn as off when the page
        // returns.
        holding = false;
        context.grainsNote (60, 0.85f, false);
    }
    syncControls();
}

void GrainsPage::syncControls()
{
    calls.add ("syncControls");
    followSettings();
}

// Copies the settings into the controls, one way only. It runs on every step of a drag, so the
// helpers it uses skip controls that already show the right state.
void GrainsPage::followSettings()
{
    const auto& s = settings();

    // 1-2. The dials, without their actions.
    for (auto& knob : knobs)
        knob.dial.setValue (rules::shownKnob (s, knob.index, selectedCell), juce::dontSendNotification);
    // Without dontSendNotification, setting a dial would run its onValueChange, which publishes,
    // marks the preset as changed and comes back here.
    outputDial.setValue (s.outputDb, juce::dontSendNotification);
    lowCutDial.setValue (s.hpHz, juce::dontSendNotification);
    highCutDial.setValue (s.lpHz, juce::dontSendNotification);
    resDial.setValue (s.lpRes, juce::dontSendNotification);
    driveDial.setValue (s.drive, juce::dontSendNotification);
    mixDial.setValue (s.filterMix, juce::dontSendNotification);
    for (auto& knob : knobs)
        knob.dial.repaint(); // the density's text follows sync even when its value stays

    // 3-4. What is on.
    for (int m = 0; m < 3; ++m)
        setPrimary (modeButtons[(size_t) m], s.mode == m);
    // Any count other than 16 lights the 8 button, so one of the two is always lit, even for a
    // value neither button sets.
    setPrimary (chopsButtons[0], s.chops != 16);
    setPrimary (chopsButtons[1], s.chops == 16);
    setPrimary (syncButton, s.sync);
    setPrimary (reverseButton, s.reverse);
    setPrimary (chokeButton, s.choke);
    setPrimary (lowCutButton, s.hpOn);
    setPrimary (highCutButton, s.lpOn);
    setPrimary (holdButton, holding);
    const auto& syncLabel = s.sync ? syncText : freeText;
    if (syncButton.getButtonText() != syncLabel)
        syncButton.setButtonText (syncLabel);

    // 5. What can be used.
    setEnabledIfDiffers (lowCutDial, s.hpOn);
    setEnabledIfDiffers (highCutDial, s.lpOn);
    // The step speed can be changed only in step mode.
    setEnabledIfDiffers (slowerButton, s.mode == sv::grains::modeStep);
    setEnabledIfDiffers (fasterButton, s.mode == sv::grains::modeStep);
    setEnabledIfDiffers (undoButton, history.canUndo());
    setEnabledIfDiffers (redoButton, history.canRedo());

    // 6. The preset's name, " *" while changed.
    // Worked out again only when the name or the mark moved (a drag runs this on every step).
    if (presetButton.getButtonText() != presetShown || changed != presetMarked)
    {
        // The button's own text is the input, so it may already carry the mark. After an edit
        // "Init" becomes "Init *"; on the next drag step both the text and the flag match what was
        // remembered, and this block is skipped.
        const auto presetName = rules::presetText (presetButton.getButtonText(), changed);
        if (presetButton.getButtonText() != presetName)
            presetButton.setButtonText (presetName);
        presetShown = presetName;
        presetMarked = changed;
    }

    followAddButton();
}

// Kept apart from the rest of the refresh because its conditions lie outside the settings and can
// change without an edit.
void GrainsPage::followAddButton()
{
    // Adding needs a sound, an open song and no recording under way; no status is read without a sound.
    const bool canAdd = context.grainsSoundLoaded() && !busy && context.status().songOpen;
    setEnabledIfDiffers (addButton, canAdd);
}

// Places each control from one layout worked out from the page's size, so positions are changed
// there and not here.
void GrainsPage::resized()
{
    calls.add ("resized", getWidth(), getHeight());
    const auto l = rules::layout (getWidth(), getHeight());
    prevPresetButton.setBounds (l.prevPreset);
    presetButton.setBounds (l.preset);
    nextPresetButton.setBounds (l.nextPreset);
    saveButton.setBounds (l.save);
    helpDot.setBounds (l.helpDot);
    loadButton.setBounds (l.load);
    songButton.setBounds (l.song);
    libraryButton.setBounds (l.library);
    holdButton.setBounds (l.hold);
    addButton.setBounds (l.add);
    for (size_t i = 0; i < modeButtons.size(); ++i)
        modeButtons[i].setBounds (l.modes[i]);
    for (size_t i = 0; i < chopsButtons.size(); ++i)
        chopsButtons[i].setBounds (l.chops[i]);
    slowerButton.setBounds (l.slower);
    fasterButton.setBounds (l.faster);
    resetButton.setBounds (l.reset);
    undoButton.setBounds (l.undo);
    redoButton.setBounds (l.redo);
    syncButton.setBounds (l.sync);
    for (size_t k = 0; k < knobs.size(); ++k)
    {
        knobs[k].dial.setBounds (l.knobs[k]);
        // A link dot is a plain rectangle and not a component, so it is stored for the page to use
        // instead of being given bounds.
        knobs[k].dot = l.dots[k];
    }
    reverseButton.setBounds (l.reverse);
    chokeButton.setBounds (l.choke);
    shapePrevButton.setBounds (l.shapePrev);
    shapeNextButton.setBounds (l.shapeNext);
    lowCutButton.setBounds (l.lowCut);
    highCutButton.setBounds (l.highCut);
    // The order must match the layout's filterDials, which are taken by position.
    juce::Slider* small[] = { &lowCutDial, &highCutDial, &resDial, &driveDial, &mixDial };
    for (size_t k = 0; k < 5; ++k)
        small[k]->setBounds (l.filterDials[k]);
    outputDial.setBounds (l.output);
}
