/*
 * Turns the analysed reference, the key boxes and the job's status into the values and words the
 * write page shows. The shorter suggestion first has a style chosen for the reference, and the
 * longer one then builds the text from that style and from thresholds on the profile. Nothing here
 * keeps state between calls.
 */
#include "ui/pages/write/WriteRules.h"

#include "base/NoteNames.h"
#include "base/Weather.h"
#include "song/compose/SongTarget.h"
#include "song/library/TrackDescription.h"

namespace sv::ui::write
{
int songKeyTarget (int keyChoice, int modeChoice, const sv::song::job::Status& status)
{
    // Key and mode fall back separately: key choice 10 with mode choice 2 gives 9 + 12 = 21, while
    // mode choice 0 would keep key 9 and take the mode from the reference or the song.
    const bool fromReference = status.reference.valid;
    const int key = keyChoice > 0 ? keyChoice - 1 : (fromReference ? status.reference.key : status.song.key);
    const bool minor = modeChoice > 0 ? modeChoice == 2 : (fromReference ? status.reference.minor : status.song.minor);
    return minor ? key + 12 : key;
}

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
    // A style without a case adds no word, so the text then starts with the key.
    switch (style)
    {
        case sv::song::dusty:
            words.add (p.minor ? "r&b" : "lofi");
            break;
        case sv::song::boomBap:
            words.add ("boom bap");
            break;
        case sv::song::trap:
            // Both conditions must hold: 140 BPM with busy at 0.5 is still "trap".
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
    // Rolloff is tested before air, so a rolloff of 500 reads as dark even when air is above -18.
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
    // Stages 1 to 3 block the button; 0 and 4 leave it usable.
    return stage < 1 || stage > 3;
}
} // namespace sv::ui::write
