#pragma once

// The storage panel over the whole editor: how much room the songs take and a button that clears
// their old versions. Measuring and clearing run on counted workers over the core's one plan, so the
// open song, every file a song names and everything outside the songs' stems and printed copies
// stay. Results come back in posted calls and are dropped once the panel has gone. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/PageContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class StoragePanel : public juce::Component
{
public:
    /** Starts measuring at once; openSongFolder (empty for none) is never cleaned. */
    StoragePanel (sv::ui::PageContext& context, const sv::ui::Theme*& theme, juce::File openSongFolder, std::function<void()> onClose);

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    /** Walks the songs on a worker; the last result to arrive is shown. */
    void measure();
    /** The remove button's action: clears on a worker, then measures again. */
    void clear();

    /** The card and what the explanation says, as laid out and drawn. */
    juce::Rectangle<int> card() const;
    static juce::String explanation();

    sv::ui::PageContext& context;
    const sv::ui::Theme*& theme;
    const juce::File openSongFolder;
    std::function<void()> onClose;

    juce::int64 totalBytes = 0;
    juce::int64 removableBytes = 0;
    int songCount = 0;
    bool measured = false;
    juce::String statusText;
    bool clearing = false;

    juce::TextButton removeButton{ "Remove old versions" };
    juce::TextButton openButton{ "Open songs folder" };
    juce::Rectangle<int> closeArea;

    int measuresAsked = 0; // how many measurements were started

private:
    juce::File songsFolder() const;
};
