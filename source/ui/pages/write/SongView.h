#pragma once

// The section view: the song's shape as blocks, on the WRITE page and as a strip over the studio.
// Picks, drags, lengths, duplicates, removals and additions change a working copy of the shape, which
// is sent to the song job as one rearrangement once the user has paused; the section menu's
// variations go to the job at once. Before a song it shows the reference's shape. Message thread.

#include "song/model/ArrangeItem.h"
#include "ui/pages/common/ArrView.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/Page.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>
#include <vector>

class SongView : public sv::ui::pages::Page
{
public:
    explicit SongView (sv::ui::PageContext& context);
    ~SongView() override;

    /** Reloads the shape from a new song version unless edited, sends the shape after the pause, sets
        the buttons and repaints; every poll tick on pages 0 and 1, and after presses and releases. */
    void refresh (const sv::ui::Tick& tick) override;

    /** The "+ AI layer" click: the picked sections, else the selected one, else all, as one run;
        nothing while a rearrangement waits to be sent or applied. */
    void aiLayerClicked();

    juce::String shownName (int index) const;
    juce::Rectangle<float> blockRect (int index) const;
    void showAddMenu();

    /** The buttons' actions and the send of the shape (the menus and the Delete key run them too). */
    void duplicateSelected();
    void removePicked();
    void undoShape();
    void commitShape();
    /** The add menu's choice: item after the selected block (at the end without one). */
    void addEntry (const sv::song::arrange::Item& item);
    /** The section menu's choice for block (its item id; 0 dismissed). */
    void sectionMenuChosen (int block, int chosen);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scale) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    std::function<void (int, int)> onAiLayer; // the editor's opener of the AI layer popup
    ArrView* barWindow = nullptr;
    bool inStudio = false;
    std::set<int> picked;
    std::vector<sv::song::arrange::Item> shape; // the working arrangement shown as blocks
    bool edited = false;                        // the shape holds changes not yet sent
    bool rebuilding = false;                    // the shape was sent; the new version is awaited
    juce::uint32 lastEditMs = 0;                // millisecond counter at the last local change
    int seenChange = -1;
    int selected = -1;
    int dragIndex = -1;
    int barsAtDown = 0;
    int dragMode = 0; // 0 none, 1 move, 2 lengthen
    float downX = 0.0f;
    float pxPerBar = 1.0f;
    juce::uint32 sentAt = 0; // millisecond counter when the shape was last sent
    bool voiceOn = false;    // set by the editor's poll: the voice features are on

    juce::TextButton addButton{ "+ section" }, duplicateButton{ "duplicate" }, removeButton{ "remove" }, undoButton{ "undo" };
    juce::TextButton aiLayerButton{ "+ AI layer" };

    sv::ui::CallLog calls;

private:
    /** A refresh with the poll's status copy, now (after presses, releases, undo and Delete). */
    void refreshNow();
    /** Refresh's steps; polled: status was copied at now (a poll tick), so a send before it is seen. */
    void follow (const sv::song::job::Status& status, juce::uint32 now, bool polled);
    void markEdited();
    /** Total bars of the shape, at least 1. */
    int shapeBars() const;
    /** The bar window when it maps the blocks: on the studio strip with a song open. */
    const ArrView* window (const sv::song::job::Status& status) const;
    std::vector<juce::Rectangle<float>> blockRects() const;
    void showSectionMenu (int block);
    void paintBlocks (juce::Graphics& g, const sv::ui::Theme& theme, const sv::song::job::Status& status);
};
