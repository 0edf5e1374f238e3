/*
 * Lets the user pick what to export, in which type and at which rate, then has a worker write it
 * while the panel shows the progress. choose() stores the picks and opens the folder dialog; its
 * answer raises busy and calls run(), which gives the worker the choices by value. The worker
 * reads the song through WorkerSources, and its reports come back as calls posted to the message
 * thread, where the finished one lowers busy. A report that arrives after the panel is gone does
 * nothing. Painting, child bounds and click tests all take their geometry from layoutFor().
 */
#include "ui/pages/export/ExportPanel.h"

#include "song/job/ExportRun.h"
#include "ui/look/SkyvendaleLookAndFeel.h"
#include "ui/pages/export/ExportRules.h"
#include "ui/pages/export/OverlayCard.h"
#include "ui/widgets/WidgetKit.h"

namespace
{
namespace rules = sv::ui::exporting;

/** The export's files as a counted worker reaches them; the reveal goes to the message thread. */
class WorkerSources final : public sv::song::ExportSources
{
public:
    // Keeps a reference, so the jobs must outlive this object; run() builds it on the worker's
    // stack, inside the call that was handed them.
    explicit WorkerSources (sv::ui::ProcessorJobs& j) : jobs (j) {}

    sv::song::job::Status status() override { return jobs.songStatus(); }
    juce::File songFolder() override { return jobs.songFolder(); }
    bool masterOn() override { return jobs.masterOn(); }
    juce::File masteredFile() override { return jobs.masteredFile(); }
    juce::File mixNowFile() override { return jobs.mixNowFile(); }
    juce::File fileToDrag (int track) override { return jobs.fileToDrag (track); }
    juce::File allMidi() override { return jobs.allMidi(); }
    void reveal (const juce::File& folder) override
    {
        // The folder is captured by value because the worker may have ended by the time the call
        // runs. The reveal hook is looked up only then, and an empty one is skipped.
        jobs.postToProcessor (
            [folder] (sv::ui::ProcessorJobs&)
            {
                if (auto& reveal = sv::ui::fileHandOff().reveal)
                    reveal (folder);
            });
    }

private:
    sv::ui::ProcessorJobs& jobs;
};

juce::File musicFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

// Goes through a whole byte: 0.66 gives 168.3, so an alpha of 168 out of 255.
juce::Colour withAlpha (juce::Colour c, float alpha)
{
    return c.withAlpha ((juce::uint8) juce::roundToInt (alpha * 255.0f));
}
} // namespace

ExportPanel::ExportPanel (sv::ui::PageContext& c, std::function<void()> close)
    : context (c), onClose (std::move (close)), whatSwitch (
                                                    rules::whatLabels(), [this] { return what; }, keep (what), theme),
      typeSwitch (
          rules::typeLabels(), [this] { return type; }, keep (type), theme),
      rateSwitch (
          rules::rateLabels(), [this] { return rate; }, keep (rate), theme)
{
    setWantsKeyboardFocus (true);
    // The switches were built while the choices were still 0, but their getters read the members
    // when called, so they return what is set here.
    const auto stored =
        rules::choicesFrom (context.setting ("exportWhat", 0), context.setting ("exportType", 0), context.setting ("exportRate", 0));
    what = stored.what;
    type = stored.type;
    rate = stored.rate;
    for (auto* s : { &whatSwitch, &typeSwitch, &rateSwitch })
        addAndMakeVisible (s);

    exportButton.getProperties().set ("primary", true);
    exportButton.onClick = [this] { choose(); };
    // Unlike Escape or a click outside the card, Cancel isn't held back by busy; nothing in it
    // stops a running export.
    cancelButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    for (auto* b : { &exportButton, &cancelButton })
    {
        // A click on a button leaves the keyboard focus where it is, so Escape still reaches the
        // panel.
        b->setWantsKeyboardFocus (false);
        addAndMakeVisible (b);
    }

    chooseFolder = [this] (const juce::File& start, std::function<void (const juce::File&)> done)
    {
        // The dialog is asynchronous and its FileChooser has to live until the answer comes, hence
        // a member and not a local.
        chooser = std::make_unique<juce::FileChooser> ("Where should the files go?", start, "");
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                              [done = std::move (done)] (const juce::FileChooser& fc) { done (fc.getResult()); });
    };
}

// The closure refers to choice itself, so choice has to be a field of this panel, never a local.
std::function<void (int)> ExportPanel::keep (int& choice)
{
    // A pick repaints the whole panel, so the hints follow at once; the settings wait for the button.
    return [this, &choice] (int picked)
    {
        choice = picked;
        repaint();
    };
}

ExportPanel::~ExportPanel()
{
    // Reports still queued hold their own share of this flag, so they can read it after the panel
    // is gone. It goes down before any member is destroyed.
    alive->store (false);
}

void ExportPanel::choose()
{
    if (busy || !context.status().songOpen)
        return;
    // Stored before the dialog opens, so the picks are kept even when the user cancels it.
    context.setSetting ("exportWhat", what);
    context.setSetting ("exportType", type);
    context.setSetting ("exportRate", rate);

    // juce::File wants an absolute path, so any other setting, such as none stored yet, becomes an
    // empty file. That is no directory, and neither is a folder deleted since, so both cases start
    // in the music folder.
    auto start = juce::File::isAbsolutePath (context.setting ("exportFolder", "").toString())
                     ? juce::File (context.setting ("exportFolder", "").toString())
                     : juce::File();
    if (!start.isDirectory())
        start = musicFolder();
    if (!chooseFolder)
        return;
    chooseFolder (start,
                  [self = juce::Component::SafePointer<ExportPanel> (this)] (const juce::File& picked)
                  {
                      // The answer can come after the panel has closed. A cancelled dialog leaves
                      // the stored folder and the panel as they were.
                      if (self == nullptr || picked.getFullPathName().isEmpty() || !picked.isDirectory())
                          return;
                      self->context.setSetting ("exportFolder", picked.getFullPathName());
                      // Raised before run(), which lowers it again when the worker can't start.
                      // Raised afterwards, it would stay up with no report to clear it.
                      self->busy = true;
                      self->statusText = "Exporting...";
                      self->resized();
                      self->repaint();
                      self->run (picked);
                  });
}

void ExportPanel::run (const juce::File& folder)
{
    // rate is the switch's index, not a frequency: 1 becomes 44100 Hz here.
    sv::song::ExportChoice choice{ what, type, rules::rateOf (rate), folder, encoder };
    auto self = juce::Component::SafePointer<ExportPanel> (this);
    const bool started = context.launchCounted (
        [choice, self, alive = alive] (sv::ui::ProcessorJobs& jobs)
        {
            WorkerSources sources (jobs);
            sv::song::runExport (sources, choice,
                                 [&jobs, self, alive] (const juce::String& text, bool finished)
                                 {
                                     // Through the processor, which outlives the editor: the context may be gone.
                                     jobs.postToProcessor (
                                         [self, alive, text, finished] (sv::ui::ProcessorJobs&)
                                         {
                                             // Both are tested here, on the message thread where
                                             // the panel is destroyed, so it can't go away between
                                             // the test and the lines below.
                                             if (!alive->load() || self == nullptr)
                                                 return;
                                             self->statusText = text;
                                             // Progress reports change only the text. Until the
                                             // finished one, the export button stays off and
                                             // Escape is ignored.
                                             if (finished)
                                             {
                                                 self->busy = false;
                                                 self->resized();
                                             }
                                             self->repaint();
                                         });
                                 });
        });
    // With no worker there will be no report, so busy has to be lowered here.
    if (!started)
    {
        busy = false;
        statusText = "Done, but the export couldn't start";
        resized();
        repaint();
    }
}

void ExportPanel::mouseUp (const juce::MouseEvent& e)
{
    if (!busy && onClose && rules::closesAt (rules::layoutFor (getWidth(), getHeight()), e.getPosition()))
        onClose();
}

bool ExportPanel::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier |
                           juce::ModifierKeys::commandModifier;
    // The mask leaves only the four modifier keys, so a held mouse button doesn't count. Returning
    // false lets the key travel on to other handlers.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || (key.getModifiers().getRawFlags() & modifiers) != 0 || busy)
        return false;
    if (onClose)
        onClose();
    return true;
}

void ExportPanel::resized()
{
    const auto l = rules::layoutFor (getWidth(), getHeight());
    closeBox = l.closeBox;
    whatSwitch.setBounds (l.whatSwitch);
    typeSwitch.setBounds (l.typeSwitch);
    rateSwitch.setBounds (l.rateSwitch);
    exportButton.setBounds (l.exportButton);
    cancelButton.setBounds (l.cancelButton);
    // This is why each change of busy is followed by a call to resized(): the button's state is
    // set nowhere else.
    exportButton.setEnabled (!busy);
}

void ExportPanel::paint (juce::Graphics& g)
{
    auto* look = dynamic_cast<SkyvendaleLookAndFeel*> (&getLookAndFeel());
    // Picked up again at each paint, so a change of theme shows at the next one; theme 0 stands in
    // under another look and feel.
    theme = look != nullptr ? look->theme : sv::ui::theme (0);
    const auto& t = *theme;
    g.fillAll (withAlpha (juce::Colours::black, 0.66f));

    const auto l = rules::layoutFor (getWidth(), getHeight());
    const auto card = l.card.toFloat();
    const float x = card.getX(), y = card.getY(), w = card.getWidth();
    sv::ui::paintOverlayCard (g, card, t.panel, t.accent);
    g.setColour (withAlpha (juce::Colours::white, 0.1f));
    // The half-pixel inset puts the one-pixel stroke on whole pixels, and 469 is the card's height
    // of 470 less that stroke.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), 469.0f, 20.0f, 1.0f);

    const auto box = closeBox.toFloat();
    // The cross is inset by 9 on each side: the 30-pixel box leaves strokes spanning 12 by 12.
    const float dx = std::max (box.getWidth() - 18.0f, 0.0f), dy = std::max (box.getHeight() - 18.0f, 0.0f);
    g.setColour (withAlpha (juce::Colours::white, 0.5f));
    g.drawLine (box.getX() + 9.0f, box.getY() + 9.0f, box.getX() + 9.0f + dx, box.getY() + 9.0f + dy, 1.6f);
    g.drawLine (box.getX() + 9.0f + dx, box.getY() + 9.0f, box.getX() + 9.0f, box.getY() + 9.0f + dy, 1.6f);

    // The same 34-pixel margins as in layoutFor(), so the texts line up with the switches.
    const int tx = l.card.getX() + 34, tw = std::max (l.card.getWidth() - 68, 0), top = l.card.getY();
    const auto left = juce::Justification::centredLeft;
    g.setColour (t.accentLight);
    g.setFont (sv::ui::mono (10.0f, true, 0.18f));
    g.drawText ("EXPORT", tx, top + 30, tw, 14, left, false);

    const auto& status = context.status();
    g.setColour (t.text);
    g.setFont (sv::ui::font (30.0f, sv::ui::medium, -0.02f));
    g.drawText (status.songOpen ? status.rendered.folder.getFileName() : juce::String ("No song yet"), tx, top + 58, tw, 38, left, true);
    g.setColour (withAlpha (t.text, 0.65f));
    g.setFont (sv::ui::font (14.0f, sv::ui::light, 0.0f));
    g.drawText (rules::whatHint (what), tx, top + 96, tw, 22, left, true);

    g.setColour (withAlpha (t.text, 0.5f));
    g.setFont (sv::ui::mono (9.5f, true, 0.16f));
    // Each label starts 22 above its switch. The first runs from 122 to 138 below the card's top,
    // between the hint ending at 118 and the switch at 144.
    const auto label = [&] (const juce::Component& over, const juce::String& text)
    { g.drawText (text, over.getX(), over.getY() - 22, over.getWidth(), 16, left, false); };
    label (whatSwitch, "WHAT");
    label (typeSwitch, what == sv::song::exportMidi ? "FILE TYPE (FOR THE AUDIO)" : "FILE TYPE");
    label (rateSwitch, "SAMPLE RATE");

    // A status text takes the place of the type's hint. Its two lines have 340 to 376 below the
    // card's top, clear of the buttons at 396.
    g.setColour (statusText.isNotEmpty() ? t.accentLight : withAlpha (t.text, 0.55f));
    g.setFont (sv::ui::font (13.0f, sv::ui::light, 0.0f));
    g.drawFittedText (statusText.isNotEmpty() ? statusText : rules::typeHint (type), rateSwitch.getX(), rateSwitch.getBottom() + 6,
                      rateSwitch.getWidth(), 36, left, 2, 1.0f);
}
