#pragma once

// The frame the drum grid and the piano roll share: the toolbar and its "edit" menu, the overview of
// the whole song, the section strip, the bar ruler where bars are picked, scrolling and zooming of the
// time axis, the loop range that play, copy and clear act on, the undo copies, the audition loop handed
// to the processor, the playhead and the hint line. The grid itself (rows, notes and their gestures)
// is the subclass's. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/PageContext.h"
#include "ui/pages/track/GridRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class GridFrame : public juce::Component
{
public:
    /** drums: the drum grid's toolbar, texts and loop hits; else the piano roll's. */
    GridFrame (sv::ui::PageContext& context, const sv::ui::Theme*& theme, bool drums);
    ~GridFrame() override;

    // Bands, at scale 1 (y from the top).
    static constexpr int overviewTop = 40, overviewBottom = 62;
    static inline const juce::Colour background{ 0xff0d0d0f }; // opaque, under the whole note area
    static constexpr int sectionsTop = 66, rulerTop = 84, notesTop = 102;

    /** Hands the processor the audition pattern and loop of the loop range. */
    void sendLoop();
    void pushUndo();
    /** Copies the picked bars to the rest of their section, with everyKind to every section of its kind. */
    void copyAcross (bool everyKind);
    /** Zooms the time axis by factor about pixel column x. */
    void zoomAround (double factor, float x);
    /** The play button: starts the audition loop of the loop range, or stops it. */
    void playOrStop();
    /** Stops the audition loop whatever its state; the play button reads "play". */
    void stopLoop();
    void clearBars();
    void undoLast();
    void wholeSong();
    void cycleGrid();
    void showEditMenu();
    /** The menu's items in order (0 for the separator), as showEditMenu shows them. */
    juce::PopupMenu editMenu() const;
    /** Runs a chosen item of the edit menu (1-5); anything else does nothing. */
    void menuPicked (int item);
    /** What showEditMenu's menu calls with its result: menuPicked while this grid lives, behind the
        callbacks' guard. */
    std::function<void (int)> editMenuAnswer();

    sv::ui::grid::Range loopRange() const;
    double songBeats() const { return sv::ui::grid::songBeats (bars); }
    int leftColumn() const { return drums ? 132 : 64; }
    int gridWidth() const { return getWidth() - leftColumn() - 12; }
    int noteAreaBottom() const { return getHeight() - 22; }
    sv::ui::grid::View view() const { return { viewStart, viewBeats }; }
    bool picked() const { return pickStart >= 0.0 && pickStart < pickEnd; }
    /** Whether the processor plays this grid's audition loop now. */
    bool loopPlays() const;
    /** The play button's text follows the processor's loop (the dock's refresh). */
    void followLoopState();
    /** The view jumps to the playhead when it left the view (the dock's refresh while the song plays). */
    void followPlayhead (juce::uint32 now);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scale) override;

    enum class Drag
    {
        none,
        overview,
        ruler,
        content // the grid's own
    };

    sv::ui::PageContext& context;
    const sv::ui::Theme*& theme;
    const bool drums;
    int track = -1;
    int bars = 1;
    int stepsPerBeat = 4;
    double viewStart = 0.0, viewBeats = 16.0;
    double pickStart = -1.0, pickEnd = -1.0;
    Drag drag = Drag::none;
    double rulerAnchor = 0.0, overviewGrab = 0.0;
    sv::ui::grid::Sections sections;
    sv::ui::grid::Notes notes;
    std::vector<sv::ui::grid::Notes> undo;
    bool dirty = false, committing = false;
    juce::uint32 lastEdit = 0, lastView = 0;
    juce::String songTitle; // tells one song from another
    juce::String partName;  // and, with the track, one part from another
    std::function<void()> onBigger;

    juce::TextButton playButton{ "play" }, zoomOutButton{ "-" }, zoomInButton{ "+" }, wholeButton{ "whole song" }, gridButton{ "1/16" },
        editButton{ "edit" };
    juce::TextButton copyButton{ "copy to section" }, everyButton{ "every chorus" }, clearButton{ "clear" }, undoButton{ "undo" },
        biggerButton{ "bigger" }; // hidden: the edit menu clicks them

protected:
    /** The grid's own toolbar buttons: one after "play" (with its gap) and one after the grid button. */
    void addToolbarButton (juce::TextButton& button, bool afterPlay, int gap, int width);

    /** The audition hits of the range; the drum grid's feel may move them. */
    virtual std::vector<LiveDrums::Hit> loopHitsFor (sv::ui::grid::Range range) const;
    /** The notes an Option-wheel at point changes (the drum grid: a cell's hits; the roll: one note). */
    virtual std::vector<size_t> notesUnder (juce::Point<float>) const { return {}; }
    /** The grid's own rows under the picked bars, inside the ruler and note area's clip. */
    virtual void paintBackdrop (juce::Graphics&) {}
    /** The grid's own rows, lines and notes, inside the ruler and note area's clip. */
    virtual void paintContent (juce::Graphics&) {}
    /** The hint line's text and colour. */
    virtual juce::String hintText() const;
    virtual juce::Colour hintColour() const;

    /** A 2 px column at the first bar of every section, down the note area. */
    void paintSectionStarts (juce::Graphics& g);
    /** Lines on every grid step, thinned to beats and then bars where lines would come closer than
        minGap pixels; brighter on beats and brightest on bars, within the song. */
    void paintGridLines (juce::Graphics& g, double minGap);
    /** Presses, drags and releases outside the frame's bands. */
    virtual void contentMouseDown (const juce::MouseEvent&) {}
    virtual void contentMouseDrag (const juce::MouseEvent&) {}
    virtual void contentMouseUp (const juce::MouseEvent&) {}
    /** A plain wheel the grid takes for itself (the piano roll's pitch rows); false scrolls time. */
    virtual bool wheelForRows (const juce::MouseEvent&, const juce::MouseWheelDetails&) { return false; }
    /** The notes were replaced (clear, copy, undo): the piano roll empties its selection. */
    virtual void notesReplaced() {}

    /** An edit of the notes: dirty, stamped, the loop sent and the grid repainted. */
    void edited();
    /** A view change: clamped, stamped, the loop sent while nothing is picked, repainted. */
    void viewChanged();

private:
    struct ToolSlot
    {
        juce::TextButton* button;
        int gap, width;
    };

    void moveOverview (float x);
    void pickRuler (float x, bool start, int clicks);
    float clampedX (float x) const;
    void paintFrame (juce::Graphics& g);

    std::vector<ToolSlot> tools;
    std::vector<unsigned char> barHasNote; // reused by the paint, sized to the song's bars
    juce::Point<float> mouseAt{ -1.0f, -1.0f };
    bool mouseInside = false;

    JUCE_DECLARE_NON_COPYABLE (GridFrame)
};
