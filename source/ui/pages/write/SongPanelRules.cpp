/*
 * Turns a song's figures, a job's state and a sample library's counts into the text, widths and
 * rectangles a panel draws. Nothing here keeps state between calls: inputs come in as arguments
 * and results go back by value. loudestStem gives the level litSegments measures against,
 * referenceReadout borrows timeText for its last field, and libraryLine gets its wording from
 * libraryText before it divides the row.
 */
#include "ui/pages/write/SongPanelRules.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::write
{
namespace
{
    /** " · " and its wider form, from UTF-8. */
    juce::String dot (const char* before, const char* after)
    {
        // The two bytes go through CharPointer_UTF8 because juce::String takes a plain char
        // pointer as ASCII.
        return juce::String (before) + juce::String (juce::CharPointer_UTF8 ("\xc2\xb7")) + after;
    }
} // namespace

juce::String timeText (double seconds)
{
    // Ten thousand years is past any reference; the cap keeps the integer conversion defined.
    if (!std::isfinite (seconds) || seconds <= 0.0)
        return "0:00";
    const auto whole = (juce::int64) std::nearbyint (std::min (seconds, 3.2e11)); // halves to even
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

juce::String referenceReadout (const sv::song::Profile& p)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Wraps the key into 0 to 11, negatives included: -1 % 12 is -1, plus 12 is 11, so "B".
    const int key = ((p.key % 12) + 12) % 12;
    const auto bpm = std::isfinite (p.bpm) ? juce::String (juce::roundToInt (p.bpm)) : juce::String ("0");
    const auto separator = dot ("  ", "  ");
    return bpm + " BPM" + separator + names[key] + (p.minor ? " MINOR" : " MAJOR") + separator + juce::String ((int) p.sections.size()) +
           " SECTIONS" + separator + timeText (p.seconds);
}

float loudestStem (const std::array<float, sv::song::numLayers>& levels)
{
    // NaN levels are skipped too, since a comparison with NaN is false.
    float loudest = -100.0f;
    for (const float level : levels)
        if (level > loudest)
            loudest = level;
    return loudest;
}

int litSegments (float level, float loudest, bool missing)
{
    if (missing)
        return 0;
    // 18 dB under the loudest or more keeps one segment lit; a NaN level lights none.
    const float f = std::clamp ((level - loudest) / 18.0f + 1.0f, 0.05f, 1.0f);
    // Counts the thresholds 0, 0.1 to 0.9 that f exceeds: 9 dB under the loudest gives f = 0.5 and
    // five segments, as 0.5 is not above 0.5.
    int lit = 0;
    for (int j = 0; j < 10; ++j)
        if (f > (float) j / 10.0f)
            ++lit;
    return lit;
}

StatusLine statusLine (int stage, const juce::String& message, float progress, const sv::song::Prompt& prompt)
{
    StatusLine line;
    const bool busy = stage >= 1 && stage <= 3;
    if (busy)
    {
        line.text = message.toUpperCase();
        line.ink = StatusInk::busy;
        const float p = std::isfinite (progress) ? progress : 0.0f;
        line.progressWidth = std::clamp (p * progressTrackWidth, 0.0f, progressTrackWidth);
        return line;
    }
    const bool failed = stage == 5;
    // Searched before upper-casing, because contains is case-sensitive.
    const bool hint = failed || message.contains ("set your project") || message.contains (". no ");
    if (!hint && prompt.any)
    {
        line.text = ("Making: " + prompt.summary).toUpperCase();
        line.ink = StatusInk::making;
        return line;
    }
    line.text = message.toUpperCase();
    line.ink = failed ? StatusInk::failed : StatusInk::plain;
    return line;
}

juce::String libraryText (bool scanning, int n, int q)
{
    if (scanning)
        return "SCANNING...";
    if (q < 1)
        return n < 1 ? "NO LIBRARY YET" : juce::String (n) + " SAMPLES";
    return juce::String (n) + " SAMPLES" + dot (" ", " ") + "LISTENING TO " + juce::String (q);
}

LibraryLine libraryLine (juce::Rectangle<float> card, bool scanning, int librarySize, int toHear,
                         const std::function<float (const juce::String&)>& width)
{
    LibraryLine line;
    line.text = libraryText (scanning, librarySize, toHear);
    const float room = std::max (0.0f, card.getHeight() - 32.0f);
    const float h = std::min (16.0f, room);
    const float y = card.getY() + 16.0f + room - h;
    float x = card.getX() + 22.0f;
    float a = std::max (0.0f, card.getWidth() - 44.0f);

    // SONGS takes its width from the right end first, so the other links shrink before it does.
    const float s = std::min (a, width ("SONGS") + 4.0f);
    line.songsArea = { x + a - s, y, s, h };
    a -= s;
    a -= std::min (a, 14.0f);

    // Room for the three links, without the 4 px pad of SOURCES. With link widths of 50, 30 and
    // 70, need is 178; a text 90 wide then shows from 282 up, and under 178 the folder label
    // shortens.
    const float need = width ("SOURCES") + width ("SCAN") + width ("ADD FOLDER") + 28.0f;
    const float textWidth = width (line.text);
    line.folderText = "ADD FOLDER";
    if (a >= textWidth + 14.0f + need)
    {
        const float w = std::min (a, textWidth + 14.0f);
        line.showText = true;
        line.textArea = { x, y, w, h };
        x += w;
        a -= w;
    }
    else if (a < need)
    {
        line.folderText = "+ FOLDER";
    }

    // Cuts the next link from the left of what remains, so call order is screen order; once a
    // reaches 0, later links get zero width.
    const auto take = [&] (const juce::String& text, float pad)
    {
        const float w = std::min (a, width (text) + pad);
        const juce::Rectangle<float> area{ x, y, w, h };
        x += w;
        a -= w;
        return area;
    };
    line.scanArea = take ("SCAN", 14.0f);
    line.addFolderArea = take (line.folderText, 14.0f);
    line.sourcesArea = take ("SOURCES", 4.0f);
    return line;
}
} // namespace sv::ui::write
