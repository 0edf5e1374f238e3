#pragma once

// The studio: one lane per track over the song's bars, the mixer columns and the master row. A
// stand-in so far: it holds the hooks and fields the editor reaches, answers the geometry the
// editor's drops use, paints its name and records the calls made on it. Message thread.

#include "ui/pages/common/ArrView.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/Page.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class StudioView : public sv::ui::pages::Page
{
public:
    /** A placeholder lane of a track still being made (an AI layer, a drawn melody being sung). */
    using Ghost = sv::ui::PendingLane;

    /** One displayed row: a track, or a fold group's header (track -1). */
    struct DRow
    {
        int track = -1;
        juce::String group;
    };

    enum class Col
    {
        none = 0,
        mute = 1,
        solo = 2,
        lockOrArm = 3,
        volume = 4,
        pan = 5
    };

    explicit StudioView (sv::ui::PageContext& context);

    /** The poll's tick while the studio shows: it repaints with the tick's status. */
    void refresh (const sv::ui::Tick& tick) override;

    /** Rebuilds rows and rowOfTrack from the song's tracks (ungrouped here: one row per track). */
    void buildRows();

    /** The bar (fractional) under an x of the lanes, through the bar window when there is one. */
    double barAtX (float x) const;

    /** A track whose name begins "vocal (" or "layer ("; false for an index out of range. */
    bool isAudioTrack (int track) const;

    /** "Freeze to audio": copies the track's rendered file into the song and adds it as audio. */
    void freezeTrack (int track);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // What the lanes, the mixer and the master row ask of the editor, through the context.
    void addEffect (int track, const juce::String& effectId); // an effect dropped on a lane
    void openInDock (int track);                              // a lane's "open" action
    void pick (int track);                                    // a click on a lane
    void openMaster();                                        // the master row's effects
    bool isMasterOpen() const;
    void openDrawn (const juce::String& take); // a drawn take's lane opens Draw & sing
    void saveLaneHeight (int height);          // kept in the settings as "laneHeight"
    int openTrack() const;
    juce::String statusText() const; // the status line under the lanes
    std::vector<Ghost> ghosts() const;
    void layerFromNotes (int track); // an AI layer over a track's notes
    void grainsToTrack();            // the grains sound as a new track
    bool hasGrainsSound() const;

    float masterLevel = 0.0f;
    ArrView* bars = nullptr;
    int laneHeight = 42;
    int firstRow = 0;
    std::vector<DRow> rows;
    std::vector<int> rowOfTrack;

    sv::ui::CallLog calls;
};
