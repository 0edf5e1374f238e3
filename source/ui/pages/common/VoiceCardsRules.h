#pragma once

// The voice cards' rules as pure functions: what a voice name is shown as, which voices a tab and a
// search show, where every piece of the overlay and every card goes, the card menu's items and the
// texts of an empty grid. Any thread.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace sv::ai::cards
{
/** A voice's display texts. */
struct About
{
    juce::String title;       // the display name
    juce::String description; // one line
    bool madeFromYours = false;
};

/** The built-in voices by name; a made voice ("<name> - <variant>") as "<name> · <variant>" with the
    variant's description; anything else as itself, "your recording". */
About about (const juce::String& name);

/** The tabs. */
enum Tab
{
    allVoices = 0,
    madeFromYours = 1,
    recordings = 2
};

/** The chooser's voices a tab shows, in chooser order: a hidden one only when built in; tab 1 the
    made voices, tab 2 the others; a non-empty trimmed query matches the name or the description,
    case ignored. hidden that is not an array hides nothing. */
std::vector<juce::String> shownVoices (const juce::StringArray& voices, const juce::var& hidden, int tab, const juce::String& query);

/** The number of names in a stored "hiddenVoices" (0 when it is not an array). */
int hiddenCount (const juce::var& hidden);

/** hidden (an empty array when it is not one) with name appended when it is not in it yet. */
juce::var withHidden (const juce::var& hidden, const juce::String& name);

/** Where the overlay's pieces go for its size. */
struct Layout
{
    juce::Rectangle<int> panel, inner, title, close, search, allTab, madeTab, recordingsTab, makeButton, addButton;
    juce::Rectangle<int> grid; // the cards scroll in it
};
Layout layout (int width, int height);

inline constexpr int cardHeight = 68;
inline constexpr int rowStep = 78; // a card and the gap under it
inline constexpr int columnGap = 10;

/** The scroll kept within 0 and the last row's bottom at the grid's bottom. */
float clampScroll (float scroll, int count, int gridHeight);

/** Card index's rectangle in grid scrolled by scroll. */
juce::Rectangle<float> cardBounds (int index, juce::Rectangle<int> grid, float scroll);

/** The cards of count that are at least partly inside the grid: indices [first, last). */
std::pair<int, int> visibleCards (int count, juce::Rectangle<int> grid, float scroll);

/** What a wheel move scrolls by (pixels down for a positive result). */
float wheelScroll (float deltaY, bool smooth);

/** The grid's message when it shows no card: chooserEmpty for a chooser without any voice, where the
    text depends on the machine (appleSilicon, and a Windows build); else the tab's. */
juce::String emptyGridText (bool chooserEmpty, int tab, bool appleSilicon, bool windows);

/** The card menu's results. */
enum MenuItem
{
    bringBack = 1,
    removeVoice = 2,
    removePicture = 3,
    setPicture = 4,
    builtInNote = 5 // never enabled
};

/** One line of a card's menu: a header, a separator (empty text) or an item. */
struct MenuLine
{
    int id = 0; // 0 for a header or a separator
    juce::String text;
    bool enabled = false;
    bool header = false;
};

/** The menu of a card: for a built-in voice its note and "Bring back ..."; else the picture items,
    "Remove this voice" and "Bring back ...". hasPicture: a picture file exists for the name. */
std::vector<MenuLine> cardMenu (const juce::String& name, bool builtIn, int hidden, bool hasPicture);

/** The three files a picture of name can be, in folder. */
std::vector<juce::File> pictureFiles (const juce::File& folder, const juce::String& name);

/** The file a chosen picture becomes in folder: the name's legal file name with the picture's own
    extension in lower case; any other extension than jpg, jpeg and png becomes ".png" (the picture
    is then written as PNG, as nothing would look for it under another). */
juce::File pictureTarget (const juce::File& folder, const juce::String& name, const juce::File& picture);

/** The status lines. */
juce::String removedText (const juce::String& name);
juce::String pictureText (const juce::String& name);
juce::String addingText (const juce::File& recording);
juce::String makingText (const juce::File& recording);
/** After the voices were made from a recording: count files under base sent to the helper. */
juce::String variantsAddedText (int count, const juce::String& base);
/** When no voice could be made from a recording (unreadable, or nothing written). */
juce::String variantsFailedText();
} // namespace sv::ai::cards
