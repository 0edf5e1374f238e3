#pragma once

// The sample-sources panel over the whole editor: which packs of the user's library the song writer
// may use, by source, each with its switch kept in "sources.json". Switches are written and the
// rows read again on a worker; the clicked row's switch flips at once. Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/PageContext.h"
#include "ui/pages/write/SourcesRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class SourcesPanel : public juce::Component
{
public:
    SourcesPanel (sv::ui::PageContext& context, const sv::ui::Theme*& theme);

    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Replaces the rows (the editor's opening and the switches' answers). */
    void setRows (std::vector<sv::song::library::PackRow> fresh);

    /** The rows shown on the current tab for the current search, in their order. */
    std::vector<sv::song::library::PackRow> shown() const;
    /** The sample name a row matched the search through; empty when none or the pack name matched. */
    juce::String matchIn (const sv::song::library::PackRow& row) const;

    sv::ui::PageContext& context;
    const sv::ui::Theme*& theme;
    std::vector<sv::song::library::PackRow> rows; // set by the editor when it opens
    juce::TextEditor searchBox;
    int tab = 2; // WAVS; kept between openings
    int firstRow = 0;
    double wheelCarry = 0.0;

    sv::ui::CallLog calls;

private:
    sv::ui::sources::Geometry geometry() const;
    std::array<juce::Rectangle<float>, sv::ui::sources::tabCount> tabs() const;
    /** The indices of the shown rows, searched through the names index (made again when rows were
        replaced since it was made). */
    std::vector<int> shownRows();
    /** Switches packs on a worker; only the newest switch's rows replace rows. */
    void switchPacks (std::vector<std::pair<int, juce::String>> packs, bool on);

    int switchesAsked = 0;
    sv::ui::sources::SearchIndex index;
    const sv::song::library::PackRow* indexedData = nullptr; // which rows the index was made from
    size_t indexedSize = 0;
    bool indexStale = true;
};
