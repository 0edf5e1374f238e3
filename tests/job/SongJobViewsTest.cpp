/*
 * Checks the read side of a song job: what callers get when they ask about a track by index, and
 * what a copied status keeps. The first tests open or copy one made-up song and compare the views,
 * ratings and copy with its values. A job answers with empty defaults until a song is open and for
 * indices outside the track list. The later tests cover edit labels and the timing lines on
 * stderr, which are captured by pointing descriptor 2 at a temporary file for a while.
 */
#include "song/job/SongJob.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using sv::song::SongJob;

namespace
{
// The order of the parts matters: the tests use 0, 1 and 2 as track numbers for drums, chops and
// vocal. Values differ from the defaults where a test must tell a copied field from a reset one.
sv::song::Song makeSong()
{
    sv::song::Song s;
    s.title = "views";
    s.bpm = 96.0;
    s.key = 4;
    s.minor = true;
    s.style = 2;
    s.sections = { { "intro", 0, 4, 0.3f }, { "verse", 4, 8, 0.6f } };
    s.drumSamples = { { 36, "/k.wav" }, { 38, "/s.wav" } };
    s.refTone.valid = true;
    s.refTone.rolloff = 5000.0f;
    s.matchGainDb = 2.0f;
    s.playbackMakeupDb = -1.5f;

    sv::song::Part drums;
    drums.name = "drums";
    drums.kind = sv::song::PartKind::drums;
    drums.variant = 2;
    drums.pitchSemis = -1;
    drums.voiceFx[42] = { -3.0f, 0.5f, 0, 0, 0, 0, 0, 0.25f };
    drums.fxHits = { { "/fx/crash.wav", 16.0, false, -30.0f } };
    sv::song::Part chops;
    chops.name = "vocal chops";
    chops.kind = sv::song::PartKind::lead;
    chops.chops = { { 0.0, 0.5, 60.0 } };
    sv::song::Part vocal;
    vocal.name = "vocal (take)";
    vocal.kind = sv::song::PartKind::lead;
    vocal.tune.source = "/nowhere/untuned.wav";
    vocal.tune.key = 7;
    vocal.vocal.on = true;
    s.parts = { drums, chops, vocal };
    return s;
}
} // namespace

TEST (SongJobViews, TrackViewsAreValidOnlyForTracksOfAnOpenSong)
{
    SongJob job;
    auto song = makeSong();
    EXPECT_FALSE (job.partView (0).valid); // no song open yet
    EXPECT_FALSE (job.partKind (0).has_value());

    // Three infos for three parts, so -1 and 3 lie just outside the range on either side.
    job.openSong (song, std::vector<SongJob::TrackInfo> (3), {});
    for (int track : { -1, 3 })
    {
        auto view = job.partView (track);
        EXPECT_FALSE (view.valid);
        EXPECT_EQ (view.kind, sv::song::PartKind::libraryLoop);
        EXPECT_TRUE (view.notes.empty() && view.sections.empty());
        EXPECT_EQ (job.vocalChainOf (track), sv::song::VocalChain());
        EXPECT_FALSE (job.partKind (track).has_value());
    }
    EXPECT_EQ (job.partKind (0), sv::song::PartKind::drums);
    EXPECT_EQ (job.partKind (2), sv::song::PartKind::lead);

    auto drums = job.partView (0);
    EXPECT_TRUE (drums.valid);
    // The sections span 4 + 8 bars.
    EXPECT_EQ (drums.songBars, 12);
    EXPECT_EQ (drums.drumSamples, song.drumSamples);
    // Variant 2, pitch -1, each sample's note joined to its path, then the eight effect values of
    // voice 42 in order. The crash hit adds nothing to this key.
    EXPECT_EQ (drums.changeKey, "2|-1|36/k.wav|38/s.wav|fx42:-3,0.5,0,0,0,0,0,0.25");
    EXPECT_EQ (drums.key, 4);
    EXPECT_TRUE (drums.minor);

    auto chop = job.chopView (1);
    EXPECT_FALSE (chop.valid); // a lead track without a sample file
    // The song runs at 96, so an invalid chop view doesn't carry the song's tempo.
    EXPECT_EQ (chop.tempo, 90.0);

    auto tune = job.tuneView (2);
    EXPECT_FALSE (tune.sourceExists);
    // The take's own key, 7, not the song's 4.
    EXPECT_EQ (tune.tune.key, 7);
    EXPECT_EQ (tune.name, "vocal (take)");
    EXPECT_TRUE (job.vocalChainOf (2).on);
}

TEST (SongJobViews, RatingsAndTrackKeys)
{
    SongJob job;
    auto song = makeSong();
    job.openSong (song, std::vector<SongJob::TrackInfo> (3), {});
    EXPECT_EQ (job.ratingOf (0), 0);
    // Unlike the change key, this one has no notes, variant or pitch, so changing those leaves the
    // rating attached. The samples come from the song, which is why it is passed along with the
    // part.
    EXPECT_EQ (SongJob::trackKey (song.parts[0], song), "drums|/k.wav|/s.wav|/fx/crash.wav");
    job.setRating ("drums|/k.wav|/s.wav|/fx/crash.wav", 1);
    EXPECT_EQ (job.ratingOf (0), 1);
    // An index past the end reads the same as an unrated track.
    EXPECT_EQ (job.ratingOf (7), 0);

    auto loop = song.parts[1];
    // Once a part has a sample file, the path alone is its key and the name drops out.
    loop.samplePath = "/loops/keys.wav";
    EXPECT_EQ (SongJob::trackKey (loop, song), "/loops/keys.wav");
}

TEST (SongJobViews, StatusCopyLeavesOutPartsAndArrays)
{
    sv::song::job::Status status;
    status.song = makeSong();
    status.songVersion = 7;
    status.reference.bpm = 101.0;
    status.reference.kickPattern[0] = 1.0f;
    status.reference.tone.bands[2] = 3.0f;
    status.reference.sections.push_back ({ "chorus", 8, 8, 0.9f, { 1, 2 }, { true, false } });
    status.reference.levels = { -6.0f, -9.5f, -100.0f, -12.0f };
    status.trackInfos.resize (3);
    // Makes one info differ from a default one, so the comparison below would notice infos that
    // were merely resized.
    status.trackInfos[1].silent.add (0, 1024);

    auto copy = sv::song::job::lightCopy (status);
    EXPECT_TRUE (copy.song.parts.empty());
    EXPECT_TRUE (copy.song.drumSamples.empty());
    // The source has style 2 and match gain 2.0, so these zeros show a reset, while the makeup
    // gain of -1.5 must survive.
    EXPECT_EQ (copy.song.style, 0);
    EXPECT_EQ (copy.song.refTone, sv::song::Tone());
    EXPECT_EQ (copy.song.matchGainDb, 0.0f);
    EXPECT_EQ (copy.song.playbackMakeupDb, -1.5f);
    EXPECT_EQ (copy.song.sections, status.song.sections);
    EXPECT_EQ (copy.song.title, "views");
    EXPECT_EQ (copy.songVersion, 7);
    EXPECT_EQ (copy.trackInfos, status.trackInfos);
    EXPECT_EQ (copy.reference.bpm, 101.0);
    EXPECT_EQ (copy.reference.kickPattern[0], 0.0f);
    EXPECT_EQ (copy.reference.tone.bands[2], 0.0f);
    ASSERT_EQ (copy.reference.sections.size(), 1u);
    EXPECT_EQ (copy.reference.sections[0].name, "chorus");
    EXPECT_EQ (copy.reference.sections[0].startBar, 8);
    EXPECT_EQ (copy.reference.sections[0].energy, 0.9f) << "the section view draws the reference's shape by it";
    EXPECT_TRUE (copy.reference.sections[0].chordRoots.empty());
    EXPECT_EQ (copy.reference.levels, status.reference.levels) << "the write page draws the stem balance from the copy";
}

TEST (EditOp, LabelsNameTracksOnlyWhereTheyShould)
{
    using sv::song::job::editLabel;
    using sv::song::job::EditOp;
    // Track 1 has an empty name and track 5 is past the end: both must give the bare verb, with no
    // trailing space.
    std::vector<juce::String> names{ "drums", "", "keys" };
    EXPECT_EQ (editLabel (0, EditOp::reverse, names), "reverse drums");
    EXPECT_EQ (editLabel (1, EditOp::swap, names), "swap");
    EXPECT_EQ (editLabel (5, EditOp::swap, names), "swap");
    EXPECT_EQ (editLabel (2, EditOp::addHook, names), "add hook");
    EXPECT_EQ (editLabel (2, EditOp::rateUp, names), "change");
    EXPECT_EQ (editLabel (2, EditOp::clipMove, names), "clip move in keys");
    EXPECT_EQ (editLabel (2, EditOp::addMidiTrack, names), "add a MIDI track");
    // Values outside the enum, on either side, get the same fallback as a rating.
    EXPECT_EQ (editLabel (2, (EditOp) 99, names), "change");
    EXPECT_EQ (editLabel (0, (EditOp) -1, names), "change");
}

TEST (SongJobStages, TimingLinesTellHowLongThePreviousStageTook)
{
    juce::TemporaryFile capture;
    ::setenv ("SV_TIMING", "1", 1);
    // Text still buffered must reach the real stderr before the descriptor is switched, or it
    // would land in the capture and upset the line count.
    std::fflush (stderr);
    auto savedErr = ::dup (2);
    auto* out = std::fopen (capture.getFile().getFullPathName().toRawUTF8(), "w");
    ASSERT_NE (out, nullptr);
    ::dup2 (::fileno (out), 2);
    {
        SongJob job;
        job.setStage (sv::song::job::writing, 0.1f, "writing \"Night Bus\"");
        juce::Thread::sleep (120);
        job.setStage (sv::song::job::rendering, 0.05f, "rendering");
    }
    // Flushed while descriptor 2 still points at the file; after the switch back, buffered lines
    // would go to the real stderr.
    std::fflush (stderr);
    ::dup2 (savedErr, 2);
    ::close (savedErr);
    std::fclose (out);
    ::unsetenv ("SV_TIMING");

    juce::StringArray lines;
    lines.addLines (capture.getFile().loadFileAsString().trim());
    ASSERT_EQ (lines.size(), 2) << lines.joinIntoString ("\n");
    // No stage came before the first one, so its time is zero.
    EXPECT_EQ (lines[0], "[timing] +0.0 s  -> writing \"Night Bus\"");
    EXPECT_TRUE (lines[1].startsWith ("[timing] +") && lines[1].endsWith (" s  -> rendering")) << lines[1];
    // Parses the number between "+" and " s". The line may show one decimal, so a 120 ms sleep can
    // read as 0.1, which is why the bound isn't 0.12.
    EXPECT_GE (lines[1].fromFirstOccurrenceOf ("+", false, false).getDoubleValue(), 0.1) << lines[1];
}
