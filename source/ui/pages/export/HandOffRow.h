#pragma once

// The hand-off row under the song on the WRITE page: the pills that drag the song's MIDI, stems and
// mix out or open its folder, the locators for the host, the export button, their help dots, and the
// export and sections panels they open. It spans its parent and takes no clicks of its own, so its
// pieces sit where the editor lays them out. The pills' files are stand-ins so far (none). Message
// thread.

#include "ui/pages/common/Page.h"
#include "ui/pages/export/ExportPanel.h"
#include "ui/pages/export/SectionsPanel.h"
#include "ui/widgets/FilePill.h"
#include "ui/widgets/Help.h"

#include <array>
#include <memory>

class HandOffRow : public sv::ui::pages::Page
{
public:
    /** The pills in table order. */
    enum Pill
    {
        dragMidiPill,
        dragStemsPill,
        dragMixPill,
        locatorsPill,
        folderPill,
        exportPill
    };

    explicit HandOffRow (sv::ui::PageContext& context);
    ~HandOffRow() override;

    /** The pills and their dots show on the WRITE page only. */
    void shown (bool isShown) override;
    /** Pages 0-1: the pills follow the song's files. */
    void refresh (const sv::ui::Tick& tick) override;

    /** The export panel over the editor (this row's parent), unless one is open or no song is. */
    void openExport();
    void showSectionBars(); // later
    void resized() override;

    // The pills' files (later).
    juce::StringArray midiFiles() const;
    juce::StringArray writeAllMidi();
    juce::StringArray stemFiles() const;
    juce::StringArray stemFilesForDrag();
    juce::StringArray mixFiles() const;
    juce::StringArray mixFileForDrag();
    juce::StringArray locatorFiles() const;
    juce::StringArray songFolderFiles() const;
    juce::StringArray exportPillFiles() const;

    std::array<FilePill, 6> pills;
    std::array<HelpDot, 3> helpDots;          // beside the MIDI, the stems-and-mix and the locators pills
    std::unique_ptr<ExportPanel> exportPanel; // a child of the editor while open
    std::unique_ptr<SectionsPanel> sectionsPanel;
};
