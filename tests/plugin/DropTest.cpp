// Audio files dropped on the studio: placed at a bar as a new track or spliced into an audio track.

#include "TakeRig.h"

#include "base/AudioIn.h"
#include "plugin/ProcessorPeers.h"

namespace
{
using svtest::TakeRig;
using EditOp = sv::song::EditOp;

// Drops short generated tones on a test song through placeAudio and checks the message, the edit,
// the written file and the open song. A track index of -1 asks for a new track, 0 aims at the
// first one, and bars count from 0 while messages count from 1. The work is done by a background
// job, so results are read after waitForMessages. Refusals come in two kinds: a missing song or
// file starts no job at all, while audio that can't be used ends in a message without an edit.
juce::File dropsFolder()
{
    return svtest::pluginTestFolder().getChildFile ("drops");
}

TEST (Drop, ANewTrackStartsAtItsBarAtTheSongsTempo)
{
    const auto clip = svtest::writeTone (dropsFolder().getChildFile ("clip.wav"), 0.1, 48000.0);
    const struct
    {
        const char* label;
        // The published tempo wins over the song's own, and 120 is used when both are 0. A bar is
        // four beats: bar 8 at 120 is 8 * 4 * 60 / 120 = 16 seconds, or 768000 frames at 48000,
        // and bar 1 at 90 is 2.667 seconds, or 128000.
        double published, songTempo;
        int bar;
        juce::int64 start;
    } cases[] = {
        { "bar 0", 120.0, 120.0, 0, 0 },
        { "bar 8 at 120", 120.0, 90.0, 8, 768000 },
        { "the song's 90 when none is published", 0.0, 90.0, 1, 128000 },
        { "120 without either", 0.0, 0.0, 1, 96000 },
        { "a bar below 0 is bar 0", 120.0, 120.0, -3, 0 },
    };
    for (const auto& c : cases)
    {
        // A new rig for each case gives an empty message list and voice folder. In a shared one
        // the second drop of clip.wav would get a numbered name and the lookup below would find
        // the first file again.
        TakeRig rig ({ { "keys" } }, 48000.0, c.songTempo);
        svtest::transportOf (rig.p()).songBpm = c.published;
        rig.p().placeAudio (clip, -1, c.bar);
        const auto pairs = rig.waitForMessages (1);
        EXPECT_EQ (pairs, (TakeRig::Pairs{ { 0, EditOp::addTrack } })) << c.label;
        EXPECT_EQ (rig.messages, juce::StringArray ("New track: clip, from bar " + juce::String (std::max (c.bar, 0) + 1))) << c.label;
        const auto info = sv::audioin::info (rig.voice().getChildFile ("clip (dropped).wav"));
        // The file runs from the start of the song, so its length is the lead-in up to the bar
        // plus the 0.1 second clip of 4800 frames.
        EXPECT_EQ (info.frames, c.start + 4800) << c.label;
        EXPECT_EQ (info.sampleRate, 48000.0);
        EXPECT_EQ (info.bitsPerSample, 24);
        EXPECT_EQ (info.channels, 2);
    }
}

TEST (Drop, AClipDroppedIntoAnAudioTrackIsSplicedIntoItsAudio)
{
    TakeRig rig ({ { "vocal (lead)" } }, 48000.0, 120.0, 60.0);
    auto& p = rig.p();
    svtest::transportOf (p).songBpm = 120.0;
    // The clip differs from the song in rate and channel count, so it must be resampled and spread
    // to both sides: ten seconds become 480000 frames at 48000.
    const auto clip = svtest::writeTone (dropsFolder().getChildFile ("ten seconds.wav"), 10.0, 44100.0, 1);
    p.placeAudio (clip, 0, 2);
    auto pairs = rig.waitForMessages (1);
    // The edit is the same addTrack as for a new track, so the message and the file are what show
    // that the clip was spliced.
    EXPECT_EQ (pairs, (TakeRig::Pairs{ { 0, EditOp::addTrack } }));
    EXPECT_EQ (rig.messages, juce::StringArray ("Dropped into lead, from bar 3"));

    const auto result = rig.voice().getChildFile ("lead (dropped).wav");
    const auto audio = sv::audioin::read (result, sv::audioin::Layout::stereo, 100.0);
    ASSERT_EQ (audio.buffer.getNumSamples(), 60 * 48000) << "the track keeps its length";
    const auto stem = sv::audioin::read (juce::File (rig.song.infos[0].file), sv::audioin::Layout::stereo, 100.0);
    // The whole-number products come before the division, so nothing is cut off: 480 / 120 = 4
    // seconds. Dividing 60 by 120 first would give 0.
    const int start = 2 * 4 * 60 / 120 * 48000; // 192000
    // These points lie outside the clip, which covers 192000 to 672000: two before it, up to its
    // last untouched sample, one ten samples past its end and one far behind. There the track must
    // still match its stem.
    for (int i : { 1000, start - 1, start + 480000 + 10, 50 * 48000 })
        EXPECT_NEAR (audio.buffer.getSample (1, i), stem.buffer.getSample (1, i), 1e-5f) << i;
    // The window runs from 193000 to 593000, clear of both edges of the clip, and reads the right
    // channel.
    EXPECT_NEAR (audio.buffer.getMagnitude (1, start + 1000, 400000), 0.3f, 0.01f) << "the mono clip on the right too";

    // A second drop keeps the first file.
    p.placeAudio (clip, 0, 2);
    // Clearing after the call relies on the message arriving while waitForMessages runs, not
    // inside placeAudio itself.
    rig.messages.clear();
    rig.waitForMessages (1);
    EXPECT_TRUE (result.existsAsFile());
    EXPECT_TRUE (rig.voice().getChildFile ("lead (dropped)(2).wav").existsAsFile());
}

// A track whose name has no brackets takes the clip under its own name: it once gave the file
// " (dropped).wav", the message "Dropped into , from bar 2" and a stray new track "layer ()".
TEST (Drop, ATrackWithoutBracketsTakesTheClipUnderItsOwnName)
{
    TakeRig rig ({ { "melody" } }, 48000.0, 120.0, 4.0);
    auto& p = rig.p();
    svtest::transportOf (p).songBpm = 120.0;
    p.placeAudio (svtest::writeTone (dropsFolder().getChildFile ("clip.wav"), 0.2, 48000.0), 0, 1);
    rig.waitForMessages (1);
    EXPECT_EQ (rig.messages, juce::StringArray ("Dropped into melody, from bar 2"));
    const auto result = rig.voice().getChildFile ("melody (dropped).wav");
    // Bar 1 starts at 2 seconds and the clip lasts 0.2, so it fits inside the four-second track
    // and the length stays at 192000 frames.
    EXPECT_EQ (sv::audioin::info (result).frames, 4 * 48000) << "spliced into the track's own audio";

    const auto until = juce::Time::getMillisecondCounter() + 60000;
    // The message can arrive before the open song points at the new file, so the loop pumps
    // messages until it does. Running out of the 60 seconds is no failure here; the checks below
    // report it.
    while (juce::File (p.song.openSongCopy().parts[0].samplePath) != result && juce::Time::getMillisecondCounter() < until)
        sv::plugin::HeadlessHost::pumpMessages (10);
    const auto song = p.song.openSongCopy();
    ASSERT_EQ (song.parts.size(), 1u) << "no new track";
    EXPECT_EQ (juce::String (song.parts[0].name), "melody");
    EXPECT_EQ (juce::File (song.parts[0].samplePath), result);
}

TEST (Drop, LongNamesAreCutAndBadFilesAreRefusedWithASentence)
{
    TakeRig rig ({ { "keys" } });
    auto& p = rig.p();
    const juce::String seventy = "a rather long name for a recording of the harbour bells at dawn, no.12";
    ASSERT_EQ (seventy.length(), 70);
    const auto named = svtest::writeTone (dropsFolder().getChildFile (seventy + ".wav"), 0.05, 48000.0);
    p.placeAudio (named, -1, 0);
    rig.waitForMessages (1);
    // Only the first 40 of the 70 characters go into the track name shown to the user.
    EXPECT_EQ (rig.messages, juce::StringArray ("New track: " + seventy.substring (0, 40) + ", from bar 1"));

    const auto text = dropsFolder().getChildFile ("notes.wav");
    text.replaceWithText ("not audio at all");
    // A file with a proper header but no frames gets the same message as one that isn't audio.
    const auto empty = svtest::writeTone (dropsFolder().getChildFile ("empty.wav"), 0.0, 48000.0);
    // Twelve minutes and a second, at a low rate so the fixture stays small.
    const auto tooLong = svtest::writeTone (dropsFolder().getChildFile ("long.wav"), 721.0, 8000.0, 1);
    const struct
    {
        juce::File file;
        const char* message;
    } cases[] = {
        { text, "Couldn't read that file" },
        { empty, "Couldn't read that file" },
        { tooLong, "That file is too long (12 minutes at most)" },
    };
    for (const auto& c : cases)
    {
        rig.messages.clear();
        p.placeAudio (c.file, -1, 0);
        const auto pairs = rig.waitForMessages (1);
        EXPECT_EQ (rig.messages, juce::StringArray (c.message)) << c.file.getFileName();
        EXPECT_TRUE (pairs.empty());
    }
    // The refused files must leave nothing behind in the voice folder, so the one file there is
    // from the first drop.
    EXPECT_EQ (rig.voiceFiles().size(), 1) << "only the named drop";
}

TEST (Drop, NothingHappensWithoutASongOrAFile)
{
    const auto clip = svtest::writeTone (dropsFolder().getChildFile ("clip.wav"), 0.1, 48000.0);
    {
        TakeRig noSong (std::vector<svtest::TrackSpec>{});
        noSong.p().placeAudio (clip, -1, 0);
        // The count is read straight after the call, with no waiting: the drop is turned down
        // before a job is started.
        EXPECT_EQ (noSong.p().jobs.load(), 0);
    }
    TakeRig rig ({ { "keys" } });
    // An empty File, a path with nothing there and a directory are turned down alike.
    for (const auto& file : { juce::File(), dropsFolder().getChildFile ("none.wav"), dropsFolder() })
    {
        rig.p().placeAudio (file, -1, 0);
        EXPECT_EQ (rig.p().jobs.load(), 0) << file.getFullPathName();
    }
    rig.waitForMessages (0);
    EXPECT_TRUE (rig.messages.isEmpty());
}

TEST (Drop, AProcessorWaitsForItsDropAndItsStepsNeverRunAfterIt)
{
    const auto clip = svtest::writeTone (dropsFolder().getChildFile ("five seconds.wav"), 5.0, 44100.0);
    juce::StringArray heard;
    {
        TakeRig rig ({ { "keys" } });
        // The handler keeps a reference to heard, which is why the list is declared outside the
        // block and outlives the rig.
        rig.p().onMessage = [&heard] (const juce::String& m) { heard.add (m); };
        rig.p().placeAudio (clip, -1, 0);
        // The job is counted before placeAudio returns. The destructor depends on this, as it
        // could otherwise miss a job that had only just begun.
        EXPECT_EQ (rig.p().jobs.load(), 1);
        rig.host.destroy(); // waits for the worker
    }
    // Pumping after the processor is gone gives a step still queued by the worker its chance to
    // run; if one did, it would show up in heard.
    sv::plugin::HeadlessHost::pumpMessages (50);
    EXPECT_TRUE (heard.isEmpty());
}
} // namespace
