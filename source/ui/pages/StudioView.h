#pragma once

// The studio: one lane per track over the song's bars, the mixer columns and the master row. A
// stand-in so far: it holds the hooks and fields the editor reaches, answers the geometry the
// editor's drops use, paints its name and records the calls made on it. Message thread.

#include "plugin/SkyvendaleProcessor.h"
#include "ui/pages/ArrView.h"
#include "ui/pages/CallLog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class StudioView : public juce::Component
{
public:
    /** A placeholder lane of a track still being made (an AI layer, a drawn melody being sung). */
    struct Ghost
    {
        double start = 0.0;  // seconds of song time
        double length = 0.0; // seconds
        juce::String label;
    };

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

    explicit StudioView (SkyvendaleProcessor& processor);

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

    std::function<void (int track, const juce::String& effectId)> onAddFx;
    std::function<void (int track)> onOpen;
    std::function<void()> onOpenMaster;
    std::function<bool()> isMasterOpen;
    float masterLevel = 0.0f;
    std::function<void (const juce::String&)> onOpenDrawn;
    ArrView* bars = nullptr;
    int laneHeight = 42;
    std::function<void (int)> onLaneHeight;
    std::function<void (int track)> onPick;
    std::function<int()> openTrack;
    std::function<juce::String()> statusText;
    std::function<std::vector<Ghost>()> ghosts;
    std::function<void (int track)> onLayerFromNotes;
    std::function<void()> onGrainsTrack;
    std::function<bool()> hasGrainsSound;
    int firstRow = 0;
    std::vector<DRow> rows;
    std::vector<int> rowOfTrack;
    SkyvendaleProcessor& processor;

    sv::ui::CallLog calls;
};
