#pragma once

// The sound page: the key mode switch, the piano, the preset browser, the sample view and the notes
// to drag, the key and scale steppers, the sampler's buttons and their instruments (a sample, a
// one-shot, a chopped vocal), the input meter and the knobs, with the sentence and the cards painted
// around them. It lies over the whole editor and takes no clicks itself, so its controls keep the
// editor's coordinates: the editor places them from its layout and polls the page. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/Page.h"
#include "ui/pages/sound/OneShotMenu.h"
#include "ui/widgets/MeterBar.h"
#include "ui/widgets/PresetBrowser.h"
#include "ui/widgets/Segmented.h"
#include "ui/widgets/Stepper.h"
#include "ui/widgets/processor/DragNotes.h"
#include "ui/widgets/processor/SampleView.h"
#include "ui/widgets/processor/SoundKeys.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace sv::ui::sound
{
/** What the page's controls ask of the editor: the key mode (behind the editor's exception boundary). */
struct SoundHooks
{
    std::function<int()> keyModeIndex;
    std::function<void (int)> setKeyMode;
};

class SoundPage : public sv::ui::pages::Page
{
public:
    SoundPage (PageContext& context, const Theme*& theme, SoundHooks hooks);
    ~SoundPage() override;

    /** The page switch: the page's controls show on the sound page only. */
    void shown (bool onSound) override;

    /** One tick on any page: the sound page's widgets, or the sample view hidden elsewhere. */
    void poll (bool onSound);
    /** One tick on the sound page: the input meter and the "Chop my vocal" button. */
    void refreshInput();
    /** The "Chop my vocal" button's text and toggle. */
    void refreshChopButton();

    /** A knob: its slider, tied to one parameter by the attachment (none for an id the parameter tree
        lacks). The attachment is declared after the slider, so it goes first. */
    struct Knob : public juce::Component
    {
        juce::String id;
        juce::Slider slider;
        std::unique_ptr<juce::SliderParameterAttachment> attachment;
        void resized() override { slider.setBounds (getLocalBounds()); }
    };
    /** Makes one knob for parameter id (construction only, in the knobs' order). */
    void addKnob (const char* id, const juce::String& label, int size);

    /** The cards, their titles, the captions and the status line, under every child: the editor
        paints them in its own paint on the sound page (the grain view lies on the Texture card). */
    void paintBehind (juce::Graphics& g) const;

    //==============================================================================================
    // The instruments (SoundPageInstruments.cpp). Files are read and prepared on workers the context
    // starts; what they make is published there, and the page hears of it only while it still exists.

    /** "Load sample": the file dialog, then sampleChosen. */
    void chooseSample();
    /** "One-shot instrument": the menu of the library's one-shots, then oneShotChosen. */
    void showOneShotMenu();
    /** "Chop my vocal": ends a running capture, else the chop menu, then chopMenuChosen. */
    void chopMyVocal();

    /** The one-shot menu's model from a copy of the library and the pack switches, read once. */
    OneShotMenuModel currentOneShotMenu() const;
    /** The menus as shown: the one-shot menu of a model, and the chop menu with or without an input. */
    static juce::PopupMenu oneShotMenu (const OneShotMenuModel& model);
    static juce::PopupMenu chopMenu (bool hasInput);

    /** The result handlers of the dialogs and menus. */
    void sampleChosen (const juce::File& file);
    void oneShotChosen (int result, const juce::StringArray& paths);
    void chopMenuChosen (int result);
    void vocalFileChosen (const juce::File& file);
    /** Opens the dialog for a recording to chop. */
    void chopFromFile();

    /** Ends the running capture as a vocal chop: the button at once, the checks, then saving and
        chopping on a worker, with the sentence when it is done. */
    void endVocalCapture();
    /** The poll's step: a capture started from "Record now" that the audio side stopped itself (its
        buffer is full) is ended as a click ends it. */
    void checkVocalCapture();

    /** soundNote for 8 s from now on soundClock. */
    void showSoundNote (const juce::String& text);
    /** soundNote while it is due to show, else empty. */
    juce::String shownSoundNote() const;
    /** The millisecond counter soundNote's expiry is read on (tests move it). */
    std::function<juce::uint32()> soundClock = [] { return juce::Time::getMillisecondCounter(); };

    const Theme*& theme;
    SoundHooks hooks;
    Segmented keyMode;
    SoundKeys soundKeys;
    PresetBrowser presetBrowser;
    SampleView sampleView;
    DragNotes dragNotes;
    std::unique_ptr<Stepper> keyStepper, scaleStepper;
    juce::TextButton loadSampleButton{ "Load sample" }, oneShotButton{ "One-shot instrument" }, chopVocalButton{ "Chop my vocal" };
    juce::String soundNote;
    juce::uint32 soundNoteUntil = 0;
    MeterPair inMeter;
    std::vector<std::unique_ptr<Knob>> knobs;
    std::map<juce::String, Knob*> knobsById;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::Rectangle<int> instrumentCard, mixCard, textureCard, spaceCard; // kept by the layout
    juce::String nowPlayingLine;                                          // rebuilt by the poll
    bool vocalCaptureStarted = false;                                     // the running capture came from "Record now"
    // Each load bumps its target's ticket; a worker's result is handed over only while its ticket is
    // still the newest, so a slow older file never replaces a newer choice.
    std::shared_ptr<std::atomic<unsigned>> sampleTicket = std::make_shared<std::atomic<unsigned>> (0u);
    std::shared_ptr<std::atomic<unsigned>> samplerTicket = std::make_shared<std::atomic<unsigned>> (0u);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundPage)
};
} // namespace sv::ui::sound
