#pragma once

// The studio dock's editor of the open track: a header row of buttons, a band in which the track is
// edited in the drum grid or the piano roll, the slice button and the four tool buttons that open the
// pad and vocal panels over it. It opens tracks, follows the song's edits and the playhead, commits the
// grids' edits after a pause, mirrors the track's rating, mute and solo, and warms the track's printed
// file once its mix is calm. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/Page.h"
#include "ui/pages/track/DrumGrid.h"
#include "ui/pages/track/NoteGrid.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

class TrackEditor : public sv::ui::pages::Page
{
public:
    TrackEditor (sv::ui::PageContext& context, const sv::ui::Theme*& theme);

    /** Opens track t (clamped to the song's tracks) and loads a drum part into the drum grid and a
        melodic part into the piano roll; another track stops the loops and loads its kit and sound
        again. The open track again reloads it, keeping edits not yet back from the song job. */
    void select (int t);

    /** Follows the job status and the play head, commits grid edits, mirrors the header's toggles and
        warms the printed file; every poll tick on the studio page with a song. */
    void refresh (const sv::ui::Tick& tick) override;

    /** Picks a drum voice (a row's note) for the header's controls; -1 for the whole track. */
    void pickVoice (int note);

    void paint (juce::Graphics& g) override;
    void resized() override;

    const sv::ui::Theme*& theme;
    int track = 0; // the open track
    int seenEdits = -1;
    juce::TextButton prevButton{ "<" }, nextButton{ ">" }, swapButton{ "Swap sample" }, reverseButton{ "Reverse" }, pitchDownButton{ "-" },
        pitchUpButton{ "+" }, muteButton{ "M" }, soloButton{ "S" };
    std::map<juce::String, std::vector<float>> waveCache; // the header's waveform peaks per file
    int pickFrom = -1, pickTo = -1;                       // bars of a ruler drag under way
    juce::String printedKey;                              // the open track's mix signature for the warm-up
    juce::uint32 printedKeyTime = 0;
    bool printedStarted = false;
    juce::TextButton loveButton{ "Love it" }, notThisButton{ "Not this" };
    DrumGrid drumGrid;
    NoteGrid noteGrid;
    bool notesShown = false; // the open track is edited in the piano roll
    bool bigNotes = true;    // the piano roll asks for the big dock
    int dockTab = -1;        // the dock tab showing this editor; 0 "Sample"; set by the editor
    juce::TextButton sliceButton{ "Slice into hits" };
    // The panels over the editor; each holder is filled by its panel and dies before the buttons.
    juce::TextButton chainButton{ "Vocal chain" };
    std::unique_ptr<juce::Component> vocalPanel;
    juce::TextButton chopButton{ "Chop pads" };
    std::unique_ptr<juce::Component> chopPanel;
    juce::TextButton tuneButton{ "Auto-tune" };
    std::unique_ptr<juce::Component> tunePanel;
    juce::TextButton padsButton{ "Drum pads" };
    std::unique_ptr<juce::Component> padPanel;
    bool bigDrums = true; // the drum grid asks for the big dock
    int voice = -1;       // the picked drum voice, -1 for the whole track

    sv::ui::CallLog calls;

    /** Whether no grid holds edits that have not come back from the song job. */
    bool gridsCommitted() const;
    /** Whether the open track is a drum part of the song as it is now (never cached). */
    bool drumTrack() const;

    // The header, the bar ruler and the controls.
    /** The panel button's place in slot 0 (rightmost) or 1 (left of it), under the ruler. */
    juce::Rectangle<int> toolSlot (int slot) const;
    /** Picking a sample loop's bars on the ruler: a drag, snapped when it ends; a double click plays all. */
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    std::set<juce::String> wavePending; // files whose envelope a worker reads now
    /** The file whose waveform the ruler shows for a track: a sample loop's own sample, else its stem. */
    static juce::String waveFile (const sv::song::TrackInfo& info);

private:
    void loadDrumGrid (const sv::song::job::PartView& view);
    void loadNoteGrid (sv::song::job::PartView view);
    /** A grid on another part: no undo, no pick, the view on the first note's bar, its loop sent. */
    void startAfresh (GridFrame& grid);
    /** The piano roll's share of the refresh: its play button, the playhead and its commit. */
    void followNotes (juce::uint32 at);
    /** The drum grid's share of the refresh: keys and MIDI, recorded hits, swaps and their notice. */
    void followDrums (juce::uint32 at);
    /** Whether the keyboard focus is on a field or panel that keeps its keys from the drum grid. */
    bool focusTaken() const;
    void followHeader();
    void layOut();
    void warmPrinted (juce::uint32 at);

    // The header, the bar ruler and the controls.
    void connectControls();
    void stepTrack (int by);
    void toggleBigNotes();
    void toggleBigDrums();
    /** Shows the children the open track wants (info null: none) and places the panel buttons. */
    void showControls (const sv::song::TrackInfo* info);
    void hideEveryChild();
    void paintHeader (juce::Graphics& g, const sv::song::TrackInfo& info, int trackCount);
    void paintRuler (juce::Graphics& g, const sv::song::TrackInfo& info, bool editsPending);
    /** The file's envelope when read; otherwise null, and a worker reads it for a later paint. */
    const std::vector<float>* envelopeOf (const juce::String& path, double seconds);
    void storeEnvelope (const juce::String& path, std::vector<float> peaks);
    /** The open track's info in the poll's status copy; null when it has none. */
    const sv::song::TrackInfo* openInfo() const;
    void setRegion (int firstBar, int barCount);
};
