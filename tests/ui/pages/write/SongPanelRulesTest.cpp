// What the song panel's drawing decides: lengths as m:ss, the reference's read-out, the stem
// balance, the status line and the sample-library line with its link rectangles.

#include "ui/pages/write/SongPanelRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
namespace w = sv::ui::write;

// The two bytes are one middle dot. The UTF-8 pointer type tells juce::String how to decode them.
const juce::String dot = juce::String (juce::CharPointer_UTF8 ("\xc2\xb7"));

TEST (SongPanelRules, TimeTextRoundsHalvesToEvenAndHasNoHours)
{
    // Rounding comes before the split into minutes and seconds, so 59.6 becomes 60 and reads 1:00,
    // not 0:60. Halves go to the even second: 0.5 gives 0, 1.5 and 2.5 both give 2, and 599.5
    // gives 600, which is 10:00. Negative, infinite and NaN lengths all read 0:00.
    const std::pair<double, const char*> cases[] = {
        { 204.4, "3:24" },
        { 59.6, "1:00" },
        { 3600.0, "60:00" },
        { 0.0, "0:00" },
        { 65.0, "1:05" },
        { 0.5, "0:00" },
        { 1.5, "0:02" },
        { 2.5, "0:02" },
        { 599.5, "10:00" },
        { -3.0, "0:00" },
        { std::numeric_limits<double>::infinity(), "0:00" },
        { std::nan (""), "0:00" },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (w::timeText (seconds), text) << seconds;
}

TEST (SongPanelRules, TheReadOutNamesTempoKeySectionsAndLength)
{
    // Keys count semitones from C, so 9 is A, and the tempo is shown rounded, 91.6 as 92. Of the
    // sections only their number is shown, which is why empty ones will do.
    sv::song::Profile p;
    p.bpm = 91.6;
    p.key = 9;
    p.minor = true;
    p.sections.resize (6);
    p.seconds = 204.0;
    const auto sep = "  " + dot + "  ";
    EXPECT_EQ (w::referenceReadout (p), "92 BPM" + sep + "A MINOR" + sep + "6 SECTIONS" + sep + "3:24");
    // A key outside 0 to 11 wraps around the octave: 13 becomes 1, C sharp, and -1 becomes 11, B.
    p.key = 13;
    p.minor = false;
    p.sections.clear();
    EXPECT_EQ (w::referenceReadout (p), "92 BPM" + sep + "C# MAJOR" + sep + "0 SECTIONS" + sep + "3:24");
    p.key = -1;
    EXPECT_TRUE (w::referenceReadout (p).contains (sep + "B MAJOR")) << "a key below 0 still names a key";
}

TEST (SongPanelRules, StemsLightOneSegmentPerTenthOfEighteenDecibels)
{
    // A stem's fraction is 1 less its distance from the loudest over 18. At 9 dB down that is 0.5,
    // five segments of ten; at 8.9 dB down it is about 0.506, which starts the sixth. At 18 dB or
    // more the fraction is used up, yet one segment stays lit unless the stem is missing.
    const struct
    {
        float level, loudest;
        bool missing;
        int lit;
    } cases[] = {
        { -3.0f, -3.0f, false, 10 },  // the loudest
        { -12.0f, -3.0f, false, 5 },  // 9 dB down: f = 0.5, segment 5 needs more
        { -11.9f, -3.0f, false, 6 },  // a little less
        { -21.0f, -3.0f, false, 1 },  // 18 dB down
        { -100.0f, -3.0f, false, 1 }, // far below keeps one
        { -3.0f, -3.0f, true, 0 },    // vocals without vocals
        { -100.0f, -100.0f, false, 10 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (w::litSegments (c.level, c.loudest, c.missing), c.lit) << c.level << " under " << c.loudest;
    // A level that is not a number lights nothing, not even the one segment a very quiet stem
    // keeps.
    EXPECT_EQ (w::litSegments (std::nanf (""), -3.0f, false), 0);

    // The loudest level has a floor of -100, so four stems below it still give -100.
    EXPECT_EQ (w::loudestStem ({ -20.0f, -6.0f, -100.0f, -12.0f }), -6.0f);
    EXPECT_EQ (w::loudestStem ({ -150.0f, -130.0f, -120.0f, -101.0f }), -100.0f);
}

TEST (SongPanelRules, TheStatusLineShowsProgressHintsFailuresOrThePrompt)
{
    const auto trap = sv::song::parsePrompt ("trap");
    // The rows below that expect the "Making" line depend on this prompt being understood.
    ASSERT_TRUE (trap.any);
    const auto nothing = sv::song::parsePrompt ("");
    const auto making = ("Making: " + trap.summary).toUpperCase();
    const struct
    {
        int stage;
        const char* message;
        float progress;
        // Held by reference, so the two prompts above have to outlive the table.
        const sv::song::Prompt& prompt;
        juce::String text;
        w::StatusInk ink;
        // The progress track is 260 wide at full length: 0.5 gives 130, 1.7 is held to 260, and
        // -0.2 or NaN gives 0. Outside the busy stages the width is 0, whatever the progress says.
        float width;
    } cases[] = {
        { 3, "rendering the drums", 0.5f, trap, "RENDERING THE DRUMS", w::StatusInk::busy, 130.0f },
        { 1, "listening", 1.7f, nothing, "LISTENING", w::StatusInk::busy, 260.0f },
        { 2, "writing", -0.2f, nothing, "WRITING", w::StatusInk::busy, 0.0f },
        { 2, "writing", std::nanf (""), nothing, "WRITING", w::StatusInk::busy, 0.0f },
        { 4, "your song is ready", 1.0f, nothing, "YOUR SONG IS READY", w::StatusInk::plain, 0.0f },
        { 4, "your song is ready", 1.0f, trap, making, w::StatusInk::making, 0.0f },
        { 0, "", 0.0f, trap, making, w::StatusInk::making, 0.0f },
        { 5, "couldn't save the song", 0.0f, trap, "COULDN'T SAVE THE SONG", w::StatusInk::failed, 0.0f },
        { 4, "set your project to 120 first", 1.0f, trap, "SET YOUR PROJECT TO 120 FIRST", w::StatusInk::plain, 0.0f },
        { 0, "written. no bass loop fit", 0.0f, trap, "WRITTEN. NO BASS LOOP FIT", w::StatusInk::plain, 0.0f },
    };
    // At stage 4 the plain "your song is ready" gives way to an understood prompt, while a message
    // with something to tell, such as the project tempo hint, stays in front of it. A failure is
    // shown over the prompt too.
    for (const auto& c : cases)
    {
        const auto line = w::statusLine (c.stage, c.message, c.progress, c.prompt);
        EXPECT_EQ (line.text, c.text) << c.stage << " " << c.message;
        EXPECT_EQ (line.ink, c.ink) << c.stage << " " << c.message;
        EXPECT_FLOAT_EQ (line.progressWidth, c.width) << c.stage << " " << c.message;
    }
}

TEST (SongPanelRules, TheLibraryTextFollowsTheScanAndTheListening)
{
    // A running scan hides both numbers, even when samples are already known.
    EXPECT_EQ (w::libraryText (true, 500, 3), "SCANNING...");
    EXPECT_EQ (w::libraryText (false, 0, 0), "NO LIBRARY YET");
    EXPECT_EQ (w::libraryText (false, 1200, 0), "1200 SAMPLES");
    EXPECT_EQ (w::libraryText (false, 1200, 40), "1200 SAMPLES " + dot + " LISTENING TO 40");
    // Files still to be listened to are enough to show the counts, so 0 samples with 7 waiting
    // does not read as having no library.
    EXPECT_EQ (w::libraryText (false, 0, 7), "0 SAMPLES " + dot + " LISTENING TO 7");
}

TEST (SongPanelRules, TheLibraryLineDropsItsTextThenShortensTheFolderLink)
{
    // Six pixels a character keeps the sums readable.
    const auto width = [] (const juce::String& text) { return 6.0f * (float) text.length(); };
    using R = juce::Rectangle<float>;
    // At six pixels a character the boxes follow from the text: SCAN is 24 + 14 = 38, ADD FOLDER
    // 60 + 14 = 74, + FOLDER 48 + 14 = 62, SOURCES 42 + 4 = 46 and SONGS 30 + 4 = 34. The links
    // need 24 + 14 + 60 + 14 + 42 = 154, which is why 152 forces the short folder text and 172
    // does not.
    const struct
    {
        const char* what;
        R card;
        bool showText;
        const char* folder;
        R text, scan, addFolder, sources, songs;
    } cases[] = {
        // 304 inside: SONGS 34 at the right end, 14 apart; the text (12 + 14) fits before the links.
        { "a card 348 wide",
          { 772, 0, 348, 290 },
          true,
          "ADD FOLDER",
          { 794, 258, 86, 16 },
          { 880, 258, 38, 16 },
          { 918, 258, 74, 16 },
          { 992, 258, 46, 16 },
          { 1064, 258, 34, 16 } },
        { "the same 420 pixels further left",
          { 352, 0, 348, 290 },
          true,
          "ADD FOLDER",
          { 374, 258, 86, 16 },
          { 460, 258, 38, 16 },
          { 498, 258, 74, 16 },
          { 572, 258, 46, 16 },
          { 644, 258, 34, 16 } },
        // 200 inside leaves 152: no room for the text, none for "ADD FOLDER" (154) either.
        { "a card 244 wide",
          { 0, 0, 244, 100 },
          false,
          "+ FOLDER",
          {},
          { 22, 68, 38, 16 },
          { 60, 68, 62, 16 },
          { 122, 68, 46, 16 },
          { 188, 68, 34, 16 } },
        // 220 inside leaves 172: no text, but "ADD FOLDER" fits.
        { "a card 264 wide",
          { 0, 0, 264, 100 },
          false,
          "ADD FOLDER",
          {},
          { 22, 68, 38, 16 },
          { 60, 68, 74, 16 },
          { 134, 68, 46, 16 },
          { 208, 68, 34, 16 } },
        // Nothing inside: every rectangle empty, none negative.
        { "a card 30 wide and 20 high",
          { 0, 0, 30, 20 },
          false,
          "+ FOLDER",
          {},
          { 22, 16, 0, 0 },
          { 22, 16, 0, 0 },
          { 22, 16, 0, 0 },
          { 22, 16, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        // These arguments give "1200 SAMPLES", twelve characters or 72 pixels, which with the gap
        // of 14 is the 86 wide text box of the first two cases.
        const auto line = w::libraryLine (c.card, false, 1200, 0, width);
        EXPECT_EQ (line.showText, c.showText) << c.what;
        EXPECT_EQ (line.folderText, c.folder) << c.what;
        // The text's rectangle is compared only where the text is shown; the other rows leave it
        // empty in the table.
        if (c.showText)
            EXPECT_EQ (line.textArea, c.text) << c.what;
        EXPECT_EQ (line.scanArea, c.scan) << c.what;
        EXPECT_EQ (line.addFolderArea, c.addFolder) << c.what;
        EXPECT_EQ (line.sourcesArea, c.sources) << c.what;
        EXPECT_EQ (line.songsArea, c.songs) << c.what;
    }
}
} // namespace
