#include "ui/EditorRefreshRules.h"

#include "base/NoteNames.h"
#include "base/Weather.h"
#include "song/compose/SongTarget.h"
#include "song/library/TrackDescription.h"

namespace sv::ui::refresh
{
int suggestedStyle (const sv::song::Profile& reference)
{
    sv::song::Options options;
    options.seed = 1; // the options' own default is 0; a write from the page starts at 1
    return sv::song::chooseTarget (reference, sv::Weather(), options).style;
}

juce::String suggestion (const sv::song::Profile& p, int style)
{
    const bool loud = style == sv::song::trap || style == sv::song::electronic;
    juce::StringArray words;
    switch (style)
    {
        case sv::song::dusty:
            words.add (p.minor ? "r&b" : "lofi");
            break;
        case sv::song::boomBap:
            words.add ("boom bap");
            break;
        case sv::song::trap:
            words.add (p.bpm >= 138.0 && p.bpm <= 146.0 && p.busy > 0.6f ? "drill" : "trap");
            break;
        case sv::song::house:
            words.add ("house");
            break;
        case sv::song::brushes:
            words.add ("jazz");
            break;
        case sv::song::electronic:
            words.add (p.bpm >= 124.0 ? "edm" : "pop");
            break;
        default:
            break;
    }
    words.add (sv::song::library::keyText (p.key, p.minor));
    words.add (p.subShare > 0.62f ? (loud ? "held 808" : "deep bass") : "punchy bass");
    if (p.tonalHold > 0.83f)
        words.add (loud ? "sustained pads and lead" : "warm pads and strings");
    else
        words.add (p.minor ? "piano and plucks" : "keys and guitar");
    if (p.busy > 0.5f)
        words.add ("busy hats");
    if (p.tone.valid)
        words.add (p.tone.rolloff < 600.0f ? "dark warm mix" : p.tone.air > -18.0f ? "bright airy mix" : "smooth mix");
    return words.joinIntoString (", ");
}

juce::String suggestion (const sv::song::Profile& reference)
{
    return suggestion (reference, suggestedStyle (reference));
}

juce::String writeButtonText (bool songOpen)
{
    return songOpen ? "Write another" : "Write a song";
}

bool writeButtonEnabled (int stage)
{
    return stage < 1 || stage > 3;
}

bool wantsRoom (int viewIndex, std::optional<sv::song::PartKind> kind, bool bigDrums, bool notesShown, bool bigNotes)
{
    if (viewIndex != 0)
        return false;
    if (kind == sv::song::PartKind::drums)
        return bigDrums;
    return notesShown && bigNotes;
}

int aiLayerSections (int picked, bool focused)
{
    return picked > 0 ? picked : focused ? 1 : 0;
}

juce::String aiLayerText (int sections)
{
    if (sections >= 2)
        return "AI layer on " + juce::String (sections) + " sections";
    return sections == 1 ? "AI layer on this section" : "AI layer";
}
} // namespace sv::ui::refresh
