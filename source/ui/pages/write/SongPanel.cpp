/*
 * Runs the write page's panel: it lays out and paints the reference card and the settings card,
 * and turns clicks and control states into calls on the page context. Settings live partly in the
 * plug-in's parameters, through attachments and switches, and partly in the panel itself, and are
 * gathered into one request when a song is written. Painting has a second role: it stores the
 * rectangles of the library links, which the mouse handler then tests. Choosers, menus, disk work
 * and closing panels finish later, so their callbacks hold a safe pointer or run behind one and
 * check that the panel still exists. Handlers and painting read the job's status afresh from the
 * context.
 */
#include "ui/pages/write/SongPanel.h"

#include "ui/pages/write/CardBackdrop.h"
#include "ui/pages/write/SongPanelRules.h"
#include "ui/pages/write/WriteRequestRules.h"
#include "ui/pages/write/WriteRules.h"

namespace
{
/** Makes a box keep its focus off and run next after whatever it ran before. */
void chainOnChange (juce::ComboBox& box, std::function<void()> next)
{
    box.setWantsKeyboardFocus (false);
    box.setMouseClickGrabsKeyboardFocus (false);
    // The old handler is captured before the assignment replaces it, so both run, the old one
    // first. Assigning onChange directly would silently drop whatever was hooked in before.
    box.onChange = [previous = box.onChange, next = std::move (next)]
    {
        if (previous)
            previous();
        next();
    };
}
} // namespace

void setUpKeyBoxes (sv::ui::PageContext& context, juce::ComboBox& keyBox, juce::ComboBox& modeBox,
                    std::unique_ptr<ComboAttachment>& keyAttachment, std::unique_ptr<ComboAttachment>& modeAttachment)
{
    // Item index = the parameter's choice index, which the attachments rely on.
    keyBox.addItemList ({ "Auto key", "C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B" }, 1);
    modeBox.addItemList ({ "Auto", "Major", "Minor" }, 1);

    // The items must be in the boxes by now: an attachment selects the parameter's current choice
    // as it is built, and in an empty box there would be nothing to select.
    keyAttachment = std::make_unique<ComboAttachment> (context.parameters(), "songkey", keyBox);
    modeAttachment = std::make_unique<ComboAttachment> (context.parameters(), "songmode", modeBox);

    // The change is posted: the box may move because a preset or the host moved the parameter, and
    // the context drops the call when the processor went first (a plug-in closed with it queued).
    auto post = [&context] { context.post ([&context] { queueSongKeyChange (context); }); };
    // Hooked in after the attachments, so the selection each makes while being built is not taken
    // for a key change by the user.
    chainOnChange (keyBox, post);
    chainOnChange (modeBox, post);
}

// Asks for the open song to be moved to the key and mode now chosen. It reads the parameters
// rather than the boxes, so a change from the host, a preset or a click takes the same path.
// Without an open song or without tracks there is nothing to move, and the choice just stays in
// the parameters for the next write.
void queueSongKeyChange (sv::ui::PageContext& context)
{
    const auto& status = context.status();
    if (!status.songOpen || status.trackInfos.empty())
        return;
    const int key = (int) context.parameters().getRawParameterValue ("songkey")->load();
    const int mode = (int) context.parameters().getRawParameterValue ("songmode")->load();
    context.queueTrackEdit (sv::ui::write::songKeyTarget (key, mode, status), sv::song::EditOp::keyChange);
}

namespace
{
using sv::ui::write::StatusInk;

constexpr const char* soundsTip =
    "Where the song's sounds come from. My samples: only loops and sounds from your own sample folders. Mine + "
    "built-in: your samples, filled out with the plugin's built-in instruments. Built-in: only the plugin's own "
    "instruments.";

/** A parameter's plain value (a choice's index, 1 for a switch that is on); 0 when it is missing. */
float valueOf (juce::AudioProcessorValueTreeState& params, const char* id)
{
    const auto* value = params.getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}

bool isOn (juce::AudioProcessorValueTreeState& params, const char* id)
{
    // A switch's raw value is a float, 0 or 1, so the test is against the middle.
    return valueOf (params, id) > 0.5f;
}

/** Sets a switch the way a host-notifying set does, without a gesture; a missing one is skipped. */
void setSwitch (juce::AudioProcessorValueTreeState& params, const char* id, bool on)
{
    // Hosts take values from 0 to 1, so the plain value is converted through the parameter's own
    // range first.
    if (auto* param = params.getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (on ? 1.0f : 0.0f));
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

/** A rounded outline half a pixel inside area, so its one-pixel line lands on whole pixels. */
void outline (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    const juce::Rectangle<float> inset (area.getX() + 0.5f, area.getY() + 0.5f, std::max (0.0f, area.getWidth() - 1.0f),
                                        std::max (0.0f, area.getHeight() - 1.0f));
    g.drawRoundedRectangle (inset, corner, 1.0f);
}

/** The column of the reference card: each item takes its height from what is left and moves down. */
struct Column
{
    float x, y, width, rest;

    juce::Rectangle<float> take (float nominal, float w)
    {
        // An item gets what is left when that is less than it asks for, and later items get height
        // 0 instead of running past the column's end. With 30 px left, asking for 44 gives 30 and
        // the next item gets 0.
        const float h = std::min (nominal, rest);
        const juce::Rectangle<float> area{ x, y, std::max (0.0f, w), h };
        y += h;
        rest -= h;
        return area;
    }
    juce::Rectangle<float> take (float nominal) { return take (nominal, width); }
};

/** A pill-shaped label at area's origin, as wide as its text plus 22 and as high as area. */
void pillLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    const auto font = sv::ui::mono (10.0f, false, 0.14f);
    // The text is centred, so the extra 22 px become 11 on either side.
    const juce::Rectangle<float> pill{ area.getX(), area.getY(), textWidth (font, text) + 22.0f, area.getHeight() };
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (pill, pill.getHeight() / 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.85f));
    g.setFont (font);
    g.drawText (text, pill, juce::Justification::centred, false);
}
} // namespace

SongPanel::SongPanel (sv::ui::PageContext& c, const sv::ui::Theme*& t)
    : Page (c), theme (t), lengthSwitch (
                               { "Full song", "Sketch", "3 takes" }, [this] { return threeTakes ? 2 : (fullSong ? 0 : 1); },
                               [this] (int i)
                               {
                                   // "3 takes" (i = 2) sets both flags, "Full song" sets just
                                   // fullSong and "Sketch" sets neither. The getter therefore has
                                   // to test threeTakes first, or takes would show as a full song.
                                   fullSong = i != 1;
                                   threeTakes = i == 2;
                               },
                               t),
      soundsSwitch (
          { "My samples", "Mine + built-in", "Built-in" },
          [this]
          {
              auto& params = context.parameters();
              // "samplesonly" wins over "usesamples", so a preset that has the first on and the
              // second off still shows "My samples".
              return isOn (params, "samplesonly") ? 0 : (isOn (params, "usesamples") ? 1 : 2);
          },
          [this] (int i)
          {
              auto& params = context.parameters();
              // Two switches hold three choices: index 0 sets both on, 1 sets "usesamples" alone,
              // 2 sets both off. Both are written on each choice, so no stale "samplesonly" is
              // left to override the new one.
              setSwitch (params, "usesamples", i < 2);
              setSwitch (params, "samplesonly", i == 0);
          },
          t),
      tempoHelp ("Follow my DAW's tempo",
                 "On: the song is written at your project's tempo, so everything lines up when you drag it in. Off: "
                 "it uses the tempo of the song you dropped, or the one you describe."),
      soundsHelp ("Sounds", "My samples: only loops and sounds from your own sample folders. Mine + built-in: your samples, filled out "
                            "with the plugin's own instruments where your library has nothing that fits. Built-in: only the plugin's own "
                            "instruments."),
      playAlongHelp ("Play along with my DAW", "On: press play in your DAW and the plugin plays the song in time with it, from where your "
                                               "playhead is. Turn it off once you've dragged the tracks into your project, so you don't "
                                               "hear them twice."),
      newKeyHelp ("New key", "Off: the song stays in your reference's key (or the key you pick above). On: it moves to a different key, "
                             "so it feels less like the song you dropped."),
      lengthHelp ("Full song, sketch or 3 takes", "Full song: a whole arrangement, intro to outro. Sketch: a short idea, quick to write. 3 "
                                                  "takes: three versions of the song to compare, and you can take a track from one into "
                                                  "another.")
{
    // Menus and choosers open through these two function members, so the click handlers don't
    // depend on how they are shown. The menu is anchored to the SONGS link where it was last
    // painted, turned into screen coordinates. No check for a deleted panel is made here: the
    // callback passed in has to do that.
    runMenu = [this] (juce::PopupMenu menu, std::function<void (int)> done) {
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (songsArea.toNearestInt())),
                            std::move (done));
    };
    runChooser = [this] (const juce::String& title, const juce::File& start, const juce::String& filter, int flags,
                         std::function<void (const juce::File&)> done)
    {
        // The chooser outlives this call: the panel keeps the one pending, a new one replaces it.
        chooser = std::make_unique<juce::FileChooser> (title, start, filter);
        // The callbacks handed to runChooser capture a bare this, so this pointer is what stops
        // them from running on a deleted panel.
        juce::Component::SafePointer<SongPanel> self (this);
        chooser->launchAsync (flags,
                              [self, done = std::move (done)] (const juce::FileChooser& fc)
                              {
                                  if (self != nullptr)
                                      done (fc.getResult());
                              });
    };
    auto& params = context.parameters();
    newKeyToggle.setName ("new key");
    playAlongToggle.setName ("play it with my song");
    dawTempoToggle.setName ("daw tempo");
    writeButton.getProperties().set ("primary", true);

    // This toggle has no parameter behind it: its state lives in the widget, starts off with each
    // new panel and is read when a song is written.
    newKeyToggle.setToggleState (false, juce::dontSendNotification);
    addAndMakeVisible (newKeyToggle);
    addAndMakeVisible (lengthSwitch);

    // resized() uses the chips without a null check, so they must be made before the panel is
    // given its size.
    styleChips = std::make_unique<ChoiceChips> (params.getParameter ("songstyle"), theme);

    setUpKeyBoxes (context, keyBox, modeBox, keyAttachment, modeAttachment);
    addAndMakeVisible (keyBox);
    addAndMakeVisible (modeBox);
    addAndMakeVisible (*styleChips);
    soundsSwitch.setTooltip (soundsTip);
    addAndMakeVisible (soundsSwitch);
    addAndMakeVisible (playAlongToggle);
    // When the parameter is missing the toggle is still shown, but is bound to nothing.
    if (params.getParameter ("songplay") != nullptr)
        playAlongAttachment = std::make_unique<ButtonAttachment> (params, "songplay", playAlongToggle);
    addAndMakeVisible (dawTempoToggle);
    for (auto* dot : { &tempoHelp, &soundsHelp, &playAlongHelp, &newKeyHelp, &lengthHelp })
        addAndMakeVisible (dot);

    dawTempoToggle.setWantsKeyboardFocus (false);
    dawTempoToggle.setTooltip ("write the song at your project's tempo so every loop lines up");
    if (params.getParameter ("dawtempo") != nullptr)
        dawTempoAttachment = std::make_unique<ButtonAttachment> (params, "dawtempo", dawTempoToggle);

    writeButton.onClick = [this] { write(); };
    addAndMakeVisible (writeButton);

    setUpPrompt();
}

void SongPanel::setUpPrompt()
{
    // Theme 0's grey whatever theme is current: the editor's theme change recolours only the text.
    prompt.setTextToShowWhenEmpty ("describe it: dark trap 140 in f minor with piano + flute", sv::ui::theme (0)->textDim);
    prompt.setFont (sv::ui::font (14.5f, sv::ui::light, 0.0f));
    prompt.setIndents (18, 13);
    // The panel draws the box's frame itself.
    for (const int id :
         { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId, juce::TextEditor::focusedOutlineColourId })
        prompt.setColour (id, juce::Colours::transparentBlack);
    // Set without a notification and before onTextChange is assigned, so restoring the text is not
    // reported back as typing.
    prompt.setText (context.promptText(), juce::dontSendNotification);

    prompt.onTextChange = [this]
    {
        context.setPromptText (prompt.getText());
        repaint(); // the status line shows what the text is understood as
    };
    // Return goes through the button instead of calling write() directly. triggerClick() posts its
    // click, so write() runs after this key handler has returned.
    prompt.onReturnKey = [this]
    {
        prompt.giveAwayKeyboardFocus();
        // isEnabled asks the parents too: a hidden or disabled page writes nothing.
        if (writeButton.isEnabled())
            writeButton.triggerClick();
    };
    prompt.onEscapeKey = [this] { prompt.giveAwayKeyboardFocus(); };
    addAndMakeVisible (prompt);
}

void SongPanel::sourcesClicked()
{
    context.navigator().openSources();
}

// Handles releases on the panel's own surface; the child widgets take their own. The four link
// rectangles come from paintSettingsCard() and leftArea from resized(), so a link can be hit once
// the card has been painted.
void SongPanel::mouseUp (const juce::MouseEvent& e)
{
    using sv::ui::write::PanelHit;
    // The rectangles are the last paint's, half-open like the drawing's.
    switch (sv::ui::write::hitAt ({ scanArea, sourcesArea, songsArea, addFolderArea, leftArea }, e.position))
    {
        case PanelHit::scan:
            context.rescanLibrary();
            repaint();
            break;
        case PanelHit::sources:
            sourcesClicked();
            break;
        case PanelHit::songs:
            songsClicked();
            break;
        case PanelHit::addFolder:
            runChooser ("Add a sample folder (Splice, packs, your own sounds)", {}, {},
                        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                        [this] (const juce::File& picked)
                        {
                            // A cancelled chooser returns an empty file, which is no directory, so
                            // nothing is added.
                            if (picked.isDirectory())
                                addSampleFolder (picked);
                        });
            break;
        case PanelHit::reference:
            referenceClicked (e.getPosition());
            break;
        case PanelHit::none:
            break;
    }
}

void SongPanel::referenceClicked (juce::Point<int> at)
{
    // The box counts only while there is a reference; otherwise a click there opens the chooser
    // like the rest of the card. With the card's right edge at 636 the box starts at x 587, and
    // the circle painted at 590 to 616 by 18 to 44 lies inside it.
    if (context.status().hasReference && sv::ui::write::onRemoveBox (sv::ui::write::referenceArea (leftArea), at))
    {
        context.clearReference();
        repaint();
        return;
    }
    runChooser ("Choose a song for Brakkensol to learn the feel of", {}, "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg",
                juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                [this] (const juce::File& picked)
                {
                    if (picked.existsAsFile())
                        context.submitReference (picked);
                });
}

// Opens the song menu in two steps: a worker reads the folders, then a posted call shows the menu
// with the list. The menu thus appears some time after the click, and the state it shows is read
// at that later moment.
void SongPanel::songsClicked()
{
    juce::Component::SafePointer<SongPanel> self (this);
    const auto songs = context.appFolder().getChildFile ("Songs");
    // The folders are walked on a worker: a slow or network disk never stalls the window.
    const bool started = context.launchCounted (
        [self, songs] (sv::ui::ProcessorJobs& jobs)
        {
            auto recent = sv::ui::write::readRecentSongs (songs);
            // The list is moved into the posted call, so the worker shares nothing with it. The
            // worker merely carries self along; it is tested in the posted call, as the panel may
            // have gone while the disk was read.
            jobs.postToProcessor (
                [self, recent = std::move (recent)] (sv::ui::ProcessorJobs&)
                {
                    if (self != nullptr)
                        self->showSongMenu (recent);
                });
        });
    // When no worker could be started the menu still opens, with an empty recent list, so its
    // other items stay within reach.
    if (!started)
        showSongMenu ({});
}

void SongPanel::showSongMenu (std::vector<sv::ui::write::RecentSong> recent)
{
    const auto& status = context.status();
    sv::ui::write::SongMenuState state;
    // Relies on the stages being numbered in order: whatever lies from analysing to rendering
    // counts as busy, so a new stage between them would too.
    state.busy = status.stage >= sv::song::job::analysing && status.stage <= sv::song::job::rendering;
    state.songOpen = status.songOpen;
    state.title = status.song.title;
    state.openFolder = status.rendered.folder;
    state.appleSilicon = context.appleSilicon();
    state.voiceLab = (bool) context.setting ("voiceLab", false);
    lastMenu = sv::ui::write::songMenuModel (recent, state, juce::Time::currentTimeMillis());
    ++menusShown;
    juce::Component::SafePointer<SongPanel> self (this);
    // The callback keeps the very list the menu was built from. Its ids are positions in that
    // list, so decoding them against a newer one could open the wrong song. Id 0 means the menu
    // was dismissed.
    runMenu (sv::ui::write::songMenu (lastMenu),
             [self, recent = std::move (recent)] (int id)
             {
                 if (self != nullptr && id != 0)
                     self->songMenuChosen (id, recent);
             });
}

void SongPanel::songMenuChosen (int id, const std::vector<sv::ui::write::RecentSong>& recent)
{
    using sv::ui::write::SongMenuResult;
    // Passing the list's size here is what makes the unchecked index in the openRecent case valid.
    const auto result = sv::ui::write::songMenuResult (id, (int) recent.size());
    switch (result.kind)
    {
        case SongMenuResult::openRecent:
            context.openSong (recent[(size_t) result.recentIndex].folder);
            break;
        case SongMenuResult::chooseSong:
            // The chooser accepts a folder or a file inside it, and pickedSongFolder() reduces
            // both to the folder. A cancelled chooser or a folder without "song.json" gives an
            // empty file and opens nothing.
            runChooser ("Open a Brakkensol song (its folder)", context.appFolder().getChildFile ("Songs"), {},
                        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
                            juce::FileBrowserComponent::canSelectDirectories,
                        [this] (const juce::File& picked)
                        {
                            if (const auto folder = sv::ui::write::pickedSongFolder (picked); folder != juce::File())
                                context.openSong (folder);
                        });
            break;
        case SongMenuResult::rename:
            renameClicked();
            break;
        case SongMenuResult::storage:
            openStoragePanel();
            break;
        case SongMenuResult::voicePage:
            // Flips the setting, so choosing the ticked item switches it off again. The write page
            // is shown either way, and the layout is asked for last, after the setting has been
            // handed over.
            context.setSetting ("voiceLab", !(bool) context.setting ("voiceLab", false));
            context.navigator().showPage (sv::ui::Page::write);
            context.navigator().relayout();
            break;
        case SongMenuResult::nothing:
            break;
    }
}

// Asks for a new name in a modal window and returns at once; the rename itself happens in the
// callback. The window is a bare pointer because it owns itself: the last argument of
// enterModalState() has it deleted once dismissed.
void SongPanel::renameClicked()
{
    const auto& status = context.status();
    if (!status.songOpen)
        return;
    const auto title = status.song.title;
    auto* window = new juce::AlertWindow ("Rename song", sv::ui::write::renameMessage (title), juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", title, {});
    if (auto* field = window->getTextEditor ("name"))
    {
        // Limits the name to 60 characters; which characters are typed is not restricted.
        field->setInputRestrictions (60);
        field->selectAll();
    }
    window->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<SongPanel> self (this);
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [self, window] (int result)
                                 {
                                     // 1 is the value given to the "Rename" button; Cancel and
                                     // Escape give 0.
                                     if (result != 1 || self == nullptr)
                                         return;
                                     // The window can still be read here, because modal callbacks
                                     // run before it is deleted.
                                     const auto name = window->getTextEditorContents ("name");
                                     // Asked again, since the song may have been closed while the
                                     // window was open.
                                     if (self->context.status().songOpen)
                                         self->context.renameSong (name);
                                 }),
                             true);
    // Has to follow enterModalState(), which takes the focus for the window; done earlier, the
    // field would lose it again.
    if (auto* field = window->getTextEditor ("name"))
        field->grabKeyboardFocus();
}

// Adds the folder's line to the list on a worker, then rescans the library from a posted call. The
// order matters: a rescan begun before the line is on disk could miss the new folder.
void SongPanel::addSampleFolder (const juce::File& folder)
{
    const auto line = sv::ui::write::sampleFolderLine (folder);
    const auto list = context.appFolder().getChildFile ("sample-folders.txt");
    juce::Component::SafePointer<SongPanel> self (this);
    // A path that gives no line stops the condition here, so no worker is started and the list
    // stays untouched.
    const bool started = line && context.launchCounted (
                                     [self, list, text = *line] (sv::ui::ProcessorJobs& jobs)
                                     {
                                         list.getParentDirectory().createDirectory();
                                         // A JUCE file output stream opens an existing file at its
                                         // end, so the line is appended. The text goes out as
                                         // UTF-8 with its CR LF unchanged. The stream lives just
                                         // for this if statement, so it is flushed and closed
                                         // before the rescan is posted.
                                         if (juce::FileOutputStream out (list); out.openedOk())
                                             out.writeText (text, false, false, nullptr);
                                         jobs.postToProcessor (
                                             [self] (sv::ui::ProcessorJobs&)
                                             {
                                                 if (self != nullptr)
                                                     self->context.rescanLibrary();
                                             });
                                     });
    // Without a worker the list is not written, but the library is still rescanned as it stands.
    if (!started)
        context.rescanLibrary();
}

void SongPanel::openStoragePanel()
{
    // Over the whole editor; a page without one (a test's) holds the panel in its top-level component.
    auto* host = context.navigator().panelParent();
    if (host == nullptr)
        host = getTopLevelComponent();
    const auto& status = context.status();
    juce::Component::SafePointer<SongPanel> self (this);
    // The panel gets the open song's folder, or an empty file when no song is open. Assigning also
    // destroys a storage panel that is still there, so there is never more than one.
    storagePanel = std::make_unique<StoragePanel> (context, theme, status.songOpen ? status.rendered.folder : juce::File(),
                                                   [self]
                                                   {
                                                       // The panel calls this from its own handlers: it goes later.
                                                       if (self != nullptr)
                                                           self->context.post (
                                                               [self]
                                                               {
                                                                   // Checked a second time: the panel may have gone
                                                                   // between the close request and this posted call.
                                                                   // The call holds its own copy of self, so it doesn't
                                                                   // depend on the callback that the storage panel
                                                                   // owned.
                                                                   if (self == nullptr)
                                                                       return;
                                                                   self->storagePanel.reset();
                                                                   self->repaint();
                                                               });
                                                   });
    // The host shows the panel but does not own it; storagePanel does, and destroying it takes it
    // out of the host.
    host->addAndMakeVisible (*storagePanel);
    storagePanel->setBounds (host->getLocalBounds());
    storagePanel->toFront (true);
}

SongPanel::~SongPanel()
{
    // The attachments go before the widgets they bind.
    playAlongAttachment.reset();
    dawTempoAttachment.reset();
    keyAttachment.reset();
    modeAttachment.reset();
}

// Collects what the panel, the parameters and the status say into one set of inputs and submits
// the request made from it. The text is read once, so the context and the request are given the
// same prompt and the same suggestion flag.
void SongPanel::write()
{
    namespace w = sv::ui::write;
    const auto text = prompt.getText();
    const bool suggestion = w::isSuggestion (text, autoPrompt);
    context.setPromptText (text);
    context.setPromptIsSuggestion (suggestion);

    auto& params = context.parameters();
    // Choice parameters hold their index as a float, so it is rounded to the nearest whole number
    // rather than cut off.
    const auto choice = [&params] (const char* id) { return juce::roundToInt (valueOf (params, id)); };
    const auto& status = context.status();

    w::WriteInputs in;
    in.prompt = text;
    in.promptIsSuggestion = suggestion;
    in.threeTakes = threeTakes;
    in.fullSong = fullSong;
    in.newKey = newKeyToggle.getToggleState();
    in.styleChoice = choice ("songstyle");
    in.keyChoice = choice ("songkey");
    in.modeChoice = choice ("songmode");
    in.soundChoice = choice ("sound");
    in.dawTempo = isOn (params, "dawtempo");
    // The host's tempo goes along even when "dawtempo" is off; the switch travels beside it, so
    // the choice between tempos is left to writeRequest().
    in.hostBpm = context.hostTempo();
    in.nostalgia = valueOf (params, "nostalgia");
    in.space = valueOf (params, "space");
    in.warmth = valueOf (params, "warmth");
    in.echo = valueOf (params, "echo");
    in.useSamples = isOn (params, "usesamples");
    in.samplesOnly = isOn (params, "samplesonly");
    // The key and mode of the reference are copied whether or not it is valid, so they mean
    // something only together with this flag.
    in.referenceValid = status.reference.valid;
    in.referenceKey = status.reference.key;
    in.referenceMinor = status.reference.minor;
    in.weather = context.currentWeather();

    // Noted before the submit, so it names the folder of the song rendered before this write,
    // whatever the job changes afterwards.
    folderAtWrite = status.rendered.folder;
    ++writesAsked;
    // The system's random generator is handed in, so the rules behind the request need no random
    // source of their own.
    context.submitWrite (w::writeRequest (in, juce::Random::getSystemRandom()));
    calls.add ("write");
    repaint();
}

void SongPanel::resized()
{
    const int w = getWidth();
    // The settings card has a fixed width of 348, and the reference card takes the rest less a 16
    // px gap. At a width of 1000 that is 0 to 636 and 652 to 1000; at 364 or less the reference
    // card has no width. Both must be set before layOutSettings() and the next paint, which work
    // from them.
    leftArea = { 0, 0, std::max (0, w - 364), 290 };
    rightArea = { w - 348, 0, 348, 290 };

    // The prompt row: the button at the right end of the reference card's width, the box before it.
    const int a = std::max (0, w - 412);
    // The row keeps 24 px free on either side of the card. At a width of 1000, a is 588: the
    // button gets 156 at x 456 to 612, and the box 422 at 24 to 446, leaving a gap of 10. At 512,
    // a is 100, so the button takes the whole row and the box gets width 0.
    const int b = std::min (156, a);
    writeButton.setBounds (24 + a - b, 220, b, 48);
    prompt.setBounds (24, 220, a - b - std::min (10, a - b), 48);

    layOutSettings();
    // Starts 16 px below the cards, which end at 290, and spans the full width.
    styleChips->setBounds (0, 306, w, 34);
    calls.add ("resized", w, getHeight());
}

void SongPanel::layOutSettings()
{
    // Cuts rows off the top of the card's inner area, so the order of these calls is the order on
    // screen. The inner area is 304 by 254; the rows and gaps use 220 of that and end at y 238. A
    // row or gap made taller pushes down everything after it.
    auto inner = rightArea.withTrimmedLeft (22).withTrimmedRight (22).withTrimmedTop (18).withTrimmedBottom (18);
    inner.setWidth (std::max (0, inner.getWidth()));
    inner.setHeight (std::max (0, inner.getHeight()));

    inner.removeFromTop (40); // the card's title
    auto keyRow = inner.removeFromTop (30);
    keyRow.removeFromLeft (64); // the "Key" label
    // The mode box is cut from the right first and the key box takes what remains: 304 less 64 for
    // the label leaves 240, so mode gets 92, the gap 8 and key 140. On a narrow card the key box
    // shrinks first.
    modeBox.setBounds (keyRow.removeFromRight (std::min (92, keyRow.getWidth())));
    keyRow.removeFromRight (std::min (8, keyRow.getWidth()));
    keyBox.setBounds (keyRow);

    inner.removeFromTop (6);
    dawTempoToggle.setBounds (inner.removeFromTop (25));
    inner.removeFromTop (3);
    soundsSwitch.setBounds (inner.removeFromTop (28).withTrimmedLeft (64)); // after the "Sounds" label
    inner.removeFromTop (4);
    playAlongToggle.setBounds (inner.removeFromTop (25));
    newKeyToggle.setBounds (inner.removeFromTop (25));
    inner.removeFromTop (6);
    lengthSwitch.setBounds (inner.removeFromTop (28));

    const auto labelFont = sv::ui::font (13.5f, sv::ui::medium, 0.0f);
    const auto dotAfter = [&labelFont] (HelpDot& dot, const juce::ToggleButton& toggle)
    {
        // Puts the dot 8 px after the end of the toggle's text and centres its 16 px on the row:
        // in a row 25 high it starts 4 px down. The text is measured with labelFont, so the dot
        // follows a changed label by itself.
        dot.setTopLeftPosition (toggle.getX() + (int) textWidth (labelFont, toggle.getButtonText()) + 8,
                                toggle.getY() + (toggle.getHeight() - 16) / 2);
    };
    dotAfter (tempoHelp, dawTempoToggle);
    dotAfter (playAlongHelp, playAlongToggle);
    dotAfter (newKeyHelp, newKeyToggle);
    // The switch starts 64 px right of where its label is painted, so taking off 58 puts the dot 6
    // px after the word "Sounds". The 6 down centres 16 px in a row of 28.
    soundsHelp.setTopLeftPosition (soundsSwitch.getX() + (int) textWidth (labelFont, "Sounds") - 58, soundsSwitch.getY() + 6);
    // Set back by 8 both ways, a 16 px dot sits centred on the switch's top right corner.
    lengthHelp.setTopLeftPosition (lengthSwitch.getRight() - 8, lengthSwitch.getY() - 8);
}

void SongPanel::paint (juce::Graphics& g)
{
    const auto& status = context.status();
    paintReferenceCard (g, status);
    paintSettingsCard (g, status);
}

// Paints the card from top to bottom through one column, so each part's place depends on what was
// drawn above it. For a card 290 high the column starts at y 22 with 246 px. The status row then
// lies at 138 to 156 without level meters and at 190 to 208 with them, clear of the prompt box at
// 220.
void SongPanel::paintReferenceCard (juce::Graphics& g, const sv::song::job::Status& status)
{
    namespace w = sv::ui::write;
    const auto& t = *theme;
    const auto L = leftArea.toFloat();
    const float corner = w::CardBackdrop::corner;

    cardBackdrop.draw (g, leftArea, t);
    g.setColour (t.line);
    outline (g, L, corner);

    Column column{ L.getX() + 26.0f, L.getY() + 22.0f, std::max (0.0f, L.getWidth() - 52.0f), std::max (0.0f, L.getHeight() - 44.0f) };
    const bool analysing = status.stage == sv::song::job::analysing;
    // While a song is being analysed the card falls back to the plain invitation, even if a
    // reference is already there, so old values are not shown beside the new job.
    const bool showReference = status.hasReference && !analysing;
    const auto& ref = status.reference;
    if (showReference)
    {
        pillLabel (g, "REFERENCE", column.take (22.0f));
        column.take (14.0f);
        g.setColour (t.text);
        g.setFont (sv::ui::font (34.0f, sv::ui::medium, -0.02f));
        // Made 30 px narrower so that a long name ends in an ellipsis 10 px before the remove
        // circle, which starts 46 px from the card's edge.
        g.drawText (status.referenceName, column.take (44.0f, column.width - 30.0f), juce::Justification::centredLeft, true);
        g.setColour (juce::Colours::white.withAlpha (0.65f));
        g.setFont (sv::ui::mono (11.5f, false, 0.12f));
        g.drawText (w::referenceReadout (ref), column.take (22.0f), juce::Justification::centredLeft, false);

        // The remove button (the click handler removes the reference there).
        const juce::Rectangle<float> remove{ L.getRight() - 46.0f, L.getY() + 18.0f, 26.0f, 26.0f };
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillEllipse (remove);
        g.setColour (juce::Colours::white.withAlpha (0.8f));
        const float x = remove.getX(), y = remove.getY();
        g.drawLine (x + 9.0f, y + 9.0f, x + 17.0f, y + 17.0f, 1.4f);
        g.drawLine (x + 17.0f, y + 9.0f, x + 9.0f, y + 17.0f, 1.4f);
    }
    else
    {
        // The pill depends on the stage number alone: 1 to 3 read "LISTENING", other stages "START
        // HERE". The headline under it stays the same.
        pillLabel (g, status.stage >= 1 && status.stage <= 3 ? "LISTENING" : "START HERE", column.take (22.0f));
        column.take (14.0f);
        g.setColour (t.text);
        g.setFont (sv::ui::font (34.0f, sv::ui::medium, -0.02f));
        g.drawText ("Drop a song you love", column.take (44.0f), juce::Justification::centredLeft, false);
        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.setFont (sv::ui::font (14.5f, sv::ui::light, 0.0f));
        g.drawText ("It learns the feel, never the melody. Or just describe the song below.", column.take (22.0f),
                    juce::Justification::centredLeft, false);
    }

    if (showReference && ref.hasLevels)
    {
        column.take (18.0f);
        const auto block = column.take (34.0f);
        // The meters are scaled against the loudest of the stems, so they compare the stems with
        // each other and don't show an absolute level.
        const float loudest = w::loudestStem (ref.levels);
        const char* const names[] = { "DRUMS", "BASS", "VOCALS", "MUSIC" };
        float x = block.getX(), left = column.width;
        for (size_t i = 0; i < 4; ++i)
        {
            // Four cells of 124 need 496 px. In a narrower column the last ones shrink: 300 px
            // gives 124, 124, 52 and 0.
            const float width = std::min (124.0f, left);
            const juce::Rectangle<float> label{ x, block.getY(), width, std::min (14.0f, block.getHeight()) };
            g.setColour (juce::Colours::white.withAlpha (0.55f));
            g.setFont (sv::ui::mono (9.5f, false, 0.14f));
            g.drawText (names[i], label, juce::Justification::centredLeft, false);
            // The loop index serves as name index, level index and layer number at once, so the
            // names must keep the order of ref.levels. A reference without vocals has its vocal
            // meter marked as missing, whatever level was measured.
            const bool missing = i == sv::song::layer::vocal && !ref.hasVocals;
            const int lit = w::litSegments (ref.levels[i], loudest, missing);
            for (int j = 0; j < 10; ++j)
            {
                g.setColour (j < lit ? t.accentLight.withAlpha (0.95f) : juce::Colours::white.withAlpha (0.1f));
                // Segments are 7 wide at steps of 10, so ten of them take 97 px and fit a full
                // cell. With the 14 px label and the gap of 6 they end 30 px down, inside the
                // block of 34.
                g.fillRoundedRectangle (x + 10.0f * (float) j, label.getBottom() + 6.0f, 7.0f, 10.0f, 1.5f);
            }
            x += width;
            left -= width;
        }
    }

    // The status line: what the job says, or what the prompt is understood as.
    column.take (14.0f);
    const auto row = column.take (18.0f);
    // The prompt is parsed again at each paint, which is why typing asks for a repaint. The
    // returned ink decides between the two layouts below.
    const auto line = w::statusLine (status.stage, status.message, status.progress, sv::song::parsePrompt (prompt.getText()));
    const auto statusFont = sv::ui::mono (10.5f, false, 0.1f);
    if (line.ink == StatusInk::busy)
    {
        // While busy the row holds just the progress bar, in its bottom 3 px, and the message
        // moves to a further 18 px of the column. Otherwise the text stands in the row itself.
        const float h = std::min (3.0f, row.getHeight());
        const juce::Rectangle<float> track{ row.getX(), row.getBottom() - h, w::progressTrackWidth, h };
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.fillRoundedRectangle (track, 1.5f);
        g.setColour (t.accent);
        g.fillRoundedRectangle (track.withWidth (line.progressWidth), 1.5f);
        g.setColour (juce::Colours::white.withAlpha (0.75f));
        g.setFont (statusFont);
        g.drawText (line.text, column.take (18.0f), juce::Justification::centredLeft, true);
    }
    else
    {
        g.setColour (line.ink == StatusInk::failed   ? juce::Colour (w::failedInk)
                     : line.ink == StatusInk::making ? t.accentLight
                                                     : juce::Colours::white.withAlpha (0.6f));
        g.setFont (statusFont);
        g.drawText (line.text, row, juce::Justification::centredLeft, true);
    }

    // The prompt box's frame, under the transparent box.
    const auto P = prompt.getBounds().toFloat();
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRoundedRectangle (P, P.getHeight() / 2.0f);
    // Passing true counts focus on a child of the box as well, so the accent frame stays while any
    // part of it is being typed in.
    g.setColour (prompt.hasKeyboardFocus (true) ? t.accent.withAlpha (0.8f) : juce::Colours::white.withAlpha (0.14f));
    outline (g, P, P.getHeight() / 2.0f);
}

// Paints the settings card behind its widgets, then the library line with its links. The widgets
// must be laid out first, because the row labels take their position from them.
void SongPanel::paintSettingsCard (juce::Graphics& g, const sv::song::job::Status& status)
{
    const auto& t = *theme;
    const auto R = rightArea.toFloat();
    g.setColour (t.panel); // the page's card tone
    g.fillRoundedRectangle (R, 12.0f);
    g.setColour (t.line);
    outline (g, R, 12.0f);

    g.setColour (t.text);
    g.setFont (sv::ui::font (19.0f, sv::ui::medium, -0.01f));
    g.drawText ("Settings",
                juce::Rectangle<float> (R.getX() + 22.0f, R.getY() + 18.0f, std::max (0.0f, R.getWidth() - 44.0f),
                                        std::min (26.0f, std::max (0.0f, R.getHeight() - 36.0f))),
                juce::Justification::centredLeft, false);
    g.setColour (t.text.withAlpha (0.88f));
    g.setFont (sv::ui::font (13.5f, sv::ui::medium, 0.0f));
    // Follows the key box's y and height, so moving the row in layOutSettings() moves its label
    // too. The width of 60 stays within the 64 px kept free there.
    g.drawText ("Key", juce::Rectangle<float> (R.getX() + 22.0f, (float) keyBox.getY(), 60.0f, (float) keyBox.getHeight()),
                juce::Justification::centredLeft, false);
    g.drawText ("Sounds", juce::Rectangle<float> (R.getX() + 22.0f, (float) soundsSwitch.getY(), 60.0f, (float) soundsSwitch.getHeight()),
                juce::Justification::centredLeft, false);

    const auto font = sv::ui::mono (10.0f, false, 0.1f);
    // The links are measured with the same font that draws them below; with another font the click
    // areas would no longer match the words.
    const auto line = sv::ui::write::libraryLine (R, status.scanning, status.libraryCount, status.toHearCount,
                                                  [&font] (const juce::String& text) { return textWidth (font, text); });
    // Kept for mouseUp(), and songsArea for the menu's position as well. They are renewed at each
    // paint because the line is built from the scan state and the library counts, which change
    // while the panel is open.
    scanArea = line.scanArea;
    addFolderArea = line.addFolderArea;
    sourcesArea = line.sourcesArea;
    songsArea = line.songsArea;

    g.setFont (font);
    g.setColour (t.textDim);
    g.drawText ("SONGS", songsArea, juce::Justification::centredRight, false);
    if (line.showText)
        g.drawText (line.text, line.textArea, juce::Justification::centredLeft, false);
    g.setColour (t.text);
    g.drawText ("SCAN", scanArea, juce::Justification::centredLeft, false);
    g.drawText (line.folderText, addFolderArea, juce::Justification::centredLeft, false);
    g.setColour (t.accentLight);
    g.drawText ("SOURCES", sourcesArea, juce::Justification::centredLeft, false);
}
