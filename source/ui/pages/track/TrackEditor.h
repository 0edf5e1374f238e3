#pragma once

// The studio dock's editor of the open track: its sample, drum grid or piano roll. So far it opens
// tracks, fills and shows the drum grid of a drum part and the piano roll of a melodic part, follows
// the song's edits, commits the grids' edits and follows the audition loop and the playhead; it paints
// its name under the grids and records the calls made on it. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/Page.h"
#include "ui/pages/track/DrumGrid.h"
#include "ui/pages/track/NoteGrid.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class TrackEditor : public sv::ui::pages::Page
{
public:
    TrackEditor (sv::ui::PageContext& context, const sv::ui::Theme*& theme);

    /** Opens track t (clamped to the song's tracks) in the dock and loads a drum part into the drum
        grid and a melodic part into the piano roll; another track stops the grids' loops. The open
        track again reloads it. */
    void select (int t);

    /** Follows the job status and the play head and commits grid edits; every poll tick on page 1
        with a song. */
    void refresh (const sv::ui::Tick& tick) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr juce::uint32 commitAfterMs = 350; // quiet time after the last grid edit before it is sent

    const sv::ui::Theme*& theme;
    int track = 0; // the open track
    int seenEdits = -1;
    DrumGrid drumGrid;
    NoteGrid noteGrid;
    bool notesShown = false; // the open track is edited in the piano roll
    bool bigNotes = true;    // the piano roll asks for the big dock
    int dockTab = -1;        // the dock tab showing this editor; 0 "Sample"; set by the editor
    bool bigDrums = true;    // the drum grid asks for the big dock

    sv::ui::CallLog calls;

    /** Whether no grid holds edits that have not come back from the song job. */
    bool gridsCommitted() const;

private:
    void loadDrumGrid();
    void loadNoteGrid (sv::song::job::PartView view);
    /** A grid on another track: no undo, no pick, the view on the first note's bar, its loop sent. */
    void startAfresh (GridFrame& grid);
    /** The piano roll's share of the refresh: its play button, the playhead and its commit. */
    void followNotes (juce::uint32 at);
    /** The drum grid's share of the refresh: keys and MIDI, recorded hits, swaps and their notice. */
    void followDrums (juce::uint32 at);
};
