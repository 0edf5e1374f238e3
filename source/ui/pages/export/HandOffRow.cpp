/*
 * Fills the hand-off pills with the song's files, keeps a marker file ready for the host, and
 * opens the export and sections panels over the editor. Each file pill has a cheap list taken from
 * the status copy or the cache; most also have a drag function that makes the files when needed.
 * At each tick refresh() compares the marker key with the one the cache was made for and, if it
 * moved, sends a worker to make the file again. The result is posted back to the message thread,
 * the only place where markers, markersFor and markersMaking change. Panels are closed by posted
 * calls, so none is destroyed inside its own handler.
 */
#include "ui/pages/export/HandOffRow.h"

#include "ui/pages/export/HostTexts.h"

namespace
{
/** A panel over the whole of editor, in front and focused. */
void showOver (juce::Component& editor, juce::Component& panel)
{
    editor.addAndMakeVisible (panel);
    // The panel is a child of editor, so it takes the local bounds, which start at 0, 0.
    panel.setBounds (editor.getLocalBounds());
    panel.toFront (false);
    if (panel.isShowing()) // an editor with no window (headless) has no focus to give
        panel.grabKeyboardFocus();
}
} // namespace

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
                           "when you change sections here. 'build song tracks' brings every track into Live.") } },
      chordsPill ("chords + bass", [this] { return sv::ui::dragout::chordsAndBassFiles (context.status()); })
{
    // Clicks on the row's empty parts fall through to what lies beneath, while its children still
    // get theirs.
    setInterceptsMouseClicks (false, true);

    // These replace the plain lists when a drag starts. The folder pill gets none, since its list
    // already names what is dragged.
    pills[dragStemsPill].dragFiles = [this] { return stemFilesForDrag(); };
    pills[dragMixPill].dragFiles = [this] { return mixFileForDrag(); };
    pills[dragMidiPill].dragFiles = [this] { return writeAllMidi(); };
    pills[dragMidiPill].setTooltip (
        "Every MIDI part in one drag: drums, 808, hook, bass lines, and the chords + bass your loops play. Each "
        "lands on its own MIDI track, sections as markers.");
    pills[exportPill].setTooltip ("Save the mix, the stems or the MIDI as WAV, AIFF, FLAC or M4A, in a folder you choose");
    pills[exportPill].onClick = [this] { openExport(); };

    pills[locatorsPill].dragFiles = [this] { return locatorFilesForDrag(); };
    setHost (sv::ui::hostOf (context.loadedAs(), juce::PluginHostType()));

    chordsPill.dragFiles = [this] { return sv::ui::dragout::chordsAndBassDrag (context.dragSide()); };
    // Added hidden; shown() makes them visible.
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

void HandOffRow::refresh (const sv::ui::Tick& tick)
{
    // Set here and not with the studio's master section: the pills show on the WRITE page.
    auto& mixPill = pills[dragMixPill];
    // Compared first, so the label is assigned only when the master was switched.
    if (const auto label = sv::ui::dragout::mixLabel (context.dragSide().masterOn()); mixPill.label != label)
        mixPill.label = label;
    if (pills[locatorsPill].isVisible()) // behind the studio an edit's marker file waits for the WRITE page
        refreshMarkers (tick.status);
    for (auto& pill : pills)
        pill.repaint();
}

void HandOffRow::refreshMarkers (const sv::song::job::Status& status)
{
    // Bitwig gets no marker file, and one worker at a time is enough: a change made meanwhile
    // leaves the key different, so a later tick asks again.
    if (locatorsHost == sv::ui::Host::bitwigStudio || markersMaking)
        return;
    const auto key = sv::ui::dragout::markerKey (status, context.dragSide().preparedRate());
    if (key == markersFor)
        return;
    // Without a song there is nothing to make, so the cache is emptied at once and marked as
    // current.
    if (!status.songOpen)
    {
        markers.clear();
        markersFor = key;
        return;
    }
    // A cue WAV can be 17 MB: never written inside a paint or a tick.
    markersMaking = context.launchCounted (
        [self = juce::Component::SafePointer<HandOffRow> (this), host = locatorsHost] (sv::ui::ProcessorJobs& jobs)
        {
            // The status is read afresh, and the key comes from the same copy as the files. If the
            // song went from version 7 to 8 since the tick, the cache is marked as made for 8,
            // which is what the files hold.
            const auto now = jobs.songStatus();
            auto made = sv::ui::dragout::markerKey (now, jobs.preparedRate());
            auto files = sv::ui::dragout::markerFiles (host, now, jobs);
            jobs.postToProcessor (
                [self, host, made = std::move (made), files = std::move (files)] (sv::ui::ProcessorJobs&)
                {
                    if (self == nullptr)
                        return;
                    // Lowered before the host test, since a result thrown away below must still
                    // let the next worker start.
                    self->markersMaking = false;
                    if (self->locatorsHost != host)
                        return; // made for the host before: the next tick asks again
                    self->markers = files;
                    self->markersFor = made;
                    self->pills[locatorsPill].repaint();
                });
        });
}

void HandOffRow::setHost (sv::ui::Host host)
{
    locatorsHost = host;
    auto& pill = pills[locatorsPill];
    pill.setTooltip (sv::ui::locatorsTooltip (host));
    // Cleared first, so a click set for the previous host doesn't stay when the new one has none.
    pill.onClick = nullptr;
    if (sv::ui::locatorsClickShowsSections (host))
        pill.onClick = [this] { showSectionBars(); };
    // The old host's files are dropped, and the default key makes the next tick or drag build new
    // ones. A worker still busy for the old host is caught by the host test when its result
    // arrives.
    markers.clear();
    markersFor = {};
}

void HandOffRow::openExport()
{
    auto* editor = getParentComponent();
    // The parent is what the panel will cover, so a row that hasn't been added to an editor can't
    // open it.
    if (exportPanel != nullptr || editor == nullptr || !context.status().songOpen)
        return;
    // The panel goes in a call posted after the event that closed it, never inside its own handler.
    exportPanel = std::make_unique<ExportPanel> (context,
                                                 [this, self = juce::Component::SafePointer<HandOffRow> (this)]
                                                 {
                                                     // The row owns the panel, so this is valid while the
                                                     // handler runs. The posted call runs later, when the
                                                     // row may be gone, and therefore tests self.
                                                     context.post (
                                                         [self]
                                                         {
                                                             if (self != nullptr)
                                                                 self->exportPanel.reset();
                                                         });
                                                 });
    showOver (*editor, *exportPanel);
}

void HandOffRow::resized()
{
    // The row spans the editor, so the panel over the editor follows its size.
    if (exportPanel != nullptr)
        exportPanel->setBounds (getBounds());
}

void HandOffRow::showSectionBars()
{
    auto entries = sv::ui::dragout::sectionEntries (context.status());
    auto* editor = context.navigator().panelParent();
    if (entries.empty() || editor == nullptr)
        return;
    sectionsPanel.reset();
    sectionsPanel = std::make_unique<SectionsPanel> (std::move (entries), sv::ui::dragout::sectionsDawName (locatorsHost), nullptr);
    // Posted, so the panel never goes inside its own handler; a newer panel in the slot stays.
    sectionsPanel->onClose = [&ctx = context, self = juce::Component::SafePointer<HandOffRow> (this), asking = sectionsPanel.get()]
    {
        ctx.post (
            [self, asking]
            {
                if (self != nullptr && self->sectionsPanel.get() == asking)
                    self->sectionsPanel.reset();
            });
    };
    showOver (*editor, *sectionsPanel);
}

juce::StringArray HandOffRow::midiFiles() const
{
    return sv::ui::dragout::midiFiles (context.status());
}

juce::StringArray HandOffRow::writeAllMidi()
{
    return sv::ui::dragout::midiDrag (context.dragSide());
}

juce::StringArray HandOffRow::stemFiles() const
{
    return sv::ui::dragout::stemFiles (context.status());
}

juce::StringArray HandOffRow::stemFilesForDrag()
{
    return sv::ui::dragout::stemsDrag (context.status(), context.dragSide());
}

juce::StringArray HandOffRow::mixFiles() const
{
    return sv::ui::dragout::mixFiles (context.status());
}

juce::StringArray HandOffRow::mixFileForDrag()
{
    return sv::ui::dragout::mixDrag (context.dragSide());
}

juce::StringArray HandOffRow::locatorFiles() const
{
    // May lag behind the song until a worker's result arrives; the drag checks the key for itself.
    return markers;
}

juce::StringArray HandOffRow::locatorFilesForDrag()
{
    const auto& status = context.status();
    auto& side = context.dragSide();
    const auto key = sv::ui::dragout::markerKey (status, side.preparedRate());
    // The key can't tell that a file was deleted from the disk, so each path is looked up. An
    // empty list passes, so a host without a file isn't asked again while the key stays the same.
    const auto allThere = [this]
    {
        for (const auto& path : markers)
            if (!sv::ui::dragout::isExistingFile (juce::File (path)))
                return false;
        return true;
    };
    if (key == markersFor && allThere())
        return markers;
    // Made right here, with the drag waiting for it. The key was taken from the same status, so
    // the next tick finds the cache fresh unless something has moved.
    markers = sv::ui::dragout::markerFiles (locatorsHost, status, side);
    markersFor = key;
    return markers;
}

juce::StringArray HandOffRow::songFolderFiles() const
{
    return sv::ui::dragout::folderFiles (context.status());
}

juce::StringArray HandOffRow::exportPillFiles() const
{
    // Nothing to drag: this pill works by its click, which opens the export panel.
    return {};
}
