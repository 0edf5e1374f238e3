/*
 * Maps the popup's kinds, tracks and sections to loop kinds, item ids, sentences and button
 * places, with no state of its own. flipKindsFor gives an ordered list that loopCountOf sums for a
 * button's count and firstLoopKind searches for the flip. The ids made by notesSources are read
 * back by secondLine and by the popup's start, so their numbering must stay the same in all three.
 */
#include "ui/pages/write/LayerPopupRules.h"

namespace sv::ai
{
using sv::song::LoopKind;

// The order is a preference, as firstLoopKind stops at the first kind with loops: drums and
// percussion share the same two kinds, each with its own first.
std::vector<LoopKind> flipKindsFor (const juce::String& id)
{
    if (id == "drums")
        return { LoopKind::drums, LoopKind::percussion };
    if (id == "bass")
        return { LoopKind::bass };
    if (id == "guitar")
        return { LoopKind::guitar, LoopKind::pluck };
    if (id == "keyboard")
        return { LoopKind::keys, LoopKind::bells };
    if (id == "strings")
        return { LoopKind::strings, LoopKind::pad };
    if (id == "synth")
        return { LoopKind::synth, LoopKind::lead, LoopKind::pluck, LoopKind::pad };
    if (id == "brass")
        return { LoopKind::brass };
    if (id == "woodwinds")
        return { LoopKind::woodwind };
    if (id == "percussion")
        return { LoopKind::percussion, LoopKind::drums };
    if (id == "fx")
        return { LoopKind::fx };
    if (id == "backing_vocals")
        return { LoopKind::vocal };
    return { LoopKind::other };
}

namespace
{
    // The enum's value is the index into counts, so reordering LoopKind means reordering the
    // counts as well.
    int countOf (LoopKind kind, const std::vector<int>& counts)
    {
        const auto i = (size_t) kind;
        return i < counts.size() ? counts[i] : 0;
    }
} // namespace

int loopCountOf (const std::vector<LoopKind>& kinds, const std::vector<int>& counts)
{
    int total = 0;
    for (auto kind : kinds)
        total += countOf (kind, counts);
    return total;
}

LoopKind firstLoopKind (const std::vector<LoopKind>& kinds, const std::vector<int>& counts)
{
    for (auto kind : kinds)
        if (countOf (kind, counts) >= 1)
            return kind;
    return LoopKind::none;
}

// Ids keep the track's own index, so skipped tracks leave gaps: drums, bass, piano give ids 1, 101
// and 102, with 102 chosen.
NotesSources notesSources (const std::vector<sv::song::TrackInfo>& tracks)
{
    NotesSources out;
    out.items.push_back ({ "a new part, written on your chords (in key)", 1 });
    for (int i = 0; i < (int) tracks.size(); ++i)
    {
        const auto& info = tracks[(size_t) i];
        const auto lower = info.name.toLowerCase();
        // "vocal chops" exactly: a capitalised name is listed.
        if (lower.contains ("drum") || lower.contains ("perc") || lower.contains ("transition") || lower.contains ("fx") ||
            info.name == "vocal chops")
            continue;
        const bool sung = info.vocal || lower.startsWith ("vocal");
        out.items.push_back ({ (sung ? "the melody you sang in " : "the notes of ") + info.name, 100 + i });
        const bool keysLike = lower.contains ("key") || lower.contains ("piano") || lower.contains ("chord") || lower.contains ("rhodes");
        // Once a track is chosen the value is no longer 1, so later keys-like tracks don't replace
        // it.
        if (out.chosen == 1 && keysLike)
            out.chosen = 100 + i;
    }
    return out;
}

// Indices outside the song are passed over. With verse, chorus and outro, first 1 and count 2 give
// "chorus + outro".
juce::String spanText (const std::vector<sv::song::Section>& sections, int firstSection, int sectionCount)
{
    if (firstSection == 0 && sectionCount >= (int) sections.size())
        return "the whole song";
    juce::StringArray names;
    for (int i = std::max (0, firstSection); i < firstSection + sectionCount && i < (int) sections.size(); ++i)
        names.add (juce::String::fromUTF8 (sections[(size_t) i].name.c_str()));
    return names.joinIntoString (" + ");
}

juce::String secondLine (int mode, int sourceId, const juce::String& sourceText, const juce::String& span)
{
    if (mode == 1)
        return "A loop from your library flipped over " + span + ": in key, in time, chopped so it's yours.";
    if (sourceId < 100)
        return "A sound from your library that fits your words, over " + span + ", in time and following your chords.";
    // The item's text now opens the sentence, so its first letter is made a capital.
    return sourceText.replace ("the notes of", "The notes of").replace ("the melody you sang", "The melody you sang") + " over " + span +
           ", played on a sound from your library that fits your words.";
}

KindRows kindRows (const std::vector<int>& textWidths, int x0, int y0)
{
    KindRows out;
    int x = x0 + 24, y = y0 + 164;
    for (const int textWidth : textWidths)
    {
        const int w = textWidth + 28;
        // A button already at the row's start is placed even if too wide, so no row is left empty.
        // With texts 72 wide, buttons are 100 and step by 108: five fit, and the sixth wraps.
        if (x != x0 + 24 && x + w > x0 + 576)
        {
            x = x0 + 24;
            y += 38;
            ++out.rows;
        }
        out.buttons.push_back ({ x, y, w, 30 });
        x += w + 8;
    }
    return out;
}
} // namespace sv::ai
