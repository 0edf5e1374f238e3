/*
 * Turns the export panel's three choice indices into labels, hints and a rate, brings stored
 * settings back into range, and computes where the card and its pieces go. It keeps no state, so
 * the panel can call layoutFor() afresh for painting, resizing and click tests and get the same
 * answer for the same size.
 */
#include "ui/pages/export/ExportRules.h"

#include "song/files/ExportConvert.h"

#include <algorithm>

namespace sv::ui::exporting
{
juce::StringArray whatLabels()
{
    return { "Mix", "Stems", "MIDI", "Everything" };
}

juce::String whatHint (int what)
{
    static const char* const hints[] = { "The whole song in one file, as you hear it (mastered, if a master is on).",
                                         "One file per track, all the same length: line them up at bar 1 in any DAW.",
                                         "Every MIDI part in one file (drums, 808, hook, bass lines, chords).",
                                         "The mix, every track and the MIDI, in one folder." };
    return hints[std::clamp (what, 0, 3)];
}

juce::StringArray typeLabels()
{
    juce::StringArray labels{ "WAV 24-bit", "WAV 16-bit", "AIFF", "FLAC", "M4A" };
    // The types are cut from the end, so the remaining indices keep their meaning. With a count of
    // 4 only "M4A" goes, as removeRange() stops at the array's end.
    labels.removeRange (sv::song::exportTypeCount(), labels.size());
    return labels;
}

juce::String typeHint (int type)
{
    static const char* const hints[] = { "Full quality.", "16-bit at 44.1 kHz is CD quality.", "Full quality.",
                                         "FLAC: the same sound as WAV, about half the size.",
                                         "M4A (AAC, 256 kbps): small, plays everywhere. For sharing, not for mixing." };
    return hints[std::clamp (type, 0, 4)];
}

juce::StringArray rateLabels()
{
    return { "48 kHz", "44.1 kHz" };
}

double rateOf (int rate)
{
    return rate == 1 ? 44100.0 : 48000.0;
}

Choices choicesFrom (const juce::var& what, const juce::var& type, const juce::var& rate)
{
    const auto number = [] (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble() || v.isBool() ? (double) v : 0.0; };
    // Clamped as a double before the cast, so a huge number can't overflow the int. For what, 9
    // gives 3, -1 gives 0 and 2.7 gives 2.
    const auto whole = [&] (const juce::var& v, int highest) { return (int) std::clamp (number (v), 0.0, (double) highest); };
    return { whole (what, 3), whole (type, typeLabels().size() - 1), number (rate) > 0.0 ? 1 : 0 };
}

Layout layoutFor (int width, int height)
{
    const int c = std::min (width, 600);
    Layout l;
    // At 900 by 600 the card is 560 wide at (170, 65), and the switches are 492 wide from x 204.
    l.card = { width / 2 - (c - 40) / 2, height / 2 - 235, c - 40, 470 };
    l.closeBox = { l.card.getRight() - 50, l.card.getY() + 18, 30, 30 };
    const int x = l.card.getX() + 34, w = std::max (c - 108, 0), top = l.card.getY();
    l.whatSwitch = { x, top + 144, w, 38 };
    l.typeSwitch = { x, top + 220, w, 38 };
    l.rateSwitch = { x, top + 296, w, 38 };
    // Two equal buttons with 12 between them: a width of 492 gives 240 + 12 + 240.
    const int b = std::min (w / 2 - 6, w), gap = std::min (w - b, 12);
    l.exportButton = { x, top + 396, b, 44 };
    l.cancelButton = { x + b + gap, top + 396, w - b - gap, 44 };
    return l;
}

bool closesAt (const Layout& layout, juce::Point<int> point)
{
    // The close box lies inside the card, so it needs its own test.
    return layout.closeBox.contains (point) || !layout.card.contains (point);
}
} // namespace sv::ui::exporting
