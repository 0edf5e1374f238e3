#pragma once

// The frame every pad panel is built on: the dimmed editor with its centred card, title, name, close
// mark, the Record, Play and Snap buttons, the help column with the recording line and the status, the
// pad keys, and the 33 ms tick's shared steps (focus, the processor's pad hits, the take's end and the
// button texts). A panel supplies its pads, what a hit does to them and how a take lands in the song
// (finishTake), and calls finishTake itself from its destructor when armed. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/PageContext.h"
#include "ui/pages/pads/PadRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>
#include <vector>

namespace sv::ui::pads
{
class PadPanel : public juce::Component, public juce::Timer
{
public:
    /** What differs between the panels' frames. */
    struct Frame
    {
        int maxWidth = 940, maxHeight = 680; // the card's largest size, with its 40 px margin
        juce::String title;                  // above the name, in capitals
        int nameCut = 0;                     // the name's width is the card's less this, for the buttons
        int statusBand = 40, statusLines = 2;
    };
    /** One help section: its heading, its text and the height of the text's band. */
    struct Help
    {
        juce::String heading, body;
        int height = 52;
    };

    PadPanel (PageContext& context, int track, std::function<void()> onClose, Frame frame);

    /** The card in the panel's bounds. */
    juce::Rectangle<int> card() const;

    /** The buttons' actions: Record flips armed (off finishes the take, on starts an empty one), Play
        starts or stops the song (nothing without one), Snap flips the 1/16 snap. */
    void toggleRecord();
    void togglePlay();
    void toggleSnap();

    void resized() override;
    bool keyStateChanged (bool isKeyDown) override;

    PageContext& context;
    const int track;
    std::function<void()> onClose;
    std::set<int> heldKeys; // pad keys held down: their repeats hit nothing
    bool armed = false;     // Record is on
    bool snap = true;       // hits snap to 1/16 when the take is written
    bool wasPlaying = false;
    std::vector<TakeHit> takeHits;
    juce::String status;
    juce::Rectangle<int> closeBox;
    juce::TextButton playButton{ "Play" }, recordButton{ "Record" }, snapButton{ "Snap: 1/16" };

protected:
    /** Writes the take's hits into the song and empties them; a take without hits writes nothing. */
    virtual void finishTake() = 0;
    /** A hit the processor kept came in at now (the frame records it into the take). */
    virtual void hitTaken (const PadHit& hit, juce::uint32 now) = 0;

    /** The tick's shared steps: focus back on the panel, the pad hits taken, the take finished when
        the song stopped, the button texts. */
    void tickFrame (juce::uint32 now);
    /** Escape closes and Space plays, with no modifier held; false for any other key. */
    bool frameKey (const juce::KeyPress& key);
    /** A pad key that is not held yet: held from now on and hit; true whether it hit or repeated. */
    bool padKey (const juce::KeyPress& key, const std::function<void()>& hit);
    /** A click on the close mark or outside the card: onClose runs and true. */
    bool clickCloses (juce::Point<int> at);

    /** The dim, the card, title, name and close mark; then the help column's sections, the recording
        line (at tempo, while a take records) and the status. */
    void paintFrame (juce::Graphics& g, const Theme& theme, const juce::String& name, juce::Rectangle<int> help,
                     const std::vector<Help>& sections, double tempo) const;

    const Frame frame;

private:
    void setText (juce::Button& button, const juce::String& text);
};
} // namespace sv::ui::pads
