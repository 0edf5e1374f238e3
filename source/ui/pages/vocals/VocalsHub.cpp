#include "ui/pages/vocals/VocalsHub.h"

#include "ui/pages/vocals/VocalsHubRows.h"

HubTile::HubTile (const sv::ui::Theme*& t, int i, juce::String heading, juce::String sub, bool usesHelper)
    : ai (usesHelper), theme (t), icon (i), title (std::move (heading)), subtitle (std::move (sub))
{
}

void HubTile::mouseUp (const juce::MouseEvent& e)
{
    if (isEnabled() && getLocalBounds().contains (e.getPosition()) && onClick)
        onClick();
}

void HubTile::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *theme, title);
}

namespace
{
struct TileText
{
    const char* title;
    const char* subtitle;
    bool ai;
};

constexpr TileText tileTable[] = {
    { "Draw & sing", "draw notes, type words, hear it in your voice", true },
    { "Create with AI", "sing it yourself, hear it in another voice", true },
    { "Vocal chops", "from the vocals in your samples", false },
    { "Chops from my vocal", "your recording, chopped into a hook", false },
    { "Auto-tune my vocal", "natural: keeps your slides", false },
    { "Hard-tune my vocal", "the snapped, robotic sound", false },
};
} // namespace

VocalsHub::VocalsHub (sv::ui::PageContext& c, const sv::ui::Theme*& t) : Page (c), theme (t), chip (c, t, voiceBox)
{
    for (int i = 0; i < (int) std::size (tileTable); ++i)
    {
        auto* tile = tiles.add (new HubTile (theme, i, tileTable[i].title, tileTable[i].subtitle, tileTable[i].ai));
        tile->onClick = [this, i]
        {
            calls.add ("tile", i);
            // The two voice tiles open their vocal tab only while the voice features are on.
            if (i < 2 && context.voiceOn())
                context.navigator().showVocalTab (i == 0 ? sv::ui::VocalTab::drawSing : sv::ui::VocalTab::createWithAi);
        };
        addAndMakeVisible (tile);
    }
    getButton.getProperties().set ("primary", true);
    addAndMakeVisible (chip);
    addChildComponent (getButton);
    addChildComponent (openButton);
}

VocalsHub::~VocalsHub() = default;

std::vector<int> VocalsHub::vocalTracks() const
{
    return sv::ui::hub::vocalTracks (context.status().trackInfos);
}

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

bool VocalsHub::rebuild (const sv::song::job::Status& status)
{
    const auto tracks = sv::ui::hub::vocalTracks (status.trackInfos);
    const auto key = sv::ui::hub::signature (status.trackInfos, tracks, status.songOpen);
    if (key == rowsKey)
        return false;
    rowsKey = key;

    while (!rows.empty())
        rows.pop_back();
    for (const auto& plan : sv::ui::hub::rowPlans (status.trackInfos, tracks))
    {
        auto row = std::make_unique<Row>();
        row->track = plan.track;
        row->name = plan.name;
        row->source = plan.source;
        row->file = plan.file;
        const int t = plan.track;

        row->chainButton.setTooltip ("This vocal's chain: EQ, compression, saturation, de-ess, air and width, delay and reverb");
        row->chainButton.setWantsKeyboardFocus (false);
        row->chainButton.onClick = [this, t] { open (0, t); };
        addAndMakeVisible (row->chainButton);
        if (plan.pads)
        {
            setUpPrimary (*this, row->padsButton, "Its chops as 16 pads: play them with your mouse, computer keys or a MIDI controller");
            row->padsButton.onClick = [this, t] { open (1, t); };
        }
        if (plan.tune)
        {
            setUpPrimary (*this, row->tuneButton, "Auto-tune: key and scale, retune speed, humanize, its notes and pitch line");
            row->tuneButton.onClick = [this, t] { open (2, t); };
        }
        setUpPrimary (*this, row->stackButton, "Doubles, harmonies or a choir from this vocal, made here in a few seconds, as a new track");
        auto* stack = &row->stackButton;
        row->stackButton.onClick = [this, t, stack] { showStackMenu (t, *stack); };
        row->studioButton.setTooltip ("Open it in the Studio: its sample, its sound and effects");
        row->studioButton.setWantsKeyboardFocus (false);
        row->studioButton.onClick = [this, t] { context.navigator().openTrackInStudio (t); };
        addAndMakeVisible (row->studioButton);
        rows.push_back (std::move (row));
    }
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
        const bool enabled = status.songOpen && (i < 2 || !status.editsPending);
        if (tiles[i]->isEnabled() != enabled)
            tiles[i]->setEnabled (enabled);
    }

    // The helper's voices.
    const bool voice = context.voiceOn();
    if (voice)
    {
        context.wakeVoiceHelper();
        copyVoiceSnapshot();
        const auto voices = sv::ui::hub::helperVoices (voiceCopy.voices);
        const auto saved = context.setting ("voice", juce::String()).toString();
        const auto choice = sv::ui::hub::chooseVoice (voices, voiceNames, voiceBox.getText(), saved);
        if (choice.refill)
        {
            voiceNames = voices;
            voiceBox.clear (juce::dontSendNotification);
            for (int i = 0; i < voices.size(); ++i)
                voiceBox.addItem (voices[i], i + 1);
        }
        if (choice.show)
            voiceBox.setText (*choice.show, juce::dontSendNotification);
    }

    // The helper's state: the chip while connected, and the buttons that get or open it.
    const bool connected = voice && voiceCopy.connected;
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
        if (helperLookedAt == 0 || now - helperLookedAt > 2000)
        {
            helperLookedAt = std::max (now, (juce::uint32) 1);
            juce::Thread::launch ([found = helperInstalled] { found->store (helperApp() != juce::File() ? 1 : 0); });
        }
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

void VocalsHub::open (int kind, int track)
{
    calls.add ("open", kind, track);
}

void VocalsHub::showStackMenu (int track, juce::Component&)
{
    calls.add ("showStackMenu", track);
}

void VocalsHub::makeStack (int track, int menuItem)
{
    calls.add ("makeStack", track, menuItem);
}

juce::File VocalsHub::helperApp()
{
    const juce::String app ("Brakkensol Voice.app");
    for (auto folder :
         { juce::File ("/Applications"), juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Applications") })
        if (folder.getChildFile (app).exists())
            return folder.getChildFile (app);
    return {};
}

void VocalsHub::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *theme, "VocalsHub");
}

void VocalsHub::resized()
{
    auto area = getLocalBounds().reduced (20);
    chip.setBounds (area.removeFromTop (58).removeFromLeft (286));
    auto strip = area.removeFromBottom (std::min (area.getHeight(), 120));
    const int w = strip.getWidth() / std::max (1, tiles.size());
    for (auto* tile : tiles)
        tile->setBounds (strip.removeFromLeft (w).reduced (4));
    calls.add ("resized", getWidth(), getHeight());
}
