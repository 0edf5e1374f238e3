// Files dropped on the editor: the accepted paths, the studio lane finder and the drop menu as pure
// rules, and on an editor built headless: the hover overlay drawn into an image, a drop placed on a
// studio lane, a new song's reference from the write page or the lane headers, and the sound page's
// menu with its results read and published off the message thread.

#include "KeysDropsRig.h"
#include "plugin/ProcessorPeers.h"

#include "support/AudioFixtures.h"
#include "ui/DropRules.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
namespace drops = sv::ui::drops;
using svtest::KeysDropsRig;

/** Bursts of a tone with short gaps, which the chopper cuts into three syllables. */
juce::File syllables (const juce::File& file)
{
    // One second at 48 kHz. Each burst is 7200 samples, 0.15 s, and they start 0.3 s apart, so
    // 0.15 s of silence separates them and the last ends at 0.85 s.
    juce::AudioBuffer<float> audio (2, 48000);
    // A new AudioBuffer's contents are undefined, so the gaps are silent only once it is cleared.
    audio.clear();
    for (double start : { 0.1, 0.4, 0.7 })
    {
        auto burst = sv::test::sine (330.0, 48000.0, 7200, 2, 0.5f);
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, (int) (start * 48000.0), burst, ch, 0, 7200);
    }
    EXPECT_TRUE (sv::test::writeTestWav (file, audio, 48000.0));
    return file;
}

// A valid WAV of one second of zeros: it can be read, but the chopper finds no syllables in it,
// which gives the tests a chop that fails after reading.
juce::File silence (const juce::File& file)
{
    juce::AudioBuffer<float> zeros (2, 48000);
    zeros.clear();
    EXPECT_TRUE (sv::test::writeTestWav (file, zeros, 48000.0));
    return file;
}

// A steady sine, half a second long unless a length is given, for the tests that need a readable
// file and do not care what it sounds like.
juce::File tone (const juce::File& file, int length = 24000)
{
    EXPECT_TRUE (sv::test::writeTestWav (file, sv::test::sine (440.0, 48000.0, length, 2, 0.5f), 48000.0));
    return file;
}

// One menu item reduced to what the tests compare. The defaulted equality lets a whole menu be
// checked as one vector, order included.
struct MenuEntry
{
    juce::String text;
    int id = 0;
    bool enabled = false, header = false;
    bool operator== (const MenuEntry&) const = default;
};

std::vector<MenuEntry> entries (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> out;
    // The iterator does not descend into submenus by default, so this lists the top level only.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        out.push_back ({ item.text, item.itemID, item.isEnabled, item.isSectionHeader });
    }
    return out;
}

TEST (DropRules, OnlyExistingRegularAudioFilesAreTaken)
{
    sv::test::TempFolder folder;
    const auto wav = tone (folder.file ("a.wav"));
    folder.file ("notes.txt").replaceWithText ("hi");
    // One byte of text under an audio name still counts as droppable: the rule looks at the name
    // and the kind of file, not at the contents, and the capitals in the extension do not matter.
    folder.file ("Loud.AIFF").replaceWithText ("x");
    folder.file ("dir.wav").createDirectory();
    // A named pipe exists and has the right extension, but opening one to read blocks until
    // something writes to it, so it must be turned down without being opened.
    ASSERT_EQ (mkfifo (folder.file ("x.wav").getFullPathName().toRawUTF8(), 0600), 0);
    // Links are judged by what they point to: this one leads to the pipe and is refused, while the
    // next leads to a regular file and is accepted.
    ASSERT_TRUE (folder.file ("x.wav").createSymbolicLink (folder.file ("to fifo.wav"), true));
    ASSERT_TRUE (folder.file ("to wav.wav").isSymbolicLink() || wav.createSymbolicLink (folder.file ("to wav.wav"), true));
    const struct
    {
        juce::String path;
        bool extension, droppable;
    } cases[] = {
        { wav.getFullPathName(), true, true },
        { folder.file ("Loud.AIFF").getFullPathName(), true, true },
        { folder.file ("notes.txt").getFullPathName(), false, false },
        { folder.file ("dir.wav").getFullPathName(), true, false },
        { folder.file ("x.wav").getFullPathName(), true, false },
        { folder.file ("to fifo.wav").getFullPathName(), true, false },
        { folder.file ("to wav.wav").getFullPathName(), true, true },
        { folder.file ("missing.flac").getFullPathName(), true, false },
        { "relative/a.wav", false, false },
        { "", false, false },
        { "/dev/null", false, false },
    };
    // The extension test needs no file, so the missing .flac passes it and then fails the second
    // test. A relative path fails both, even though it ends in .wav.
    for (const auto& c : cases)
    {
        EXPECT_EQ (drops::hasAudioExtension (c.path), c.extension) << c.path;
        EXPECT_EQ (drops::isDroppableFile (c.path), c.droppable) << c.path;
    }

    const auto txt = folder.file ("notes.txt").getFullPathName();
    EXPECT_FALSE (drops::anyAudioPath ({ txt }));
    EXPECT_TRUE (drops::anyAudioPath ({ txt, wav.getFullPathName() }));
    // The text file, the pipe and the directory are passed over and the WAV wins over the AIFF
    // because it comes earlier in the list.
    EXPECT_EQ (drops::firstDroppable ({ txt, folder.file ("x.wav").getFullPathName(), folder.file ("dir.wav").getFullPathName(),
                                        wav.getFullPathName(), folder.file ("Loud.AIFF").getFullPathName() }),
               wav);
    EXPECT_FALSE (drops::firstDroppable ({ txt, folder.file ("dir.wav").getFullPathName() }).has_value());
}

TEST (DropRules, TheLaneFinderFindsTheTrackAndBarUnderThePoint)
{
    // A view of 1000 by 400 with four tracks; each case changes only the point. A result pairs a
    // track with a bar, where track -1 means a new track and an empty result means the point is
    // not over the lanes at all.
    const auto query = [] (int x, int y)
    {
        drops::LaneQuery q;
        q.x = x;
        q.y = y;
        q.viewWidth = 1000;
        q.viewHeight = 400;
        q.songOpen = true;
        q.trackCount = 4;
        q.rowOfTrack = { 0, -1, 1 }; // track 1 is folded away; track 3 is past the list
        q.rowCount = 3;
        q.firstRow = 0;
        q.laneHeight = 40;
        // Tracks 0 and 3 are the audio ones, so only they can be returned as targets; a point on
        // any other track's lane gives -1.
        q.isAudioTrack = [] (int t) { return t == 0 || t == 3; };
        // Bar 0 starts at x 310 and each bar is 50 px wide: 460 gives 3.0, so bar 3, and 990 gives
        // 13.6, so bar 13. 306 gives -0.08, which is held at bar 0.
        q.barAtX = [] (float px) { return (px - 310.0) / 50.0; };
        return q;
    };
    using Target = std::optional<drops::LaneTarget>;
    const struct
    {
        drops::LaneQuery q;
        Target want;
        const char* what;
    } cases[] = {
        { query (460, 35), drops::LaneTarget{ 0, 3 }, "track 0's lane, an audio track" },
        { query (460, 75), drops::LaneTarget{ -1, 3 }, "the gap under a lane is no lane" },
        { query (460, 80), drops::LaneTarget{ -1, 3 }, "row 1 is track 2, not audio" },
        { query (460, 155), drops::LaneTarget{ 3, 3 }, "past the row list: the row count's lane" },
        { query (460, 115), drops::LaneTarget{ -1, 3 }, "row 2 has no track: the folded one is never matched" },
        { query (460, 300), drops::LaneTarget{ -1, 3 }, "below every lane: a new track" },
        { query (306, 35), drops::LaneTarget{ 0, 0 }, "left of bar 0 is bar 0" },
        { query (990, 35), drops::LaneTarget{ 0, 13 }, "the right edge" },
        { query (305, 35), std::nullopt, "on the lane headers" },
        { query (300, 35), std::nullopt, "on the lane headers" },
        { query (991, 35), std::nullopt, "right of the lanes" },
        { query (460, 29), std::nullopt, "on the ruler" },
        { query (460, 400), std::nullopt, "below the view" },
        { query (-5, 35), std::nullopt, "left of the view" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (drops::findLane (c.q), c.want) << c.what;

    // Scrolling moves the rows, not the points: y 35 was row 0 and is now row 1, and y 115 was row
    // 2 and is now row 3, the lane of track 3.
    auto scrolled = query (460, 35);
    scrolled.firstRow = 1; // row 1 (track 2) is now the top lane
    EXPECT_EQ (drops::findLane (scrolled), (Target{ drops::LaneTarget{ -1, 3 } }));
    scrolled.y = 115;
    EXPECT_EQ (drops::findLane (scrolled), (Target{ drops::LaneTarget{ 3, 3 } }));
    // With no song there is no lane to find, even at a point that hits track 0 in the table above.
    auto closed = query (460, 35);
    closed.songOpen = false;
    EXPECT_EQ (drops::findLane (closed), std::nullopt);
    // Converting NaN to an integer is undefined in C++, so a bar that cannot be worked out has to
    // become bar 0 before any cast.
    auto nan = query (460, 35);
    nan.barAtX = [] (float) { return std::nan (""); };
    EXPECT_EQ (drops::findLane (nan), (Target{ drops::LaneTarget{ 0, 0 } }));
}

TEST (DropRules, TheMenuOffersTheSongItemsOnlyWithASong)
{
    for (bool song : { false, true })
    {
        const auto items = drops::dropMenuItems (song);
        ASSERT_EQ (items.size(), 6u);
        // The song items, 4 to 6, are listed before the sound items, 1 to 3. Both sets are present
        // in either case; without a song the first three are only disabled.
        const int order[] = { 4, 5, 6, 1, 2, 3 };
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ (items[i].id, order[i]);
            EXPECT_EQ (items[i].enabled, items[i].id <= 3 || song) << items[i].text;
        }
    }
    // Only the last extension is removed, so a dot inside the name survives.
    EXPECT_EQ (drops::dropMenuTitle (juce::File ("/x/My Vocal.take.wav")), "My Vocal.take");
    EXPECT_EQ (drops::chopsNote (7), "7 chops on the keys from C3 up: play them in Play mode");
}

TEST (EditorDrops, OnlyAudioDragsAreOfferedAndTheOverlayFollowsTheDrag)
{
    KeysDropsRig rig;
    auto& editor = *rig.editor;
    // Interest is decided from the paths alone, and one audio path among others is enough. Whether
    // the file can be used is settled at the drop.
    EXPECT_FALSE (editor.isInterestedInFileDrag ({ "/tmp/notes.txt" }));
    EXPECT_TRUE (editor.isInterestedInFileDrag ({ "/tmp/notes.txt", "/tmp/take.wav" }));

    editor.fileDragEnter ({ "/tmp/take.wav" }, 10, 10);
    EXPECT_TRUE (editor.dragHover);
    editor.fileDragExit ({ "/tmp/take.wav" });
    EXPECT_FALSE (editor.dragHover);
    editor.fileDragEnter ({ "/tmp/take.wav" }, 10, 10);
    editor.filesDropped ({ "/tmp/no such file.wav" }, 10, 10);
    EXPECT_FALSE (editor.dragHover) << "a drop ends the hover, even one that does nothing";
}

TEST (EditorDrops, TheOverlayWashesTheEditorOutlinesItAndSaysWhatADropDoes)
{
    KeysDropsRig rig;
    auto& editor = *rig.editor;
    // Paints just the overlay onto a white image, so any pixel that is not white was drawn by
    // paintOverChildren. The hover flag is set directly, with no drag needed.
    const auto render = [&] (sv::ui::Page page, bool hover)
    {
        editor.setPage (page);
        editor.dragHover = hover;
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        editor.paintOverChildren (g);
        return image;
    };
    EXPECT_EQ (render (sv::ui::Page::write, false).getPixelAt (5, 5), juce::Colours::white) << "no overlay without a drag";

    const auto image = render (sv::ui::Page::write, true);
    const auto wash = image.getPixelAt (5, 5);
    // 0x99 is 153 of 255, an opacity of 0.6, which leaves 0.4 of the white: 255 * 0.4 = 102.
    EXPECT_NEAR (wash.getRed(), 102, 2) << "black at 0x99 over white";
    const auto accent = editor.lookAndFeel.theme->accent;
    int accentPixels = 0;
    // Counts the rows, out of 640, where the dashed line shows. Three columns are tried because
    // the line may be blended across pixels, and the break counts a row once however many of them
    // match. A solid line would give about 640 and fail the upper bound.
    for (int y = 60; y < 700; ++y)
        for (int x = 39; x <= 41; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (std::abs (c.getRed() - accent.getRed()) < 12 && std::abs (c.getGreen() - accent.getGreen()) < 12 &&
                std::abs (c.getBlue() - accent.getBlue()) < 12)
            {
                ++accentPixels;
                break;
            }
        }
    EXPECT_GT (accentPixels, 200) << "the left edge is dashed in the accent";
    EXPECT_LT (accentPixels, 560) << "with gaps";

    // Counts near-white pixels. The wash turns the white background to about 102, so a red value
    // over 240 can only come from the hint's text.
    const auto whiteIn = [] (const juce::Image& im, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += im.getPixelAt (x, y).getRed() > 240 ? 1 : 0;
        return n;
    };
    const juce::Rectangle<int> middle (260, 360, 600, 40);
    const int writeText = whiteIn (image, middle);
    EXPECT_GT (writeText, 200) << "the hint in white, in the middle";
    // The control: an area away from the hint has no white pixel, so the wash itself is not being
    // counted as text.
    EXPECT_EQ (whiteIn (image, { 100, 100, 200, 100 }), 0);
    // Compares the amount of white rather than the words: a different sentence covers a different
    // number of pixels.
    EXPECT_NE (whiteIn (render (sv::ui::Page::sound, true), middle), writeText) << "the sound page's own hint";
}

TEST (EditorDrops, TheWritePageAndTheLaneHeadersMakeANewSongFromTheFirstAudioFile)
{
    KeysDropsRig rig;
    auto& editor = *rig.editor;
    // No song has been opened at this point, so the test makes the folder that its files go into.
    rig.folder.createDirectory();
    const auto txt = rig.folder.getChildFile ("notes.txt");
    txt.replaceWithText ("not audio");

    editor.setPage (sv::ui::Page::write);
    // A text file and a folder: neither passes firstDroppable, so the drop must end without a
    // request.
    editor.filesDropped ({ txt.getFullPathName(), rig.folder.getFullPathName() }, 500, 400);
    rig.waitFor ([] { return true; }, 300);
    EXPECT_EQ (rig.p.song.requestsHandled(), 0) << "nothing droppable: nothing asked";

    const auto wav = tone (rig.folder.getChildFile ("reference.wav"), 48000);
    editor.filesDropped ({ txt.getFullPathName(), wav.getFullPathName() }, 500, 400);
    EXPECT_TRUE (rig.waitFor ([&] { return rig.p.song.requestsHandled() == 1; }));

    // a song open, on the studio: the lane headers are no lane
    rig.openSong();
    editor.setPage (sv::ui::Page::studio);
    // The bounds are fixed so that editor coordinates are known: the studio starts at y 100, so a
    // drop at y 135 is at 35 inside it. The x of 300 falls on the lane headers, left of the first
    // bar.
    editor.studio.setBounds (0, 100, 1120, 400);
    editor.studio.buildRows();
    editor.filesDropped ({ wav.getFullPathName() }, 300, 100 + 35);
    EXPECT_TRUE (rig.waitFor ([&] { return rig.p.song.requestsHandled() == 2; }));
    EXPECT_TRUE (rig.messages.isEmpty()) << "nothing was placed";
}

TEST (EditorDrops, ADropOnAStudioLanePlacesTheFirstFileAtTheBarUnderThePointer)
{
    KeysDropsRig rig;
    auto& editor = *rig.editor;
    rig.openSong ({ { "vocal (lead)" }, { "keys" } });
    editor.setPage (sv::ui::Page::studio);
    editor.studio.setBounds (0, 100, 1120, 400);
    editor.studio.buildRows();
    const auto first = tone (rig.folder.getChildFile ("first.wav"));
    const auto second = tone (rig.folder.getChildFile ("second.wav"));
    const int x = 700;
    // The expected bar comes from the studio's own scale, rounded down and held at 0, so the test
    // does not depend on the zoom.
    const int bar = std::max ((int) std::floor (editor.studio.barAtX ((float) x)), 0);
    // At bar 0 a drop that ignored the pointer's x would pass as well.
    ASSERT_GT (bar, 0);

    const struct
    {
        // Measured from the top of the studio view; the 100 added at the drop turns it into editor
        // coordinates.
        int laneY;
        const char* want;
    } cases[] = {
        { 30 + 42 + 5, "New track: first, from bar " }, // the keys' lane: not audio, so a new track
        { 30 + 5, "Dropped into lead, from bar " },     // the vocal's own audio
    };
    for (const auto& c : cases)
    {
        rig.messages.clear();
        const auto handled = rig.p.song.requestsHandled();
        // The folder is skipped, the first WAV is placed and the second is ignored, so just one
        // message is expected.
        editor.filesDropped ({ rig.folder.getFullPathName(), first.getFullPathName(), second.getFullPathName() }, x, 100 + c.laneY);
        EXPECT_TRUE (rig.waitFor ([&] { return rig.messages.size() >= 1; }));
        rig.waitFor ([] { return true; }, 300);
        // Bars are counted from 0 in the code and from 1 in the message, so bar 4 reads as "from
        // bar 5".
        EXPECT_EQ (rig.messages, juce::StringArray (c.want + juce::String (bar + 1))) << "one file placed";
        EXPECT_EQ (rig.p.song.requestsHandled(), handled) << "no new song";
    }
}

TEST (EditorDrops, ADropFindsItsLaneUnderAFoldedGroupWithoutWaitingForAPaint)
{
    KeysDropsRig rig;
    auto& editor = *rig.editor;
    // Built by hand rather than with openSong, because the groups have to be set on the track
    // infos before the song is opened.
    rig.song = svtest::makePluginSong (rig.folder.getChildFile ("song"), { { "keys" }, { "vocal (lead)" }, { "strings" } },
                                       { { "verse", 0, 8, 0.8f } });
    rig.song.infos[0].group = "Pads";
    rig.song.infos[2].group = "Pads";
    svtest::openIn (rig.p, rig.song);
    rig.poll();
    editor.setPage (sv::ui::Page::studio);
    editor.studio.setBounds (0, 100, 1120, 400);
    // No buildRows call follows, unlike in the tests above, so the drop itself has to take the new
    // fold into account. The vocal is then the second row, which is why the drop lands one lane
    // further down.
    editor.studio.folded = { "Pads" }; // rows: the Pads header, then the vocal

    const auto wav = tone (rig.folder.getChildFile ("take.wav"));
    const int x = 700;
    const int bar = std::max ((int) std::floor (editor.studio.barAtX ((float) x)), 0);
    editor.filesDropped ({ wav.getFullPathName() }, x, 100 + 30 + 42 + 5);
    EXPECT_TRUE (rig.waitFor ([&] { return rig.messages.size() >= 1; }));
    EXPECT_EQ (rig.messages, juce::StringArray ("Dropped into lead, from bar " + juce::String (bar + 1)));
}

TEST (EditorDrops, TheSoundPagesMenuIsHeadedByTheFileAndHasItsSongItemsOnlyWithASong)
{
    KeysDropsRig rig;
    auto& editor = *rig.editor;
    rig.folder.createDirectory();
    const auto wav = tone (rig.folder.getChildFile ("My Vocal.wav"));

    editor.setPage (sv::ui::Page::sound);
    editor.filesDropped ({ rig.folder.getFullPathName() }, 300, 300);
    EXPECT_EQ (rig.menusShown, 0) << "a folder opens no menu";

    // The expected menu: a header with the file's name without its extension, then the items of
    // dropMenuItems in their own order, so the two cannot drift apart.
    const auto want = [] (bool song)
    {
        std::vector<MenuEntry> list{ { "My Vocal", 0, true, true } };
        for (const auto& item : drops::dropMenuItems (song))
            list.push_back ({ item.text, item.id, item.enabled, false });
        return list;
    };
    editor.filesDropped ({ wav.getFullPathName() }, 300, 300);
    ASSERT_EQ (rig.menusShown, 1);
    auto got = entries (rig.menu);
    ASSERT_FALSE (got.empty());
    got[0].enabled = true; // a header's enabled flag means nothing
    EXPECT_EQ (got, want (false));
    // Entry 0 is the header, so entry 1 is the first song item, disabled while no song is open.
    EXPECT_FALSE (got[1].enabled);

    rig.openSong();
    for (const auto page : { sv::ui::Page::vocals, sv::ui::Page::grains })
    {
        editor.setPage (page);
        editor.filesDropped ({ wav.getFullPathName() }, 300, 300);
        got = entries (rig.menu);
        got[0].enabled = true;
        EXPECT_EQ (got, want (true)) << "page " << sv::ui::pageNumber (page);
    }
    // One menu from the sound page and one each from vocals and grains; the folder dropped first
    // added none.
    EXPECT_EQ (rig.menusShown, 3);
    EXPECT_EQ (rig.p.song.requestsHandled(), 0) << "the menu pages ask for no new song";
}

TEST (EditorDrops, ChoppingPublishesOnAWorkerAndSetsPlayOnlyOnSuccess)
{
    KeysDropsRig rig;
    auto& editor = *rig.editor;
    rig.folder.createDirectory();
    editor.setPage (sv::ui::Page::sound);
    // Starts from mode 1 because a chop that works sets 0, the Play mode, so both a change and the
    // lack of one can be seen.
    editor.setKeyMode (1);
    ASSERT_EQ (rig.keyMode(), 1.0f);

    editor.dropMenuChosen (drops::chopOnKeys, silence (rig.folder.getChildFile ("quiet.wav")));
    EXPECT_TRUE (editor.soundPage.soundNote.isEmpty()) << "the note waits for the worker";
    const auto at = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (rig.waitFor ([&] { return editor.soundPage.soundNote.isNotEmpty(); }));
    EXPECT_TRUE (editor.soundPage.soundNote.startsWith ("couldn't find syllables")) << editor.soundPage.soundNote;
    // The note is due to last 8 s from when it is set. That happens on a later message, after the
    // file is read, so the tolerance of 3 s covers the wait.
    EXPECT_NEAR ((double) editor.soundPage.soundNoteUntil, (double) at + 8000.0, 3000.0);
    EXPECT_EQ (rig.keyMode(), 1.0f) << "a failed chop leaves the key mode";
    EXPECT_FALSE (rig.p.sounds.samplerIsOn());

    editor.dropMenuChosen (drops::chopOnKeys, syllables (rig.folder.getChildFile ("Hey Ho.wav")));
    ASSERT_TRUE (rig.waitFor ([&] { return rig.p.sounds.samplerIsOn(); }));
    EXPECT_EQ (editor.soundPage.soundNote, "3 chops on the keys from C3 up: play them in Play mode");
    EXPECT_EQ (rig.keyMode(), 0.0f);
    {
        // The sampler's name is written when a load is published, off the message thread, so it is
        // read under its lock. The inner scope releases the lock before the test goes on to wait
        // for more loads.
        const juce::SpinLock::ScopedLockType hold (svtest::soundsOf (rig.p).samplerLock);
        EXPECT_EQ (svtest::soundsOf (rig.p).samplerName, "chops of Hey Ho");
    }

    // a newer drop supersedes one still being read
    editor.soundPage.soundNote.clear();
    // The older file is silent, so if its result were still delivered it would leave a "couldn't
    // find syllables" note. The note was cleared just above to make that visible.
    editor.dropMenuChosen (drops::chopOnKeys, silence (rig.folder.getChildFile ("older.wav")));
    editor.dropMenuChosen (drops::oneShot, tone (rig.folder.getChildFile ("Newer.wav")));
    // Both loads must have ended before the check, or a late note from the older one would be
    // missed.
    ASSERT_TRUE (rig.waitFor ([&] { return rig.p.jobs.load() == 0; }));
    EXPECT_TRUE (editor.soundPage.soundNote.isEmpty()) << "the older chop never published";
    {
        const juce::SpinLock::ScopedLockType hold (svtest::soundsOf (rig.p).samplerLock);
        EXPECT_EQ (svtest::soundsOf (rig.p).samplerName, "Newer");
    }
}

TEST (EditorDrops, TheInstrumentAndTheSampleKeepWhatWasLoadedWhenTheFileFails)
{
    KeysDropsRig rig;
    auto& editor = *rig.editor;
    rig.folder.createDirectory();
    editor.setPage (sv::ui::Page::sound);
    const auto broken = rig.folder.getChildFile ("broken.wav");
    // It begins like a WAV and has the right extension, so it gets as far as the reader and fails
    // there.
    broken.replaceWithText ("RIFF but not really");

    editor.dropMenuChosen (drops::oneShot, tone (rig.folder.getChildFile ("Bell.wav")));
    ASSERT_TRUE (rig.waitFor ([&] { return rig.p.sounds.samplerIsOn(); }));
    // Moves the mode away from Play after the good load, so that a failed load which set Play
    // would show.
    editor.setKeyMode (1);
    editor.dropMenuChosen (drops::oneShot, broken);
    rig.waitFor ([] { return true; }, 300);
    EXPECT_TRUE (rig.p.sounds.samplerIsOn());
    EXPECT_EQ (rig.keyMode(), 1.0f) << "no Play for a failed load";
    {
        const juce::SpinLock::ScopedLockType hold (svtest::soundsOf (rig.p).samplerLock);
        EXPECT_EQ (svtest::soundsOf (rig.p).samplerName, "Bell") << "the instrument loaded before stays";
    }

    // Loading a sample for the grains turns the sampler off, but only once the file has been read:
    // here the sampler stays on and no sample name is set.
    editor.dropMenuChosen (drops::grainsSound, broken);
    rig.waitFor ([] { return true; }, 300);
    EXPECT_TRUE (rig.p.sounds.samplerIsOn()) << "the sampler goes off only for a sample that was read";
    EXPECT_TRUE (svtest::soundsOf (rig.p).sampleName.isEmpty());

    // The same item with a readable file: the sampler goes off, the sound becomes the loaded
    // sample and the key mode is left as it was.
    editor.dropMenuChosen (drops::grainsSound, tone (rig.folder.getChildFile ("Pad.wav")));
    ASSERT_TRUE (rig.waitFor ([&] { return svtest::soundsOf (rig.p).sampleName == "Pad"; }));
    EXPECT_FALSE (rig.p.sounds.samplerIsOn());
    EXPECT_EQ (rig.p.parameters.getParameter ("sound")->getCurrentValueAsText(), "Your Sample");
    EXPECT_EQ (rig.keyMode(), 1.0f);
    EXPECT_TRUE (editor.soundPage.soundNote.isEmpty()) << "items 2 and 3 show no note";
}

TEST (EditorDrops, TheSongItemsQueueTheirEditsAndShowTheirNote)
{
    KeysDropsRig rig;
    auto& editor = *rig.editor;
    rig.openSong();
    editor.setPage (sv::ui::Page::sound);
    const auto vocal = tone (rig.folder.getChildFile ("take.wav"));
    const struct
    {
        int item;
        sv::song::EditOp op;
        const char* note;
    } cases[] = {
        { drops::chopHook, sv::song::EditOp::addVocalChops, drops::chopHookNote },
        { drops::tuneNatural, sv::song::EditOp::addTunedVocal, drops::tunedVocalNote },
        { drops::tuneHard, sv::song::EditOp::addTunedVocal, drops::tunedVocalNote },
    };
    for (const auto& c : cases)
    {
        // Both tuning items show the same note, so without clearing it the second would pass on
        // what the first left behind.
        editor.soundPage.soundNote.clear();
        std::vector<std::pair<int, sv::song::EditOp>> before, after;
        // Holding the song's lock over both reads keeps the queue from being emptied between them,
        // so the growth by one is due to this choice alone.
        rig.p.song.withLock (
            [&] (sv::song::EditArgs&, sv::song::Status&)
            {
                before = rig.p.song.queuedEdits();
                editor.dropMenuChosen (c.item, vocal);
                after = rig.p.song.queuedEdits();
            });
        ASSERT_EQ (after.size(), before.size() + 1) << c.item;
        EXPECT_EQ (after.back(), std::make_pair (0, c.op)) << c.item;
        // Checked without waiting: unlike the chop onto the keys, these items show their note as
        // soon as the edit is queued.
        EXPECT_EQ (editor.soundPage.soundNote, c.note);
        rig.waitFor ([] { return true; }, 200);
    }

    editor.soundPage.soundNote.clear();
    editor.dropMenuChosen (drops::dismissed, vocal);
    EXPECT_TRUE (editor.soundPage.soundNote.isEmpty());
}

TEST (EditorDrops, AClosedEditorIgnoresTheMenuAndTheLoadsEnd)
{
    KeysDropsRig rig;
    rig.folder.createDirectory();
    rig.editor->setPage (sv::ui::Page::sound);
    rig.editor->setKeyMode (1);
    const auto wav = syllables (rig.folder.getChildFile ("Late.wav"));
    // Opens the menu and leaves its answer pending in rig.choose, to be given after the editor is
    // gone.
    rig.editor->filesDropped ({ wav.getFullPathName() }, 300, 300);
    ASSERT_TRUE (rig.choose != nullptr);
    rig.editor->dropMenuChosen (drops::chopOnKeys, wav); // being read while the editor closes
    // The load now has to finish without the editor: it may still publish to the processor, which
    // outlives the editor, but must not touch the page or the key mode.
    rig.editor.reset();
    rig.choose (drops::oneShot); // the menu answering after the editor closed
    ASSERT_TRUE (rig.waitFor ([&] { return rig.p.sounds.samplerIsOn(); }));
    {
        const juce::SpinLock::ScopedLockType hold (svtest::soundsOf (rig.p).samplerLock);
        EXPECT_EQ (svtest::soundsOf (rig.p).samplerName, "chops of Late")
            << "the chops reached the processor; the late menu loaded nothing";
    }
    // The mode set at the start is still there, although a chop that succeeds with the editor open
    // changes it to 0.
    EXPECT_EQ (rig.keyMode(), 1.0f) << "no editor to set Play for";
}
} // namespace
