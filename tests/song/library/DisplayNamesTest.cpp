/*
 * Pins down how file names become readable labels: separators turn into single spaces, and a
 * recognised musical key is written out behind a middle dot. niceName is checked against a table
 * of names, niceSource against labels whose source prefix must survive.
 */
#include "song/library/DisplayNames.h"

#include <gtest/gtest.h>

namespace
{
// The dot lies outside ASCII, so its bytes go through CharPointer_UTF8 instead of the plain char
// constructor of juce::String.
juce::String dot (const char* rest)
{
    return juce::String (juce::CharPointer_UTF8 ("\xc2\xb7 ")) + rest;
}
} // namespace

TEST (DisplayNames, KeysInFileNamesReadAsKeys)
{
    struct Case
    {
        const char* name;
        juce::String nice;
    };
    // A bare letter, sharp or not, counts as a key only at the end: "Keys_F#" does, "F#_Bell" does
    // not. With a mode attached it counts elsewhere too, as "Fmajor_Keys_e" shows.
    const Case cases[] = {
        { "Pad_Dark_Am", "Pad Dark " + dot ("A minor") },
        { "Bass_Eb", "Bass Eb" }, // a lone "b" is no flat
        { "Keys_F#", "Keys " + dot ("F#") },
        { "Csus_loop", "Csus loop" },
        { "kick_C_hard", "kick C hard" }, // a bare note mid-name is no key
        { "Warm_Pad_C#m_120bpm", "Warm Pad " + dot ("C# minor") + " 120bpm" },
        { "Bass_Ebm", "Bass " + dot ("Eb minor") },
        { "Strings-Amaj", "Strings " + dot ("A major") },
        { "Pluck_Gs", "Pluck " + dot ("G#") },
        { "F#_Bell", "F# Bell" },
        { "Dm7", "Dm7" },
        { "__lo--fi__", "lo fi" },
        { "Guitar_Loop_Cmin_120", "Guitar Loop " + dot ("C minor") + " 120" },
        { "lead_bminor", "lead " + dot ("B minor") }, // any case of the letter
        { "Gsus4_pad", "Gsus4 pad" },
        { "Fmajor_Keys_e", "" + dot ("F major") + " Keys " + dot ("E") },
        { "Horn_Cmaj7", "Horn Cmaj7" },
        { "Abc", "Abc" },
        { "", "" },
    };
    for (auto& c : cases)
        EXPECT_EQ (sv::song::niceName (c.name), c.nice) << c.name;
}

TEST (DisplayNames, SourceLabelsKeepTheirSourceName)
{
    EXPECT_EQ (sv::song::niceSource ("splice: Guitar_Cmaj"), "splice: Guitar " + dot ("C major"));
    EXPECT_EQ (sv::song::niceSource ("folder: a: Keys_Am"), "folder: a: Keys " + dot ("A minor")); // the first ": " only
    EXPECT_EQ (sv::song::niceSource ("built-in_Cm"), "built-in_Cm");                               // no ": ", unchanged
    // Nothing follows the prefix, so its trailing space has to stay.
    EXPECT_EQ (sv::song::niceSource ("wavs: "), "wavs: ");
}
