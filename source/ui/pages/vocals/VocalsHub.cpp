/*
 * Keeps the hub in step with the song and the voice helper, and carries out its clicks. The
 * constructor makes the tiles and fixed buttons once; after that refresh drives everything,
 * rebuilding the rows only when their signature changes and then running the tick on the same
 * status. Clicks lead to the navigator, a queued edit, a file chooser or a panel. Work that ends
 * later holds a safe pointer to the hub or shares ownership of the data it writes, so it may
 * outlast the hub. Boxes, choosers, menus and outside launches go through replaceable function
 * members.
 */
#include "ui/pages/vocals/VocalsHub.h"

#include "base/AudioIn.h"
#include "ui/pages/common/VoiceChip.h"
#include "ui/pages/vocals/TunePanel.h"
#include "ui/pages/vocals/VocalPanel.h"
#include "ui/pages/vocals/VocalsHubRows.h"
#include "ui/widgets/Guarded.h"

// The maker's site; a build may name its own.
#ifndef SV_SITE_ADDRESS
#define SV_SITE_ADDRESS ""
#endif

namespace
{
// One tile's texts, and whether it is marked as an AI tile. The pointers refer to string literals,
// so the table owns nothing.
struct TileText
{
    const char* title;
    const char* subtitle;
    const char* tooltip;
    bool ai;
};

// The position in this table is the tile's number everywhere: its icon, the case in tileClicked,
// the first two that tick treats as voice tiles, and tiles 3 to 5 that index chooserTitles. Moving
// an entry means changing all of these.
constexpr TileText tileTable[] = {
    { "Draw & sing", "draw notes, type words, hear it in your voice",
      "A piano roll over a section: each note a word, sung in your voice (the voice helper)", true },
    { "Create with AI", "sing it yourself, hear it in another voice",
      "Record or drop in your own take, and the voice helper sings it again in the voice you picked", true },
    { "Vocal chops", "from the vocals in your samples",
      "Vocal chops from the vocals in your sample folders, sung to a new melody over your chords", false },
    { "Chops from my vocal", "your recording, chopped into a hook",
      "Your own vocal (a WAV or AIFF) chopped into a catchy hook for this song", false },
    { "Auto-tune my vocal", "natural: keeps your slides", "Your vocal, auto-tuned to the song's key: natural (keeps your slides)", false },
    { "Hard-tune my vocal", "the snapped, robotic sound", "Your vocal, auto-tuned to the song's key: hard (the snapped, robotic sound)",
      false },
};

// The chooser titles of tiles 3, 4 and 5.
const char* const chooserTitles[] = { "Your vocal: it becomes a chop hook for this song", "Your vocal: tuned to the song's key",
                                      "Your vocal: tuned hard to the song's key" };

juce::String siteAddress()
{
    return sv::ui::hub::siteAddress (SV_SITE_ADDRESS);
}

} // namespace

// The theme is held as a reference to the caller's pointer, so the hub and its tiles see a theme
// change without being told. The chip is handed voiceBox, which the class declares earlier and
// which therefore exists by then.
VocalsHub::VocalsHub (sv::ui::PageContext& c, const sv::ui::Theme*& t) : Page (c), theme (t), chip (c, t, voiceBox)
{
    for (int i = 0; i < (int) std::size (tileTable); ++i)
    {
        auto* tile = tiles.add (new HubTile (theme, i, tileTable[i].title, tileTable[i].subtitle, tileTable[i].ai));
        tile->setTooltip (tileTable[i].tooltip);
        tile->onClick = sv::ui::guard ("hub tile", [this, i] { tileClicked (i); });
        addAndMakeVisible (tile);
    }
    getButton.getProperties().set ("primary", true);
    getButton.setTooltip ("Brakkensol Voice's page at " + sv::ui::hub::siteHost (siteAddress()) + ": what it does, and the download");
    openButton.setTooltip ("Brakkensol Voice is on this Mac: open it, and this page connects to it by itself");
    // Added hidden: tick decides which of the two to show once it knows the helper's state.
    for (auto* button : { &getButton, &openButton })
    {
        button->setWantsKeyboardFocus (false);
        addChildComponent (*button);
    }
    // openOutside is assigned further down, which is fine because the callback reads the member at
    // the click, not here. That also lets a replacement set later take effect.
    getButton.onClick = sv::ui::guard ("getButton", [this] { openOutside (helperPage()); });
    openButton.onClick = sv::ui::guard ("openButton",
                                        [this]
                                        {
                                            // Looks at the disk again, since the application may
                                            // have gone since the tick that showed this button.
                                            const auto app = helperApp();
                                            if (app.exists())
                                                openOutside (app.getFullPathName());
                                        });
    // Saves the user's pick. Empty text is skipped so that a cleared box can't wipe the saved
    // voice.
    voiceBox.onChange = sv::ui::guard ("voiceBox",
                                       [this]
                                       {
                                           if (voiceBox.getText().isNotEmpty())
                                               context.setSetting ("voice", voiceBox.getText());
                                       });
    addAndMakeVisible (chip);

    showBox = [this] (const sv::ui::hub::HelperBox& box, std::function<void (int)> done)
    {
        auto options = juce::MessageBoxOptions()
                           .withTitle (box.title)
                           .withMessage (box.message)
                           .withIconType (juce::MessageBoxIconType::NoIcon)
                           .withAssociatedComponent (this);
        for (const auto& button : box.buttons)
            options = options.withButton (button);
        juce::AlertWindow::showAsync (options, std::move (done));
    };
    // The launch returns at once, so the caller must keep the FileChooser alive until the answer.
    // A cancel still calls done, with an empty file, which fileChosen turns away.
    choose = [] (juce::FileChooser& fileChooser, std::function<void (const juce::File&)> done)
    {
        fileChooser.launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                 [done = std::move (done)] (const juce::FileChooser& c) { done (c.getResult()); });
    };
    showMenu = [] (juce::PopupMenu menu, juce::Component& button, std::function<void (int)> chosen)
    { menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button), std::move (chosen)); };
    openOutside = [] (const juce::String& what)
    {
        // A full path is a local application to start; any other text is taken as a web address.
        if (juce::File::isAbsolutePath (what))
            juce::File (what).startAsProcess();
        else
            juce::URL (what).launchInDefaultBrowser();
    };
}

VocalsHub::~VocalsHub() = default;

std::vector<int> VocalsHub::vocalTracks() const
{
    return sv::ui::hub::vocalTracks (context.status().trackInfos);
}

// For callers without a status at hand: logs the call and fetches the current one. The poll goes
// through refresh instead, which isn't logged here.
void VocalsHub::rebuild()
{
    calls.add ("rebuild");
    rebuild (context.status());
}

void VocalsHub::tick()
{
    calls.add ("tick");
    tick (context.status());
}

void VocalsHub::refresh (const sv::ui::Tick& t)
{
    // The rows come first and both steps use one status copy, so rows and tiles can't show two
    // different moments of the song.
    rebuild (t.status);
    tick (t.status);
}

namespace
{
// The row buttons that only some rows get, and the stack button: marked primary.
void setUpPrimary (VocalsHub& hub, juce::TextButton& button, const char* tooltip)
{
    button.setTooltip (tooltip);
    button.setWantsKeyboardFocus (false);
    button.getProperties().set ("primary", true);
    hub.addAndMakeVisible (button);
}
} // namespace

// Compares before touching anything, because this runs at every poll: an unchanged signature keeps
// the existing buttons, including one being pressed or showing its menu.
bool VocalsHub::rebuild (const sv::song::job::Status& status)
{
    const auto tracks = sv::ui::hub::vocalTracks (status.trackInfos);
    const auto key = sv::ui::hub::signature (status.trackInfos, tracks, status.songOpen);
    if (key == rowsKey)
        return false;
    rowsKey = key;

    // Deleting a row also takes its buttons out of the hub, as a JUCE component leaves its parent
    // when destroyed.
    while (!rows.empty())
        rows.pop_back();
    for (const auto& plan : sv::ui::hub::rowPlans (status.trackInfos, tracks))
    {
        auto row = std::make_unique<Row>();
        row->track = plan.track;
        row->name = plan.name;
        row->source = plan.source;
        row->file = plan.file;
        // The callbacks capture this number by value; plan is gone after the loop.
        const int t = plan.track;

        row->chainButton.setTooltip ("This vocal's chain: EQ, compression, saturation, de-ess, air and width, delay and reverb");
        row->chainButton.setWantsKeyboardFocus (false);
        row->chainButton.onClick = sv::ui::guard ("chainButton", [this, t] { open (0, t); });
        addAndMakeVisible (row->chainButton);
        // A row's pads and tune buttons exist either way, but only those set up here join the hub;
        // the others have no parent and are not drawn.
        if (plan.pads)
        {
            setUpPrimary (*this, row->padsButton, "Its chops as 16 pads: play them with your mouse, computer keys or a MIDI controller");
            row->padsButton.onClick = sv::ui::guard ("padsButton", [this, t] { open (1, t); });
        }
        if (plan.tune)
        {
            setUpPrimary (*this, row->tuneButton, "Auto-tune: key and scale, retune speed, humanize, its notes and pitch line");
            row->tuneButton.onClick = sv::ui::guard ("tuneButton", [this, t] { open (2, t); });
        }
        setUpPrimary (*this, row->stackButton, "Doubles, harmonies or a choir from this vocal, made here in a few seconds, as a new track");
        // The pointer stays good when the row moves into the vector, since only the unique_ptr
        // moves. The button owns the callback that holds it, so the two end together.
        auto* stack = &row->stackButton;
        row->stackButton.onClick = sv::ui::guard ("stackButton", [this, t, stack] { showStackMenu (t, *stack); });
        row->studioButton.setTooltip ("Open it in the Studio: its sample, its sound and effects");
        row->studioButton.setWantsKeyboardFocus (false);
        row->studioButton.onClick = sv::ui::guard ("studioButton", [this, t] { context.navigator().openTrackInStudio (t); });
        addAndMakeVisible (row->studioButton);
        rows.push_back (std::move (row));
    }
    // The new buttons have no bounds until the layout runs.
    resized();
    repaint();
    return true;
}

bool VocalsHub::copyVoiceSnapshot()
{
    return context.copyVoiceSnapshot (voiceCopy, voiceSeen);
}

void VocalsHub::tick (const sv::song::job::Status& status)
{
    // Tiles: the voice tiles need a song; the others also an idle edit queue.
    for (int i = 0; i < tiles.size(); ++i)
    {
        // With a song open and edits pending, tiles 0 and 1 stay enabled while 2 to 5 go grey.
        // Without a song all six are disabled.
        const bool enabled = status.songOpen && (i < 2 || !status.editsPending);
        if (tiles[i]->isEnabled() != enabled)
            tiles[i]->setEnabled (enabled);
    }

    // The helper's voices.
    const bool voice = context.voiceOn();
    if (voice)
    {
        // Order matters here: the snapshot is copied before its voices are read, so the list below
        // is as fresh as the client offers.
        context.wakeVoiceHelper();
        copyVoiceSnapshot();
        const auto voices = sv::voice::offeredVoices (voiceCopy.voices);
        const auto saved = context.setting ("voice", juce::String()).toString();
        // Weighs the offered voices against those listed, the text shown and the saved setting. It
        // answers two separate questions: whether to refill the list, and which text to show, if
        // any.
        const auto choice = sv::ui::hub::chooseVoice (voices, voiceNames, voiceBox.getText(), saved);
        if (choice.refill)
        {
            voiceNames = voices;
            // Silent, as is setText below: a notification would run voiceBox.onChange and save a
            // voice the user didn't pick.
            voiceBox.clear (juce::dontSendNotification);
            // Item ids start at 1 because a ComboBox keeps 0 for no selection.
            for (int i = 0; i < voices.size(); ++i)
                voiceBox.addItem (voices[i], i + 1);
        }
        if (choice.show)
            voiceBox.setText (*choice.show, juce::dontSendNotification);
    }

    // The helper's state: the chip while connected, and the buttons that get or open it.
    const bool connected = voice && voiceCopy.connected;
    // The snapshot isn't refreshed while voice is off, so connected also asks for voice; an old
    // copy can't keep the chip up.
    if (chip.isVisible() != connected)
    {
        chip.setVisible (connected);
        repaint();
    }
    bool installed = false;
    const bool arm = context.voiceHelperRuns();
    if (arm)
    {
        // Looking for the application touches the disk: a worker looks, at most every two seconds.
        const auto now = juce::Time::getMillisecondCounter();
        // Unsigned subtraction survives the counter's wrap: a look at 4294967000 and a now of 1000
        // are 1296 ms apart, so no new look starts.
        if (helperLookedAt == 0 || now - helperLookedAt > 2000)
        {
            // Stored as at least 1, because 0 means no look has been made yet.
            helperLookedAt = std::max (now, (juce::uint32) 1);
            // The worker holds its own share of the flag, not the hub, so it can finish after the
            // hub is destroyed. Its answer is usually picked up by a later tick.
            juce::Thread::launch ([found = helperInstalled] { found->store (helperApp() != juce::File() ? 1 : 0); });
        }
        // Until the first answer arrives the flag is -1, which counts as not installed.
        installed = helperInstalled->load() == 1;
    }
    const auto buttons = sv::ui::hub::helperButtons (arm, installed, connected);
    if (getButton.isVisible() != buttons.get || openButton.isVisible() != buttons.open)
    {
        getButton.setVisible (buttons.get);
        openButton.setVisible (buttons.open);
        resized();
        repaint();
    }
}

void VocalsHub::tileClicked (int tile)
{
    calls.add ("tile", tile);
    switch (tile)
    {
        case 0:
            // Drawing needs only voice switched on; tile 1 also needs a connected helper.
            if (context.voiceOn())
                context.navigator().showVocalTab (sv::ui::VocalTab::drawSing);
            else
                explainHelper();
            break;
        case 1:
            // Copied right before the test so the click is judged by the latest connection state,
            // not the last tick's.
            copyVoiceSnapshot();
            if (context.voiceOn() && voiceCopy.connected)
                context.navigator().showVocalTab (sv::ui::VocalTab::createWithAi);
            else
                explainHelper();
            break;
        case 2:
            context.queueTrackEdit (0, sv::song::EditOp::addVocalChops);
            break;
        case 3:
        case 4:
        case 5:
        {
            calls.add ("chooseFile", chooserTitles[tile - 3]);
            // The member keeps the chooser alive while its dialog is open; choosing another file
            // tile replaces it and destroys the earlier one.
            chooser = std::make_unique<juce::FileChooser> (chooserTitles[tile - 3], juce::File(), "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.m4a");
            // The dialog can outlive the hub, so the answer is dropped once this pointer has
            // become null.
            juce::Component::SafePointer<VocalsHub> self (this);
            choose (*chooser, sv::ui::guard ("hub chooser",
                                             [self, tile] (const juce::File& file)
                                             {
                                                 if (self != nullptr)
                                                     self->fileChosen (tile, file);
                                             }));
            break;
        }
        default:
            break;
    }
}

void VocalsHub::fileChosen (int tile, const juce::File& file)
{
    calls.add ("fileChosen", tile, file.getFullPathName());
    // A cancel has an empty path, and a folder or a file deleted meanwhile fails existsAsFile.
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return;
    // Tiles 4 and 5 share one action; the flag is true only for 5, the hard tuning.
    if (tile == 3)
        context.addChopHookFrom (file);
    else if (tile == 4 || tile == 5)
        context.addTunedVocal (file, tile == 5);
}

void VocalsHub::open (int kind, int track)
{
    calls.add ("open", kind, track);
    if (kind == 1) // the chop pads open as every pad panel does
    {
        context.navigator().openTrackPanel (sv::ui::Navigator::TrackPanel::chopPads, *this, panel, track);
        return;
    }
    // The close is posted, never run inside the panel's own callback, and removes only the panel that
    // asked: one opened since stays.
    const int serial = ++panelSerial;
    juce::Component::SafePointer<VocalsHub> self (this);
    auto onClose = [self, serial]
    {
        juce::MessageManager::callAsync (sv::ui::guard ("hub panel close",
                                                        [self, serial]
                                                        {
                                                            if (self != nullptr && self->panelSerial == serial)
                                                                self->panel.reset();
                                                        }));
    };
    // The new panel is built before the assignment destroys the one it replaces. The panel gets
    // onClose by move and owns it from then on.
    if (kind == 0)
        panel = std::make_unique<VocalPanel> (context, track, std::move (onClose));
    else if (kind == 2)
        panel = std::make_unique<TunePanel> (context, track, std::move (onClose));
    if (panel == nullptr)
        return;

    // The navigator may name no parent; the top-level component then carries the panel, so it
    // still covers the editor.
    auto* over = context.navigator().panelParent();
    if (over == nullptr)
        over = getTopLevelComponent();
    panel->setVisible (true);
    over->addChildComponent (*panel);
    panel->setBounds (over->getLocalBounds());
    // The vocal chain panel, kind 0, comes to the front without taking the keyboard; auto-tune
    // takes it. The isShowing test is needed because JUCE gives focus only to a component that is
    // on screen.
    panel->toFront (kind != 0);
    if (kind != 0 && panel->isShowing())
        panel->grabKeyboardFocus();
}

// Never waits for a read: it returns the finished envelope or null, and starts a read at most once
// per file version while one is pending.
const std::vector<float>* VocalsHub::waveOf (const juce::File& file)
{
    if (!file.existsAsFile())
        return nullptr;
    // The key stands for the file's current version, so a file changed on disk misses the cache
    // and is read anew.
    const auto key = sv::ui::hub::waveKey (file);
    {
        const std::scoped_lock held (waves->lock);
        // The pointer also survives later inserts, since a std::map leaves its other elements
        // where they are.
        if (const auto found = waves->peaks.find (key); found != waves->peaks.end())
            return &found->second; // stored once, never changed: safe to read after the lock
        // Looking up and marking happen under one lock, so two calls can't both start a reader for
        // the same key.
        if (!waves->pending.insert (key).second)
            return nullptr;
    }
    // The reader may finish after the hub has gone: it keeps the cache and finds the hub by a safe
    // pointer; the processor waits for it, and its repaint is dropped once the processor has gone.
    juce::Component::SafePointer<VocalsHub> self (this);
    const bool started = context.launchCounted (
        [cache = waves, file, key, self] (sv::ui::ProcessorJobs& jobs)
        {
            // A file that can't be opened is stored as a flat line of zeros. It then counts as
            // finished, and isn't tried again at every paint.
            std::vector<float> envelope ((size_t) sv::ui::hub::envelopeBins, 0.0f);
            if (auto reader = sv::audioin::open (file))
                envelope = sv::ui::hub::readEnvelope (*reader);
            {
                const std::scoped_lock held (cache->lock);
                // Stored and unmarked under the same lock: with a gap between the two, a paint
                // could find neither and start a second read.
                cache->peaks[key] = std::move (envelope);
                cache->pending.erase (key);
            }
            jobs.postToProcessor (
                [self] (sv::ui::ProcessorJobs&)
                {
                    // The worker only carries this pointer; it is tested here, in the posted job,
                    // just before use.
                    if (self != nullptr)
                        self->repaint();
                });
        });
    if (!started)
    {
        const std::scoped_lock held (waves->lock);
        waves->pending.erase (key); // asked again at the next paint
    }
    return nullptr;
}

juce::String VocalsHub::helperPage()
{
    return sv::ui::hub::helperPageOf (siteAddress());
}

void VocalsHub::explainHelper()
{
    const auto platform = sv::ui::hub::platformOf (context.voiceHelperRuns());
    const bool arm = platform == sv::ui::hub::Platform::appleSiliconMac;
    // Asks the disk directly instead of using the tick's flag, which may be unknown or up to two
    // seconds old. Off Apple Silicon the look is skipped.
    const bool installed = arm && helperApp() != juce::File();
    const auto box = sv::ui::hub::helperBox (platform, installed, sv::ui::hub::siteHost (siteAddress()));
    calls.add ("explainHelper", box.buttons.joinIntoString ("|"));
    juce::Component::SafePointer<VocalsHub> self (this);
    showBox (box, sv::ui::guard ("helper box",
                                 [self, arm, installed] (int result)
                                 {
                                     // Only the first button, result 1, leads anywhere, and only
                                     // on an Apple Silicon Mac; elsewhere the box just informs.
                                     if (self == nullptr || result != 1 || !arm)
                                         return;
                                     // Uses the state the box was worded for, so the button does
                                     // what it said; the application is still looked up again, as
                                     // it may have been removed while the box was open.
                                     if (!installed)
                                         self->openOutside (helperPage());
                                     else if (const auto app = helperApp(); app.exists())
                                         self->openOutside (app.getFullPathName());
                                 }));
}

// The shared Applications folder wins over the user's own. An application is a bundle, which is a
// folder, so exists is the right test and existsAsFile would fail. It reads the disk, which is why
// tick calls it on a worker.
juce::File VocalsHub::helperApp()
{
    const juce::String app ("Brakkensol Voice.app");
    for (auto folder :
         { juce::File ("/Applications"), juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Applications") })
        if (folder.getChildFile (app).exists())
            return folder.getChildFile (app);
    return {};
}
