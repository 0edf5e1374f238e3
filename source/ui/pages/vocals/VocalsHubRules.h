#pragma once

// The vocals hub's face kept apart from its widgets so it runs headless: the voice helper's texts on
// each platform, the maker's site, the count pill, the page's layout, the waveform lane and the
// envelope a vocal's file gives it. Pure functions; any thread.

#include "ui/pages/common/HelperPlatform.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace sv::ui::hub
{
/** Where the program runs, as far as the voice helper cares (Linux takes the Intel Mac's texts). */
using Platform = sv::ui::HelperPlatform;

/** This build's platform, told whether the machine reports Apple Silicon. */
inline Platform platformOf (bool appleSilicon)
{
    return sv::ui::helperPlatform (appleSilicon);
}

/** The message box that explains the voice helper. The first button is the one that acts. */
struct HelperBox
{
    juce::String title, message;
    juce::StringArray buttons;
};

/** The box for platform, with the helper installed or not; host names the maker's site. */
HelperBox helperBox (Platform platform, bool installed, const juce::String& host);

/** The "YOUR VOICE" card's sentence while the chip is hidden. */
juce::String helperCardText (Platform platform, bool installed);

/** The maker's site: the build's address, or the built-in one when that is empty. */
juce::String siteAddress (const juce::String& configured);
/** Scheme and host of an address ("https://host"). */
juce::String siteOrigin (const juce::String& address);
/** The host of an address ("host"). */
juce::String siteHost (const juce::String& address);
/** The helper's page on the site: its origin + "/voices#helper". */
juce::String helperPageOf (const juce::String& address);

/** The count pill: "1 VOCAL", "2 VOCALS". */
juce::String pillText (int rows);

/** The buttons of a row, in the order the layout places them. */
enum RowButton
{
    stackButton,
    chainButton,
    tuneButton,
    padsButton,
    studioButton,
    rowButtonCount
};

/** Which of a row's optional buttons it has (stack, chain and Studio every row has). */
struct RowShape
{
    bool tune = false, pads = false;
};

/** Where everything of the hub goes for its size. */
struct Layout
{
    std::vector<juce::Rectangle<int>> rows;
    std::vector<std::array<juce::Rectangle<int>, rowButtonCount>> buttons; // empty for a button the row lacks
    juce::Rectangle<int> chip, getButton, openButton;
    std::vector<juce::Rectangle<int>> tiles;
};

Layout layout (int width, int height, const std::vector<RowShape>& rows, int tileCount);

/** A row's waveform lane: after the text column, before the buttons' column, 18 high and centred;
    empty when 40 pixels wide or less. */
juce::Rectangle<int> laneOf (juce::Rectangle<int> row);

/** The half-heights of the lane's bars, one per pixel column from the lane's left + 1 to its right - 1;
    empty for an envelope whose largest value is not above 0. */
std::vector<float> laneBars (const std::vector<float>& envelope, int laneWidth);

/** Values in a waveform envelope. */
inline constexpr int envelopeBins = 900;
/** Samples read at most per bin, whatever the file's length. */
inline constexpr int mostPerBin = 65536;

/** The file's envelope: per bin the largest magnitude of any channel over the start of its stretch;
    zeros past the end of a short file. */
std::vector<float> readEnvelope (juce::AudioFormatReader& reader);

/** The cache key of a file version: its full path, "|" and its modification time in ms (0 when it
    can't be examined). */
juce::String waveKey (const juce::File& file);
} // namespace sv::ui::hub
