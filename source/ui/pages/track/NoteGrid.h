#pragma once

// The piano roll of the studio dock: one row per pitch and the track's notes on the shared grid
// frame. Notes are added, moved, stretched, erased and picked with the mouse, kept in the song's key
// while "in key" is on, slid into as 808 glides, made harder or softer with Option and the wheel,
// moved and played from the computer keyboard, and heard as they change. Message thread.

#include "ui/pages/track/GridFrame.h"
#include "ui/pages/track/NoteGridRules.h"

#include <map>
#include <set>
#include <vector>

class NoteGrid : public GridFrame
{
public:
    NoteGrid (sv::ui::PageContext& context, const sv::ui::Theme*& theme);

    /** What a press in the grid is doing; overview and ruler are the frame's. */
    enum class Drag
    {
        none = 0,
        move = 1,
        stretch = 2,
        draw = 3,
        lasso = 4,
        overview = 5,
        ruler = 6
    };
    Drag dragMode() const;

    /** Where rows and beats lie at the grid's size and view. */
    sv::ui::notes::Layout rows() const;
    /** The note under a point inside the note area; -1 for none. */
    int noteAt (juce::Point<float> at, bool& onEnd) const;
    /** The pitch a note added on row pitch takes. */
    int toKey (int pitch) const;
    /** Sounds pitch for beats of the song's tempo, unless the grid's loop plays or it was just heard. */
    void hear (int pitch, double beats);
    /** A note change: dirty, stamped, the loop sent, repainted. */
    void changed() { edited(); }

    /** The menu a popup click opens on note index, and what it calls with the item chosen: the grid's
        choice while the grid lives, for an index that still names a note. */
    juce::PopupMenu noteMenu (size_t index) const;
    std::function<void (int)> noteMenuAnswer (size_t index);
    /** Item 1 erases note index, item 2 flips its slide; a stale index or another item does nothing. */
    void notePicked (size_t index, int item);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;

    juce::TextButton inKeyButton{ "in key" };

    std::map<int, int> heldKeys; // computer key code to the pitch it started
    int octave = -1;             // the computer-keyboard piano's octave; -1 until first chosen
    int songKey = 0;             // 0 C to 11 B
    bool minor = false;
    bool is808 = false;
    bool inKey = true;
    int lowestPitch = 36;
    juce::Point<float> pressPos, lassoPos;
    double anchorBeat = 0.0;      // unsnapped beat under the press
    double newLength = 0.5;       // beats given to the next added note
    int anchorPitch = 0;          // row under the press
    int dragIndex = -1;           // note under the press
    int lastHeard = -1;           // pitch last sent for hearing
    double wheelRest = 0.0;       // rows of vertical wheel not yet scrolled
    sv::ui::grid::Notes dragFrom; // notes as the gesture found them
    std::set<size_t> selected;
    bool moved = false; // the pointer went more than 2 px from the press
    Drag gesture = Drag::none;
    juce::String soundKey;

protected:
    std::vector<size_t> notesUnder (juce::Point<float> at) const override;
    void paintBackdrop (juce::Graphics& g) override;
    void paintContent (juce::Graphics& g) override;
    juce::String hintText() const override;
    juce::Colour hintColour() const override;
    void contentMouseDown (const juce::MouseEvent& e) override;
    void contentMouseDrag (const juce::MouseEvent& e) override;
    void contentMouseUp (const juce::MouseEvent& e) override;
    bool wheelForRows (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void notesReplaced() override { selected.clear(); }

private:
    bool inNoteColumns (float x) const;
    void addNote (juce::Point<float> at, const sv::ui::notes::Layout& l);
    void eraseSelected();
    void arrow (int keyCode, bool shift);
    void paintKeys (juce::Graphics& g);

    std::vector<size_t> order; // the notes by start, reused by every paint

    JUCE_DECLARE_NON_COPYABLE (NoteGrid)
};
