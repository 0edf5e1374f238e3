// The write page's click targets and song menu as pure tables: the hit order, the recent songs and
// their day labels at an injected time, the menu's items with their enabling and ticks, the results
// and the sample-folder line.

#include "ui/pages/write/SongMenuRules.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace
{
namespace w = sv::ui::write;

// Takes the month as 1 to 12 and subtracts one, because juce::Time counts months from 0. The last
// argument asks for local time, so a case such as 23:50 against 0:10 crosses midnight in whatever
// time zone the machine is set to.
juce::int64 local (int year, int month, int day, int hours, int minutes)
{
    return juce::Time (year, month - 1, day, hours, minutes, 0, 0, true).toMilliseconds();
}

w::RecentSong song (const char* name, juce::int64 modified)
{
    return { juce::File ("/songs").getChildFile (name), modified };
}

TEST (SongMenuRules, ClicksHitTheFirstTargetInOrderOnHalfOpenRectangles)
{
    // The rectangles overlap on purpose. A click at x 135 lies in scan (100 to 140) and in sources
    // (130 to 170) and must give scan; x 140 is already outside scan, since the far edge does not
    // belong to a rectangle, and falls to sources.
    w::PanelTargets t;
    t.scan = { 100.0f, 300.0f, 40.0f, 16.0f };
    t.sources = { 130.0f, 300.0f, 40.0f, 16.0f }; // overlaps SCAN: SCAN wins where both hold the click
    t.songs = { 400.0f, 300.0f, 50.0f, 16.0f };
    t.addFolder = { 400.0f, 300.0f, 80.0f, 16.0f }; // under SONGS: SONGS wins
    // 342 less 96 leaves a reference area 246 high: y 245.5 is the last row tested inside it and y
    // 246 hits nothing.
    t.left = { 0, 0, 300, 342 };                    // its reference area ends 96 px above the bottom
    struct Case
    {
        juce::Point<float> at;
        w::PanelHit hit;
    } cases[] = {
        { { 100.0f, 300.0f }, w::PanelHit::scan },      { { 135.0f, 305.0f }, w::PanelHit::scan },
        { { 140.0f, 305.0f }, w::PanelHit::sources },   { { 170.0f, 305.0f }, w::PanelHit::none },
        { { 420.0f, 310.0f }, w::PanelHit::songs },     { { 460.0f, 310.0f }, w::PanelHit::addFolder },
        { { 480.0f, 310.0f }, w::PanelHit::none },      { { 10.0f, 10.0f }, w::PanelHit::reference },
        { { 299.5f, 245.5f }, w::PanelHit::reference }, { { 10.0f, 246.0f }, w::PanelHit::none },
        { { 300.0f, 10.0f }, w::PanelHit::none },
    };
    for (const auto& c : cases)
        EXPECT_EQ (w::hitAt (t, c.at), c.hit) << c.at.toString();

    // A card exactly 96 high has nothing left for the reference, so the area comes back empty.
    EXPECT_TRUE (w::referenceArea ({ 0, 0, 300, 96 }).isEmpty());
    const auto area = w::referenceArea (t.left);
    // The area's right edge is 300, so the box begins just beyond x 250 and ends before y 48. Both
    // limits are tested from either side.
    EXPECT_TRUE (w::onRemoveBox (area, { 251, 47 }));
    EXPECT_FALSE (w::onRemoveBox (area, { 250, 10 })) << "x must lie beyond right - 50";
    EXPECT_FALSE (w::onRemoveBox (area, { 290, 48 }));
}

TEST (SongMenuRules, RecentSongsAreTheFifteenNewestWithTheirDays)
{
    // Since 7 and 20 share no factor, i * 7 % 20 gives each of 0 to 19 once, out of order. The
    // input is therefore unsorted and has no equal times.
    std::vector<w::RecentSong> twenty;
    // The pointer from toRawUTF8 belongs to a temporary string that lives until the end of this
    // statement, long enough for song() to build its file from it.
    for (int i = 0; i < 20; ++i)
        twenty.push_back (song (("song " + juce::String (i)).toRawUTF8(), 1000 * (i * 7 % 20)));
    const auto kept = w::newestRecent (twenty);
    // The size is asserted first because front() and back() below need a filled list.
    ASSERT_EQ (kept.size(), 15u);
    for (size_t i = 1; i < kept.size(); ++i)
        EXPECT_GE (kept[i - 1].modified, kept[i].modified);
    // The times run from 0 to 19000 in steps of 1000. Keeping fifteen drops 0 to 4000, so the last
    // one kept is 5000.
    EXPECT_EQ (kept.front().modified, 19000);
    EXPECT_EQ (kept.back().modified, 5000);

    struct Case
    {
        // The date decides between today and yesterday, not the hours: 23 hours 40 minutes within
        // one date is today, while 20 minutes across midnight is yesterday. From there the elapsed
        // time counts: 30 hours still reads yesterday and 49 hours gives the date, its one-digit
        // day padded to two places.
        juce::int64 modified, now;
        const char* label;
    } cases[] = {
        { local (2026, 3, 10, 0, 10), local (2026, 3, 10, 23, 50), "today" },
        { local (2026, 3, 9, 23, 50), local (2026, 3, 10, 0, 10), "yesterday" },
        { local (2026, 3, 9, 12, 0), local (2026, 3, 10, 18, 0), "yesterday" },  // 30 hours
        { local (2026, 3, 5, 12, 0), local (2026, 3, 7, 13, 0), "Mar  5" },      // 49 hours
        { local (2026, 3, 12, 12, 0), local (2026, 3, 10, 12, 0), "yesterday" }, // a clock set back: days <= 0
    };
    for (const auto& c : cases)
        EXPECT_EQ (w::dayLabel (c.modified, c.now), c.label);
    // The middle dot is two bytes in UTF-8, so the expected text has to be built with fromUTF8.
    EXPECT_EQ (w::recentItemText (song ("Rain", local (2026, 3, 10, 9, 0)), local (2026, 3, 10, 10, 0)),
               juce::String::fromUTF8 ("Rain   \xc2\xb7   today"));
}

TEST (SongMenuRules, RecentSongsAreReadFromTheSongsFolder)
{
    svtest::TempDir temp;
    const auto songs = temp.getFile();
    for (int i = 0; i < 17; ++i)
    {
        const auto file = songs.getChildFile ("song " + juce::String (i)).getChildFile ("song.json");
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("{}");
        // The time goes on song.json, after the write that would otherwise renew it. Song 0 gets 1
        // January and song 16 gets 17 January, so the cut at fifteen drops songs 0 and 1.
        file.setLastModificationTime (juce::Time (local (2026, 1, 1 + i, 12, 0)));
    }
    // Neither of these two is a song folder. With the list capped at fifteen the size alone would
    // not reveal one of them in it, but the first and last names can.
    songs.getChildFile ("no song here").createDirectory();
    songs.getChildFile ("loose.json").replaceWithText ("{}");
    const auto recent = w::readRecentSongs (songs);
    ASSERT_EQ (recent.size(), 15u);
    EXPECT_EQ (recent.front().folder.getFileName(), "song 16");
    EXPECT_EQ (recent.back().folder.getFileName(), "song 2");
    // A missing songs folder gives an empty list, not a failure.
    EXPECT_TRUE (w::readRecentSongs (songs.getChildFile ("missing")).empty());
}

TEST (SongMenuRules, TheMenuEnablesAndTicksByTheJobsState)
{
    const auto now = local (2026, 3, 10, 12, 0);
    // Both songs lie under /songs, so the open folder /SONGS/rain matches the first one only if
    // letter case is ignored.
    const std::vector<w::RecentSong> recent{ song ("Rain", now - 1000), song ("Dust", now - 2000) };
    w::SongMenuState idle;
    idle.songOpen = true;
    idle.title = "Rain";
    idle.openFolder = juce::File ("/SONGS/rain"); // the same folder in other letters
    idle.voiceLab = true;
    auto m = w::songMenuModel (recent, idle, now);
    ASSERT_EQ (m.recent.size(), 2u);
    EXPECT_TRUE (m.recentEnabled);
    // Recent songs are numbered from 100 in list order, which lets songMenuResult turn an id back
    // into an index.
    EXPECT_EQ (m.recent[0].id, 100);
    EXPECT_TRUE (m.recent[0].ticked);
    EXPECT_FALSE (m.recent[0].enabled) << "the open song is not opened again";
    EXPECT_EQ (m.recent[1].id, 101);
    EXPECT_TRUE (m.recent[1].enabled);
    EXPECT_FALSE (m.recent[1].ticked);
    EXPECT_EQ (m.rename.text, "Rename \"Rain\"...");
    EXPECT_TRUE (m.rename.enabled);
    EXPECT_EQ (m.voice.text, "Voice page (experimental, Apple Silicon Macs only)");
    EXPECT_TRUE (m.voice.ticked);

    // A copy of the idle state with the job running: what would open or rename a song is switched
    // off, while storage and the voice page stay available.
    auto busy = idle;
    busy.busy = true;
    busy.appleSilicon = true;
    m = w::songMenuModel (recent, busy, now);
    EXPECT_FALSE (m.recent[1].enabled);
    EXPECT_FALSE (m.open.enabled);
    EXPECT_FALSE (m.rename.enabled);
    EXPECT_TRUE (m.storage.enabled);
    EXPECT_TRUE (m.voice.enabled);
    EXPECT_EQ (m.voice.text, "Voice page (experimental)");

    // With no songs and a default state the sub-menu still gets one entry, a disabled placeholder
    // with id 0, the id that means no action.
    m = w::songMenuModel ({}, {}, now);
    ASSERT_EQ (m.recent.size(), 1u);
    EXPECT_EQ (m.recent[0].id, 0);
    EXPECT_EQ (m.recent[0].text, "No songs yet");
    EXPECT_FALSE (m.recent[0].enabled);
    EXPECT_FALSE (m.recentEnabled);
    EXPECT_EQ (m.rename.text, "Rename Song...");
    EXPECT_FALSE (m.rename.enabled);
    EXPECT_EQ (m.storage.text, "Storage & cleanup...");
    EXPECT_EQ (m.storage.id, 1);
    EXPECT_FALSE (m.voice.ticked);

    // The popup holds the header, the sub-menu and the five entries in order.
    juce::StringArray texts;
    const auto menu = w::songMenu (w::songMenuModel (recent, idle, now));
    // The iterator does not descend into sub-menus, so the recent songs are absent from the texts.
    // Separators have an empty text and show up as the doubled bars in the joined string.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().text);
    EXPECT_EQ (
        texts.joinIntoString ("|"),
        "SONGS|Open Recent Song|Open Song...|Rename \"Rain\"...||Storage & cleanup...||Voice page (experimental, Apple Silicon Macs only)");
}

TEST (SongMenuRules, ResultsMapToTheirActions)
{
    using R = w::SongMenuResult;
    // An id from 100 up is valid only while id - 100 is below the recent count: with 3 songs 102
    // gives index 2 and 103 gives nothing. An id of 0 is what a dismissed popup returns.
    struct Case
    {
        int id, recentCount;
        R::Kind kind;
        int index;
    } cases[] = {
        { 1, 0, R::storage, -1 },     { 2, 0, R::chooseSong, -1 },    { 3, 0, R::rename, -1 },    { 4, 0, R::voicePage, -1 },
        { 100, 3, R::openRecent, 0 }, { 102, 3, R::openRecent, 2 },   { 103, 3, R::nothing, -1 }, { 0, 3, R::nothing, -1 },
        { 99, 3, R::nothing, -1 },    { 114, 15, R::openRecent, 14 },
    };
    for (const auto& c : cases)
    {
        const auto r = w::songMenuResult (c.id, c.recentCount);
        EXPECT_EQ (r.kind, c.kind) << c.id;
        EXPECT_EQ (r.recentIndex, c.index) << c.id;
    }
    EXPECT_EQ (w::renameMessage ("Rain"), "A new name for \"Rain\". Its folder and files get the new name too.");
}

TEST (SongMenuRules, APickedFileStandsForItsSongFolder)
{
    svtest::TempDir temp;
    const auto folder = temp.getFile().getChildFile ("Rain");
    folder.getChildFile ("stems").createDirectory();
    folder.getChildFile ("song.json").replaceWithText ("{}");
    // The folder itself and the song.json in it both lead to the song. A sub-folder, a missing
    // path and an empty file give an empty file, which callers have to test for.
    EXPECT_EQ (w::pickedSongFolder (folder), folder);
    EXPECT_EQ (w::pickedSongFolder (folder.getChildFile ("song.json")), folder);
    EXPECT_EQ (w::pickedSongFolder (folder.getChildFile ("stems")), juce::File()) << "no song.json there";
    EXPECT_EQ (w::pickedSongFolder (folder.getChildFile ("gone")), juce::File());
    EXPECT_EQ (w::pickedSongFolder ({}), juce::File());
}

TEST (SongMenuRules, ASampleFolderAddsOneLineEndingInCrLf)
{
    // The "none" fallback makes a missing line fail as an ordinary text mismatch instead of
    // reading an empty optional.
    EXPECT_EQ (w::sampleFolderLine (juce::File ("/home/me/Splice")).value_or ("none"), "/home/me/Splice\r\n");
    EXPECT_EQ (w::sampleFolderLine (juce::File (juce::String::fromUTF8 ("/home/me/Caf\xc3\xa9"))).value_or ("none"),
               juce::String::fromUTF8 ("/home/me/Caf\xc3\xa9\r\n"));
    // A path holding a line feed or a carriage return would break up into several lines of the
    // list, so it yields no line at all.
    EXPECT_FALSE (w::sampleFolderLine (juce::File ("/home/me/two\nlines")).has_value());
    EXPECT_FALSE (w::sampleFolderLine (juce::File ("/home/me/back\rhere")).has_value());
    EXPECT_FALSE (w::sampleFolderLine ({}).has_value());
}
} // namespace
