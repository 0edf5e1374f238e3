/*
 * Runs song exports into a temporary folder against a fake processor side and checks the files on
 * disk, the report texts and which sources were asked. Fixture builds a song of silent WAVs, hands
 * runExport its FakeSources and collects the reports; a test changes the sources between building
 * and running. Since the audio is silent, the length in frames identifies it: 10, 20, 30 for the
 * tracks, 70 for a print, 100 for the render, 200 for the bounce and 300 for the master. Each run
 * writes into the same "exports" folder of its fixture, so a second run meets the names the first
 * one took.
 */
#include "song/job/ExportRun.h"

#include "base/AudioIn.h"
#include "song/files/StemFile.h"

#include <gtest/gtest.h>

#include <map>

using namespace sv::song;

namespace
{
struct TempFolder
{
    // createTempFile only picks an unused name, so the constructor has to make the folder before
    // anything is put in it.
    juce::File dir = juce::File::createTempFile ("exportrun");
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
};

/** A short stereo WAV whose length tells which source it was. */
juce::File wav (const juce::File& file, int frames)
{
    juce::AudioBuffer<float> b (2, frames);
    // A new AudioBuffer holds undefined samples until it is cleared.
    b.clear();
    EXPECT_TRUE (writeStem (file, b, 48000.0));
    return file;
}

/** The processor's side as a test sets it; it records what the export asked for. */
struct FakeSources final : ExportSources
{
    Status song;
    juce::File openFolder; // the folder the processor has open now
    bool master = false;
    juce::File mastered, mixNow, midi;
    std::map<int, juce::File> drags;
    // The calls that hand out files are logged in order, so a test can check what was asked for
    // and also what was not. status, songFolder and masterOn leave no entry.
    juce::StringArray asked;
    juce::Array<juce::File> revealed;

    Status status() override { return song; }
    juce::File songFolder() override { return openFolder; }
    bool masterOn() override { return master; }
    juce::File masteredFile() override
    {
        asked.add ("mastered");
        return mastered;
    }
    juce::File mixNowFile() override
    {
        asked.add ("mixNow");
        return mixNow;
    }
    juce::File fileToDrag (int track) override
    {
        asked.add ("drag " + juce::String (track));
        // Looking with count first keeps operator[] from adding an empty entry for a track without
        // a print.
        return drags.count (track) > 0 ? drags[track] : juce::File();
    }
    juce::File allMidi() override
    {
        asked.add ("allMidi");
        return midi;
    }
    void reveal (const juce::File& folder) override { revealed.add (folder); }
};

/** A song named after its folder with a rendered mix of 100 frames and tracks of 10, 20, ... frames. */
struct Fixture
{
    TempFolder temp;
    // Built from temp.dir, so temp has to stay declared above it: members are initialised in the
    // order of their declaration.
    juce::File out = temp.dir.getChildFile ("exports");
    FakeSources sources;
    juce::StringArray reports;

    // The slash in "bass/808" is there on purpose: the name must lose it on the way to a file
    // name, giving "02 bass808.wav".
    explicit Fixture (const juce::String& songName = "Night Drive", juce::StringArray tracks = { "drums", "bass/808", "keys" })
    {
        out.createDirectory();
        const auto folder = temp.dir.getChildFile ("Songs").getChildFile (songName);
        sources.song.songOpen = true;
        sources.song.rendered.folder = folder;
        sources.song.rendered.mix = wav (folder.getChildFile (songName + " - full mix.wav"), 100);
        // Only the path is set and no file is written there; the MIDI an export can copy is
        // sources.midi below.
        sources.song.rendered.midi = folder.getChildFile (songName + ".mid");
        for (int i = 0; i < tracks.size(); ++i)
        {
            TrackInfo info;
            info.name = tracks[i];
            // The stem on disk is named by index alone ("1.wav"), so an exported "02 bass808.wav"
            // shows that the name came from info.name. Its length is 10 * (i + 1) frames, 20 for
            // index 1.
            info.file = wav (folder.getChildFile ("stems").getChildFile (juce::String (i) + ".wav"), 10 * (i + 1)).getFullPathName();
            sources.song.trackInfos.push_back (info);
        }
        // The same folder as rendered.folder means the processor still has the exported song open.
        // A test that changes it plays a song switch.
        sources.openFolder = folder;
        sources.midi = folder.getChildFile (songName + " - midi.mid");
        sources.midi.replaceWithText ("MThd");
    }

    juce::String run (int what, int type = wav24)
    {
        // Cleared so that the reports belong to this run alone. The last one is read straight
        // after runExport, which therefore has to make its reports before it returns; with none at
        // all, StringArray gives an empty string for the index -1.
        reports.clear();
        runExport (sources, { what, type, 48000.0, out, {} },
                   [this] (const juce::String& text, bool finished) { reports.add (text + (finished ? " [end]" : "")); });
        return reports[reports.size() - 1];
    }

    juce::StringArray namesIn (const juce::File& dir) const
    {
        juce::StringArray names;
        // Folders are listed too, so an unexpected empty folder shows up as well. The sort makes
        // the result independent of the order in which the file system lists its entries.
        for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            names.add (f.getRelativePathFrom (dir));
        names.sort (false);
        return names;
    }
};

juce::int64 framesOf (const juce::File& file)
{
    return sv::audioin::info (file).frames;
}
} // namespace

TEST (ExportRun, EverythingPutsTheMixTheStemsAndTheMidiInOneNewFolder)
{
    Fixture f;
    // Five files are the mix, three stems and the MIDI file; the MIDI gets no progress report of
    // its own.
    EXPECT_EQ (f.run (exportEverything), "Done: 5 files exported. [end]");
    EXPECT_EQ (f.reports.joinIntoString ("|"), "Exporting the mix...|Exporting track 1 of 3...|Exporting track 2 of 3...|"
                                               "Exporting track 3 of 3...|Done: 5 files exported. [end]");
    const auto folder = f.out.getChildFile ("Night Drive");
    // The sort minds case and goes by character: a space comes before a dot, so " - mix.wav"
    // precedes ".mid", and capitals come before "stems".
    EXPECT_EQ (f.namesIn (f.out).joinIntoString ("|"), "Night Drive|Night Drive/Night Drive - mix.wav|Night Drive/Night Drive.mid|"
                                                       "Night Drive/stems|Night Drive/stems/01 drums.wav|Night Drive/stems/02 bass808.wav|"
                                                       "Night Drive/stems/03 keys.wav");
    // 20 frames belong to the track at index 1, so number, name and audio of the stem come from
    // the same track.
    EXPECT_EQ (framesOf (folder.getChildFile ("stems/02 bass808.wav")), 20);
    EXPECT_EQ (folder.getChildFile ("Night Drive.mid").loadFileAsString(), "MThd");
    ASSERT_EQ (f.sources.revealed.size(), 1);
    EXPECT_EQ (f.sources.revealed[0], folder);

    // Again: a new folder, numbered.
    f.run (exportEverything, flac);
    EXPECT_TRUE (f.out.getChildFile ("Night Drive2/stems/03 keys.flac").existsAsFile());
    EXPECT_TRUE (f.out.getChildFile ("Night Drive2/Night Drive - mix.flac").existsAsFile());
}

TEST (ExportRun, NamesAreNumberedWhenTheyAreTaken)
{
    struct Case
    {
        const char* song;
        int what;
        const char* first;
        // The number normally follows the name directly. After a digit an underscore parts them,
        // as "Take 32" would read as another take, and a name that already ends in a number in
        // brackets counts up from it: "Song (2)" gives "Song (3)".
        const char* second;
    } cases[] = {
        { "Night Drive", exportMix, "Night Drive.wav", "Night Drive2.wav" },
        { "Night Drive", exportStems, "Night Drive", "Night Drive2" },
        { "Take 3", exportStems, "Take 3", "Take 3_2" },
        { "Night Drive", exportMidi, "Night Drive.mid", "Night Drive2.mid" },
        { "Song (2)", exportMix, "Song (2).wav", "Song (3).wav" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.song) + " " + juce::String (c.what));
        Fixture f (c.song);
        f.run (c.what);
        f.run (c.what);
        EXPECT_TRUE (f.out.getChildFile (c.first).exists());
        EXPECT_TRUE (f.out.getChildFile (c.second).exists());
        // Exactly two entries show that the second run replaced nothing and that no half-finished
        // file or folder was left behind.
        EXPECT_EQ (f.out.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    }
}

TEST (ExportRun, ResultTextsCountTheFilesAndKeepTheLastError)
{
    struct Case
    {
        const char* name;
        juce::StringArray tracks;
        int what;
        bool midi, unreadableTrack;
        const char* result;
        // The error text wins over the count even when files were written. The bad track is index
        // 2, called "c", but the text names its source file, "2.wav". The folder is shown only
        // when something was exported, so neither the empty song nor the missing MIDI reveals one.
        bool revealed;
    } cases[] = {
        { "one stem", { "drums" }, exportStems, true, false, "Done: 1 file exported. [end]", true },
        { "no tracks", {}, exportStems, true, false, "Done: 0 files exported. [end]", false },
        { "no MIDI", { "drums" }, exportMidi, false, false, "Done, but no MIDI in this song yet [end]", false },
        { "one bad stem of five", { "a", "b", "c", "d", "e" }, exportStems, true, true, "Done, but couldn't read 2.wav [end]", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture f ("Night Drive", c.tracks);
        if (!c.midi)
            f.sources.midi = juce::File();
        if (c.unreadableTrack)
            juce::File (f.sources.song.trackInfos[2].file).replaceWithText ("not audio");
        EXPECT_EQ (f.run (c.what), c.result);
        EXPECT_EQ (f.sources.revealed.size() > 0, c.revealed);
        // Four of five stems are there: the unreadable one is skipped and the tracks after it are
        // still exported.
        if (c.unreadableTrack)
            EXPECT_EQ (f.out.getChildFile ("Night Drive").getNumberOfChildFiles (juce::File::findFiles), 4);
    }

    Fixture closed;
    closed.sources.song.songOpen = false;
    EXPECT_EQ (closed.run (exportEverything), "No song to export [end]");
    // The refusal is the sole report, so it comes before any progress text and before anything is
    // created.
    EXPECT_EQ (closed.reports.size(), 1);
    EXPECT_EQ (closed.out.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (ExportRun, TheMixIsTheMasterWhenItIsOnElseTheBounceElseTheRender)
{
    struct Case
    {
        const char* name;
        bool master, mastered, bounce;
        juce::int64 frames;
        // The log proves the order of the choice. With the master on, the bounce is asked for only
        // after the master gave no file; with it off, the master is not asked for even though one
        // exists.
        const char* asked;
    } cases[] = {
        { "master on", true, true, true, 300, "mastered" },
        { "master on, none made", true, false, true, 200, "mastered|mixNow" },
        { "master off", false, true, true, 200, "mixNow" },
        { "neither", true, false, false, 100, "mastered|mixNow" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture f;
        f.sources.master = c.master;
        if (c.mastered)
            f.sources.mastered = wav (f.temp.dir.getChildFile ("master.wav"), 300);
        if (c.bounce)
            f.sources.mixNow = wav (f.temp.dir.getChildFile ("now.wav"), 200);
        EXPECT_EQ (f.run (exportMix), "Done: 1 file exported. [end]");
        EXPECT_EQ (framesOf (f.out.getChildFile ("Night Drive.wav")), c.frames);
        EXPECT_EQ (f.sources.asked.joinIntoString ("|"), c.asked);
    }
}

TEST (ExportRun, StemsComeFromTheDragFilesAndFromTheTrackFilesOnceTheSongChanged)
{
    Fixture f;
    f.sources.drags[0] = wav (f.temp.dir.getChildFile ("print 0.wav"), 70);
    f.run (exportStems);
    // Stems exported alone lie directly in the song's folder, while a full export puts them into
    // "stems" below it.
    const auto stems = f.out.getChildFile ("Night Drive");
    EXPECT_EQ (framesOf (stems.getChildFile ("01 drums.wav")), 70);   // the print
    EXPECT_EQ (framesOf (stems.getChildFile ("02 bass808.wav")), 20); // no print: the track's stem

    // Another song opened meanwhile: nothing of the processor's is taken.
    f.sources.openFolder = f.temp.dir.getChildFile ("Songs/Other");
    f.sources.master = true;
    f.sources.asked.clear();
    // sources.midi still exists on disk, but it belongs to the processor's side and so is not
    // fetched. The mix and stems are written all the same, as the checks below show.
    EXPECT_EQ (f.run (exportEverything), "Done, but no MIDI in this song yet [end]");
    EXPECT_EQ (f.sources.asked.joinIntoString ("|"), "");
    // drags[0] still holds the 70-frame print, so 10 frames prove the track's own file was used.
    EXPECT_EQ (framesOf (f.out.getChildFile ("Night Drive2/stems/01 drums.wav")), 10);
    EXPECT_EQ (framesOf (f.out.getChildFile ("Night Drive2/Night Drive - mix.wav")), 100);
}
