/*
 * Builds one tile per row of a constant table and lays the tiles out as a strip along the bottom,
 * with the voice chip at the top left. A tile's click travels from HubTile::mouseUp through
 * onClick into the hub, which logs the row index and may hand a tab number to onVoicePage.
 * Rebuilding, ticking, opening and stacking so far only leave an entry in the call log.
 */
#include "ui/pages/VocalsHub.h"

HubTile::HubTile (const sv::ui::Theme*& t, int i, juce::String heading, juce::String sub, bool usesHelper)
    : ai (usesHelper), theme (t), icon (i), title (std::move (heading)), subtitle (std::move (sub))
{
}

void HubTile::mouseUp (const juce::MouseEvent& e)
{
    // Dragging off the tile before letting go cancels the click, and a disabled tile ignores it.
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

// Row order matters: the index becomes the tile's icon number and its logged argument, and the
// first two rows are the ones that open a voice tab, row 0 as tab 1 and row 1 as tab 2.
constexpr TileText tileTable[] = {
    { "Draw & sing", "draw notes, type words, hear it in your voice", true },
    { "Create with AI", "sing it yourself, hear it in another voice", true },
    { "Vocal chops", "from the vocals in your samples", false },
    { "Chops from my vocal", "your recording, chopped into a hook", false },
    { "Auto-tune my vocal", "natural: keeps your slides", false },
    { "Hard-tune my vocal", "the snapped, robotic sound", false },
};
} // namespace

VocalsHub::VocalsHub (SkyvendaleProcessor& p, const sv::ui::Theme*& t) : processor (p), theme (t), chip (p, t, voiceBox)
{
    for (int i = 0; i < (int) std::size (tileTable); ++i)
    {
        auto* tile = tiles.add (new HubTile (theme, i, tileTable[i].title, tileTable[i].subtitle, tileTable[i].ai));
        tile->onClick = [this, i]
        {
            calls.add ("tile", i);
            // The two voice tiles open their vocal tab only while the voice features are on.
            if (i < 2 && onVoicePage && isVoiceOn && isVoiceOn())
                onVoicePage (i + 1);
        };
        addAndMakeVisible (tile);
    }
    getButton.getProperties().set ("primary", true);
    addAndMakeVisible (chip);
    // Added without being made visible, unlike the chip and tiles, so both buttons stay hidden
    // until something shows them.
    addChildComponent (getButton);
    addChildComponent (openButton);
}

VocalsHub::~VocalsHub() = default;

std::vector<int> VocalsHub::vocalTracks() const
{
    // Works on one status result throughout, so the size and the entries belong together; the
    // indices come out in ascending order.
    const auto status = processor.song.getStatus();
    std::vector<int> out;
    for (int t = 0; t < (int) status.trackInfos.size(); ++t)
    {
        const auto& info = status.trackInfos[(size_t) t];
        if (info.vocal || info.tuned || info.name == "vocal chops")
            out.push_back (t);
    }
    return out;
}

void VocalsHub::rebuild()
{
    calls.add ("rebuild");
}

void VocalsHub::tick()
{
    calls.add ("tick");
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

// The first folder holding the app wins, the shared one before the user's own; an empty File means
// neither has it.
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
    // The max avoids dividing by zero without tiles. A hub 1000 wide leaves 960 after the margin,
    // so six tiles get 160 each, 152 once reduced by 4 a side.
    const int w = strip.getWidth() / std::max (1, tiles.size());
    for (auto* tile : tiles)
        tile->setBounds (strip.removeFromLeft (w).reduced (4));
    calls.add ("resized", getWidth(), getHeight());
}
