#pragma once

// The export panel over the whole editor: the song's mix, stems or MIDI (or all three) written as
// ordinary files into a folder the user picks, in the type and at the rate picked. The choices are kept
// in the settings; the export runs on a counted worker that outlives the panel, and the panel shows
// its progress and result while it is open. Message thread.

#include "song/files/ExportConvert.h"
#include "ui/pages/common/PageContext.h"
#include "ui/widgets/Segmented.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

class ExportPanel : public juce::Component
{
public:
    /** Asks the user for a folder, starting at start; done gets the folder picked (nothing when
        cancelled: an empty file) later, on the message thread. */
    using FolderChooser = std::function<void (const juce::File& start, std::function<void (const juce::File&)> done)>;

    ExportPanel (sv::ui::PageContext& context, std::function<void()> onClose);
    ~ExportPanel() override;

    /** The export button: stores the choices and asks for the folder. Nothing while busy or without a song. */
    void choose();
    /** Starts the export into folder on a counted worker. */
    void run (const juce::File& folder);

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    sv::ui::PageContext& context;
    std::function<void()> onClose; // the owner removes the panel (never inside this call)
    const sv::ui::Theme* theme = sv::ui::theme (0);
    int what = 0, type = 0, rate = 0;
    Segmented whatSwitch, typeSwitch, rateSwitch;
    juce::TextButton exportButton{ "Choose a folder and export" }, cancelButton{ "Cancel" };
    juce::String statusText; // the last progress or result text
    bool busy = false;       // from the folder's pick to the export's last report
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    FolderChooser chooseFolder; // the system's folder dialog unless replaced
    sv::song::AacEncoder encoder;
    juce::Rectangle<int> closeBox;

private:
    std::function<void (int)> keep (int& choice);

    std::unique_ptr<juce::FileChooser> chooser; // the dialog launched last
};
