/*
 * Works out what the overlay lists, says and offers, and where it all lies, from the values passed
 * in, keeping no state between calls. A voice's kind is read from its name alone by about, and
 * shownVoices filters by that answer. The scrolling functions share one grid of two columns with
 * rows rowStep apart, so a change to that arrangement must reach clampScroll, cardBounds and
 * visibleCards together. The hidden names travel as a var holding an array, and anything else
 * counts as an empty list. The picture functions only build paths; the caller reads, writes and
 * deletes.
 */
#include "ui/pages/common/VoiceCardsRules.h"

#include "song/render/VoiceVariants.h"
#include "ui/widgets/VoiceArt.h"

#include <algorithm>
#include <cmath>

namespace sv::ai::cards
{
About about (const juce::String& name)
{
    if (name.equalsIgnoreCase ("Veskar_Sing"))
        return { name, "Brakkensol voice: singing", false };
    if (name.equalsIgnoreCase ("Veskar_Rap"))
        return { name, "Brakkensol voice: rap", false };
    for (const auto& variant : sv::song::variants::all())
    {
        // The ending alone marks a made voice, and the first variant that fits wins. With a
        // variant called Warm, "Demo - Warm" keeps 11 - 7 = 4 characters and is titled "Demo ·
        // Warm", in the variant's own spelling whatever the case of the name.
        const juce::String ending = juce::String (" - ") + variant.name;
        if (name.endsWithIgnoreCase (ending))
        {
            const int kept = std::max (0, name.length() - ending.length());
            return { name.substring (0, kept) + juce::String::fromUTF8 (" \xc2\xb7 ") + variant.name, variant.description, true };
        }
    }
    return { name, "your recording", false };
}

std::vector<juce::String> shownVoices (const juce::StringArray& voices, const juce::var& hidden, int tab, const juce::String& query)
{
    const auto q = query.trim();
    // Null when the setting holds no array, which hides nothing.
    const auto* hiddenNames = hidden.getArray();
    std::vector<juce::String> shown;
    for (const auto& name : voices)
    {
        // A built-in voice is shown even if its name is in the hidden list.
        if (hiddenNames != nullptr && hiddenNames->contains (name) && !isOfficial (name))
            continue;
        const auto a = about (name);
        // The recordings tab takes whatever isn't a made voice, the two built-in ones included.
        if ((tab == madeFromYours && !a.madeFromYours) || (tab == recordings && a.madeFromYours))
            continue;
        // Searches the raw name and the description, not the title: "singing" finds Veskar_Sing
        // through its description.
        if (q.isNotEmpty() && !name.containsIgnoreCase (q) && !a.description.containsIgnoreCase (q))
            continue;
        shown.push_back (name);
    }
    return shown;
}

// Counts stored names, including those the chooser no longer lists.
int hiddenCount (const juce::var& hidden)
{
    const auto* names = hidden.getArray();
    return names != nullptr ? names->size() : 0;
}

juce::var withHidden (const juce::var& hidden, const juce::String& name)
{
    juce::Array<juce::var> names;
    // Works on a copy, so the caller's value stays as it was, and a name already there is not
    // added twice.
    if (const auto* stored = hidden.getArray())
        names = *stored;
    if (!names.contains (name))
        names.add (name);
    return names;
}

Layout layout (int width, int height)
{
    Layout l;
    // In a 1000 by 800 window the panel is 720 by 620 at (140, 90) and inner is 672 by 580 at
    // (164, 110). Small windows stop at 0, not at negative sizes.
    const int pw = std::max (0, std::min (width, 760) - 40);
    const int ph = std::max (0, std::min (height, 660) - 40);
    l.panel = { (width - pw) / 2, (height - ph) / 2, pw, ph };
    l.inner = { l.panel.getX() + 24, l.panel.getY() + 20, std::max (0, pw - 48), std::max (0, ph - 40) };

    auto rest = l.inner;
    auto buttons = rest.removeFromBottom (40);
    l.makeButton = buttons.removeFromLeft (290);
    buttons.removeFromLeft (10);
    l.addButton = buttons.removeFromLeft (190);

    // The top rows are cut from the full inner area again, independently of the buttons at the
    // bottom. The removeFrom calls take no more than is left, so a low panel yields flat rows.
    rest = l.inner;
    l.title = rest.removeFromTop (40);
    auto row = l.title;
    l.close = row.removeFromRight (84);
    l.close = l.close.withSizeKeepingCentre (l.close.getWidth(), std::min (32, l.close.getHeight()));
    rest.removeFromTop (12);
    l.search = rest.removeFromTop (40);
    rest.removeFromTop (14);
    auto tabs = rest.removeFromTop (32);
    l.allTab = tabs.removeFromLeft (120);
    tabs.removeFromLeft (8);
    l.madeTab = tabs.removeFromLeft (150);
    tabs.removeFromLeft (8);
    l.recordingsTab = tabs.removeFromLeft (120);

    // 152 is the rows above, 40 + 12 + 40 + 14 + 32 = 138, and a gap of 14; 54 is the 40 pixel
    // buttons and the same gap. In the example the grid starts at 262 and is 690 - 262 - 54 = 374
    // high.
    const int top = l.inner.getY() + std::min (l.inner.getHeight(), 152);
    const int left = l.inner.getBottom() - top;
    l.grid = { l.inner.getX(), top, l.inner.getWidth(), left - std::min (left, 54) };
    return l;
}

float clampScroll (float scroll, int count, int gridHeight)
{
    // Rounds up, so 5 cards make 3 rows. A list shorter than the grid has a limit of 0 and can't
    // scroll.
    const int rows = (count + 1) / 2;
    const float most = (float) std::max (0, rows * rowStep - columnGap - gridHeight);
    return scroll < 0.0f ? 0.0f : std::min (scroll, most);
}

juce::Rectangle<float> cardBounds (int index, juce::Rectangle<int> grid, float scroll)
{
    // Even indexes go left and odd ones right: index 5 is the right card of the third row. The
    // result isn't cut to the grid, so callers clip it.
    const float cw = ((float) grid.getWidth() - (float) columnGap) * 0.5f;
    return { (float) grid.getX() + (float) (index % 2) * (cw + (float) columnGap),
             (float) grid.getY() + (float) (index / 2) * (float) rowStep - scroll, cw, (float) cardHeight };
}

std::pair<int, int> visibleCards (int count, juce::Rectangle<int> grid, float scroll)
{
    // A row is drawn unless it ends above the grid (y + 68 < top) or starts below it (y > bottom).
    const float top = (float) grid.getY(), bottom = (float) grid.getBottom();
    const auto rowY = [&] (int row) { return top + (float) (row * rowStep) - scroll; };
    const int rows = (count + 1) / 2;
    // Floor gives the first visible row or one before it, and the loop below settles which. Near
    // the top the estimate is negative and the clamp makes it 0.
    int first = std::clamp ((int) std::floor ((scroll - (float) cardHeight) / (float) rowStep), 0, rows);
    while (first < rows && rowY (first) + (float) cardHeight < top)
        ++first;
    int last = first;
    while (last < rows && rowY (last) <= bottom)
        ++last;
    // The end is exclusive. With 5 cards in 3 visible rows, 3 * 2 = 6 is cut to 5, so the
    // half-empty row has no sixth card.
    return { std::min (first * 2, count), std::min (last * 2, count) };
}

float wheelScroll (float deltaY, bool smooth)
{
    // Turning the wheel up gives a positive delta and must lower the scroll, hence the minus: 0.25
    // on a stepped wheel moves it by -40 pixels.
    return -deltaY * (smooth ? 300.0f : 160.0f);
}

juce::String emptyGridText (bool chooserEmpty, int tab, bool appleSilicon, bool windows)
{
    // Voices exist but none passed the filters, so the platform doesn't matter; the made tab gives
    // its hint even when a search is the cause.
    if (!chooserEmpty)
        return tab == madeFromYours ? "No voices made from yours yet: \"Make voices from a recording\" makes five from one clip of you."
                                    : "Nothing matches.";
    if (appleSilicon)
        return "No voices yet. Open Brakkensol Voice (the voice helper), then add a recording of you, or make voices from one.";
    return juce::String ("No voices here. ") + (windows ? "The voice helper is for Macs with Apple Silicon only (not Windows)."
                                                        : "The voice helper needs a Mac with Apple Silicon (M1 or later).");
}

std::vector<MenuLine> cardMenu (const juce::String& name, bool builtIn, int hidden, bool hasPicture)
{
    const auto bringBackLine = MenuLine{ bringBack, "Bring back removed voices (" + juce::String (hidden) + ")", hidden > 0 };
    if (builtIn)
        return { { 0, name, false, true }, { builtInNote, "A Brakkensol voice: always here", false }, {}, bringBackLine };
    // The ids are those menuChosen acts on. A name with " - " in it, as made voices have, gets the
    // picture's removal greyed out even when hasPicture is true.
    return { { 0, name, false, true },
             { setPicture, "Set a picture...", true },
             { removePicture, "Remove its picture", !name.contains (" - ") && hasPicture },
             {},
             { removeVoice, "Remove this voice", true },
             bringBackLine };
}

// Must name each extension pictureTarget can return, since replacing and removing a picture delete
// through this list. The files need not exist.
std::vector<juce::File> pictureFiles (const juce::File& folder, const juce::String& name)
{
    const auto legal = juce::File::createLegalFileName (name);
    return { folder.getChildFile (legal + ".jpg"), folder.getChildFile (legal + ".png"), folder.getChildFile (legal + ".jpeg") };
}

juce::File pictureTarget (const juce::File& folder, const juce::String& name, const juce::File& picture)
{
    auto extension = picture.getFileExtension().toLowerCase();
    // Any other type becomes .png, which tells pictureChosen to encode the picture again.
    if (extension != ".jpg" && extension != ".jpeg" && extension != ".png")
        extension = ".png";
    return folder.getChildFile (juce::File::createLegalFileName (name) + extension);
}

juce::String removedText (const juce::String& name)
{
    return "\"" + name + "\" is removed (right-click any voice to bring it back)";
}

juce::String pictureText (const juce::String& name)
{
    return name + " has its picture (and so do the voices made from it)";
}

juce::String addingText (const juce::File& recording)
{
    return "Adding \"" + recording.getFileNameWithoutExtension() + "\"...";
}

juce::String makingText (const juce::File& recording)
{
    return "Making five voices from \"" + recording.getFileNameWithoutExtension() + "\"...";
}

juce::String variantsAddedText (int count, const juce::String& base)
{
    return "Adding " + juce::String (count) + " voices made from \"" + base + "\" (they appear here in a moment)";
}

juce::String variantsFailedText()
{
    return "Couldn't read that recording: try a WAV, M4A or MP3";
}
} // namespace sv::ai::cards
