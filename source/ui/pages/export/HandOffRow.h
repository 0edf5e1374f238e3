#pragma once

// The hand-off row under the song on the WRITE page: the pills that drag the song's MIDI, stems and
// mix out or open its folder, the locators for the host, the export button, their help dots, and the
// export and sections panels they open. It spans its parent and takes no clicks of its own, so its
// pieces sit where the editor lays them out. The file lists answer from the poll's status copy and a
// cache of the host's marker file (made on a counted worker); the drags make their files and wait.
// Message thread.

#include "ui/pages/common/Page.h"
#include "ui/pages/export/DragOutFiles.h"
#include "ui/pages/export/ExportPanel.h"
#include "ui/pages/export/HostTexts.h"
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
    /** Pages 0-1: the pills follow the song's files, the mix pill's label the master, and while
        they show the marker file is made again on a worker once the song, its folder or the rate
        moved. */
    void refresh (const sv::ui::Tick& tick) override;

    /** The export panel over the editor (this row's parent), unless one is open or no song is. */
    void openExport();
    /** The sections panel over the editor in place of any open one; nothing without sections. */
    void showSectionBars();
    void resized() override;

    /** The host the locators pill makes its file, tooltip and click for (set from the context when
        built; tests put in others). */
    void setHost (sv::ui::Host host);
    sv::ui::Host host() const noexcept { return locatorsHost; }

    juce::StringArray midiFiles() const;
    juce::StringArray writeAllMidi();
    juce::StringArray stemFiles() const;
    juce::StringArray stemFilesForDrag();
    juce::StringArray mixFiles() const;
    juce::StringArray mixFileForDrag();
    /** The cached marker list: never the disk. */
    juce::StringArray locatorFiles() const;
    /** The marker list, made at once unless the cache is fresh and its files are there. */
    juce::StringArray locatorFilesForDrag();
    juce::StringArray songFolderFiles() const;
    juce::StringArray exportPillFiles() const;

    std::array<FilePill, 6> pills;
    std::array<HelpDot, 3> helpDots;          // beside the MIDI, the stems-and-mix and the locators pills
    std::unique_ptr<ExportPanel> exportPanel; // a child of the editor while open
    std::unique_ptr<SectionsPanel> sectionsPanel;
    /** Built and wired but never shown: the song's chords and bass as a MIDI file. */
    FilePill chordsPill;

    juce::StringArray markers;             // the locators pill's list as last made
    sv::ui::dragout::MarkerKey markersFor; // what it was made for (never made: matches nothing)
    bool markersMaking = false;            // a worker is making it

private:
    void refreshMarkers (const sv::song::job::Status& status);
    sv::ui::Host locatorsHost = sv::ui::Host::other;
};
