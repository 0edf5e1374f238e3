#include "ui/pages/export/HandOffRow.h"

#include "ui/pages/export/HostTexts.h"

HandOffRow::HandOffRow (sv::ui::PageContext& c)
    : Page (c), pills{ { FilePill ("drag midi", [this] { return midiFiles(); }), FilePill ("drag stems", [this] { return stemFiles(); }),
                         FilePill ("drag mix", [this] { return mixFiles(); }), FilePill ("locators", [this] { return locatorFiles(); }),
                         FilePill ("folder", [this] { return songFolderFiles(); }),
                         FilePill ("export", [this] { return exportPillFiles(); }) } },
      helpDots{ { HelpDot ("Drag MIDI",
                           "Every MIDI part of the song in one drag: the drums, the 808, the hook, every played part, and the chords and "
                           "bass your loops play (read from them). Drop it in your DAW and each part lands on its own MIDI track, with the "
                           "song's sections as markers."),
                  HelpDot ("Drag stems or the mix",
                           "Stems: every track as its own audio file, at bar 1, as you hear it (a track's effects are recorded in when it "
                           "has any). Mix: the whole song in one file; with a master picked, it's the mastered version."),
                  HelpDot ("Locators",
                           "DAWs can't take locators from a dropped file, so this is a small helper device for Ableton Live Suite. Drag it "
                           "onto any track once and press 'place song locators': your sections appear as named locators, and they follow "
                           "when you change sections here. 'build song tracks' brings every track into Live.") } }
{
    setInterceptsMouseClicks (false, true);

    pills[dragStemsPill].dragFiles = [this] { return stemFilesForDrag(); };
    pills[dragMixPill].dragFiles = [this] { return mixFileForDrag(); };
    pills[dragMidiPill].dragFiles = [this] { return writeAllMidi(); };
    pills[dragMidiPill].setTooltip (
        "Every MIDI part in one drag: drums, 808, hook, bass lines, and the chords + bass your loops play. Each "
        "lands on its own MIDI track, sections as markers.");
    pills[exportPill].setTooltip ("Save the mix, the stems or the MIDI as WAV, AIFF, FLAC or M4A, in a folder you choose");
    pills[exportPill].onClick = [this] { openExport(); };

    const auto host = sv::ui::hostOf (context.loadedAs(), juce::PluginHostType());
    pills[locatorsPill].setTooltip (sv::ui::locatorsTooltip (host));
    if (sv::ui::locatorsClickShowsSections (host))
        pills[locatorsPill].onClick = [this] { showSectionBars(); };
    for (auto& pill : pills)
        addChildComponent (pill);
    for (auto& dot : helpDots)
        addChildComponent (dot);
}

HandOffRow::~HandOffRow()
{
    // The panels go before the row they cover.
    sectionsPanel.reset();
    exportPanel.reset();
}

void HandOffRow::shown (bool isShown)
{
    for (auto& pill : pills)
        pill.setVisible (isShown);
    for (auto& dot : helpDots)
        dot.setVisible (isShown);
}

void HandOffRow::refresh (const sv::ui::Tick&)
{
    for (auto& pill : pills)
        pill.repaint();
}

void HandOffRow::openExport()
{
    auto* editor = getParentComponent();
    if (exportPanel != nullptr || editor == nullptr || !context.status().songOpen)
        return;
    // The panel goes in a call posted after the event that closed it, never inside its own handler.
    exportPanel = std::make_unique<ExportPanel> (context,
                                                 [this, self = juce::Component::SafePointer<HandOffRow> (this)]
                                                 {
                                                     context.post (
                                                         [self]
                                                         {
                                                             if (self != nullptr)
                                                                 self->exportPanel.reset();
                                                         });
                                                 });
    editor->addAndMakeVisible (*exportPanel);
    exportPanel->setBounds (editor->getLocalBounds());
    exportPanel->toFront (false);
    if (exportPanel->isShowing()) // an editor with no window (headless) has no focus to give
        exportPanel->grabKeyboardFocus();
}

void HandOffRow::resized()
{
    // The row spans the editor, so the panel over the editor follows its size.
    if (exportPanel != nullptr)
        exportPanel->setBounds (getBounds());
}

void HandOffRow::showSectionBars() {}

juce::StringArray HandOffRow::midiFiles() const
{
    return {};
}

juce::StringArray HandOffRow::writeAllMidi()
{
    return {};
}

juce::StringArray HandOffRow::stemFiles() const
{
    return {};
}

juce::StringArray HandOffRow::stemFilesForDrag()
{
    return {};
}

juce::StringArray HandOffRow::mixFiles() const
{
    return {};
}

juce::StringArray HandOffRow::mixFileForDrag()
{
    return {};
}

juce::StringArray HandOffRow::locatorFiles() const
{
    return {};
}

juce::StringArray HandOffRow::songFolderFiles() const
{
    return {};
}

juce::StringArray HandOffRow::exportPillFiles() const
{
    return {};
}
