#pragma once

// The studio's dock: its tab row, the track editor, the effects rack and browser, the "Effects" and
// "Export" buttons, and the panels it opens (the sample sources and a track's vocal chain). It puts
// together pieces of several page folders, which only the editor's own files may, so it sits beside
// the editor; like a page it reaches the editor and the processor only through its PageContext. It
// lies over the whole editor and takes no clicks itself, so its controls keep the editor's
// coordinates: the editor places them from its layout, routes the navigator's dock calls here and
// refreshes the dock from the poll. The split and whether the dock is folded stay the editor's.
// Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/Page.h"
#include "ui/pages/effects/Effects.h"
#include "ui/pages/effects/Rack.h"
#include "ui/pages/track/TrackEditor.h"
#include "ui/pages/vocals/VocalPanel.h"
#include "ui/pages/write/SourcesPanel.h"
#include "ui/widgets/Segmented.h"

#include <memory>
#include <vector>

namespace sv::ui
{
class StudioDock : public sv::ui::pages::Page
{
public:
    StudioDock (PageContext& context, const Theme*& theme);
    ~StudioDock() override;

    /** The page switch: the dock's controls show when the studio shows with a song (studioShown);
        the rack goes when the studio does. */
    void showOn (bool onStudio, bool studioShown);
    /** Decides between the track editor and the effects rack; dockShown says the studio shows with
        a song and an unfolded dock. */
    void show (bool dockShown);
    /** One tick on the studio with a song: the dock back after a song opened, the master's effects
        left for another track, the rack and the track editor, and the room the editor wants. */
    void refresh (const Tick& tick) override;

    // The dock's actions.
    int currentDockTab() const;
    void showDockTab (int tab);
    void toggleEffectsBrowser();
    void addFx (int track, const juce::String& effect);
    void addEffectFromBrowser (const juce::String& effect);
    void openMasterEffects();
    bool masterDockShown() const;
    void studioTrackClicked (int track);
    void openTrackEditor (int track);
    void refreshSourceRows();
    void openVocalChain (int track);
    /** Puts the track editor back on its first view (the sample), relaid and repainted. */
    void resetTrackEditorView();
    /** Fills the sources panel with rows, scrolled to the top, and shows it in front. */
    void showSourceRows (std::vector<sv::song::library::PackRow> rows);

    TrackEditor trackEditor;
    SourcesPanel sourcesPanel; // an overlay: the editor holds it among its own children
    Segmented dockTabs;
    sv::fx::Browser browser;
    sv::fx::Rack rack;
    juce::TextButton effectsButton{ "Effects" }, exportButton{ "Export" };
    bool masterInDock = false;
    int trackBeforeMaster = -1;
    std::unique_ptr<VocalPanel> vocalPanel; // over the editor (the dock's parent), like the sources
    sv::ui::DockTab dockTab = sv::ui::DockTab::sample;
    bool browserOpen = false;
    juce::Rectangle<int> dockArea; // kept by the layout: the card under the split
    bool dockWantsRoom = false;    // the open track's editor needs more height (set by the refresh)
    int sourceRowsAsked = 0;       // refreshSourceRows' requests: only the newest one's rows show
    int vocalPanelsOpened = 0;     // openVocalChain's calls
    int vocalPanelSerial = 0;      // the call that opened the panel in vocalPanel

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StudioDock)
};
} // namespace sv::ui
