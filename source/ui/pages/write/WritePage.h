#pragma once

// The WRITE page as one component: the song panel, the section view (the studio shows it too), the
// bar window that view and the studio share, the write suggestion and the AI layer popup. It spans
// its parent and takes no clicks of its own, so its pieces sit where the editor lays them out.
// Message thread.

#include "ui/look/Theme.h"
#include "ui/pages/common/ArrView.h"
#include "ui/pages/common/Page.h"
#include "ui/pages/write/LayerPopup.h"
#include "ui/pages/write/SongPanel.h"
#include "ui/pages/write/SongView.h"

#include <memory>

class WritePage : public sv::ui::pages::Page
{
public:
    WritePage (sv::ui::PageContext& context, const sv::ui::Theme*& theme);
    ~WritePage() override;

    /** The song panel shows on write, the section view on write and, in its studio form, on studio. */
    void showOn (sv::ui::Page page);
    /** Pages 0-1: the prompt suggested once per analysed reference, and the write button. */
    void refresh (const sv::ui::Tick& tick) override;

    /** The AI layer popup over the sections firstSection to firstSection + sectionCount - 1, over
        the whole parent (the editor); one still open goes first. */
    void openAiLayer (int firstSection, int sectionCount);
    /** The popup over every section with track's notes as its source, in "Generate sound". */
    void aiLayerForTrack (int track);

    const sv::ui::Theme*& theme;
    SongPanel songPanel;
    SongView songView;
    ArrView arrView; // the bar window of the section view and the studio
    std::unique_ptr<sv::ai::LayerPopup> layerPopup;

private:
    /** The posted close of the popup opened as number serial: removes it while it is still shown. */
    void closeAiLayer (int serial);
    int layerPopupSerial = 0; // raised by every opening of the popup
};
