// The studio tick's pure rules: the song key follows every field the studio draws and no other, a
// meter's key comes to rest with the meter, and where the playhead stands.

#include "ui/pages/studio/StudioTickRules.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace studio = sv::ui::studio;
using Status = sv::song::job::Status;

// Two sections and two tracks let a case change the second entry as well as the first. Each call
// builds a new status, so a change cannot leak into the next case.
Status twoTracks()
{
    Status s;
    s.songOpen = true;
    s.songVersion = 3;
    s.song.bpm = 120.0;
    s.song.sections = { { "verse", 0, 4, 0.5f }, { "chorus", 4, 4, 0.9f } };
    // Fields not set here keep their defaults, which the cases for flags, pitch, colour and spans
    // then change.
    for (const char* name : { "Keys", "Bass" })
    {
        sv::song::TrackInfo info;
        info.name = name;
        info.source = "brakkensol: keys";
        info.file = "/songs/a/" + juce::String (name) + ".wav";
        s.trackInfos.push_back (info);
    }
    return s;
}

TEST (StudioTickRules, TheSongKeyFollowsWhatTheStudioDrawsAndNothingElse)
{
    // drawn tells whether the change has to alter the key. The case that moves the source's text
    // into the name leaves the joined characters the same, so a key that ran the fields together
    // without a boundary would miss it.
    const struct
    {
        const char* what;
        std::function<void (Status&)> change;
        bool drawn;
    } cases[] = {
        { "no song open", [] (Status& s) { s.songOpen = false; }, true },
        { "the version", [] (Status& s) { ++s.songVersion; }, true },
        { "edits pending", [] (Status& s) { s.editsPending = true; }, true },
        { "the tempo", [] (Status& s) { s.song.bpm = 121.0; }, true },
        { "a section's start", [] (Status& s) { s.song.sections[1].startBar = 5; }, true },
        { "a section's length", [] (Status& s) { s.song.sections[1].bars = 2; }, true },
        { "a section more",
          [] (Status& s) {
              s.song.sections.push_back ({ "outro", 8, 2, 0.3f });
          },
          true },
        { "a track more", [] (Status& s) { s.trackInfos.push_back (s.trackInfos[1]); }, true },
        { "a name", [] (Status& s) { s.trackInfos[1].name = "Bass 2"; }, true },
        { "names swapped between fields", [] (Status& s) { s.trackInfos[0].name = "Keysbrakkensol: keys", s.trackInfos[0].source = ""; },
          true },
        { "a source", [] (Status& s) { s.trackInfos[1].source = "pack: bass"; }, true },
        { "a stem", [] (Status& s) { s.trackInfos[1].file = "/songs/a/Bass (2).wav"; }, true },
        { "a group", [] (Status& s) { s.trackInfos[0].group = "Low"; }, true },
        { "a colour", [] (Status& s) { s.trackInfos[0].colour = 0x102030; }, true },
        { "a MIDI flag", [] (Status& s) { s.trackInfos[0].midi = true; }, true },
        { "a lock", [] (Status& s) { s.trackInfos[0].locked = true; }, true },
        { "reversed", [] (Status& s) { s.trackInfos[0].reversed = true; }, true },
        { "a pitch shift", [] (Status& s) { s.trackInfos[0].pitchSemis = -2; }, true },
        { "a silenced span", [] (Status& s) { s.trackInfos[0].silent.add (0, 512); }, true },
        { "a split", [] (Status& s) { s.trackInfos[1].splits.insert (2048); }, true },
        { "the job's message", [] (Status& s) { s.message = "rendering"; }, false },
        { "the progress", [] (Status& s) { s.progress = 0.5f; }, false },
        { "the undo label", [] (Status& s) { s.undoLabel = "undo swap"; }, false },
        { "a section's name and energy", [] (Status& s) { s.song.sections[0].name = "intro", s.song.sections[0].energy = 1.0f; }, false },
        { "a track's remix text", [] (Status& s) { s.trackInfos[0].remix = "flipped"; }, false },
    };
    // The check after this builds a second status, so the key has to come from the contents and
    // not from where they are stored.
    const auto base = studio::songKey (twoTracks());
    EXPECT_EQ (studio::songKey (twoTracks()), base) << "equal statuses, equal keys";
    for (const auto& c : cases)
    {
        // Starting afresh makes this one change the sole difference from base.
        auto s = twoTracks();
        c.change (s);
        // Checked both ways: a drawn field must alter the key, or its change would not show, and a
        // field not drawn must leave it alone, or the studio would paint for nothing.
        EXPECT_EQ (studio::songKey (s) != base, c.drawn) << c.what;
    }
}

TEST (StudioTickRules, AMeterKeyComesToRestWithTheMeter)
{
    // Each key starts from a new DrawKey, so two results can differ through the meter alone.
    const auto keyOf = [] (const sv::ui::MeterBallistics& m)
    {
        studio::DrawKey key;
        studio::addMeter (key, m);
        return key.value();
    };
    const auto silent = keyOf ({});

    sv::ui::MeterBallistics m;
    // One loud tick raises the level and the peak; the ticks after it bring silence.
    m.tick (0.5f, 1000);
    auto last = keyOf (m);
    EXPECT_NE (last, silent);
    int changes = 0;
    // 90 ticks, 33 ms apart: about 3 s, enough for the level to sink below the bar's floor and for
    // the held peak to be dropped.
    for (juce::uint32 t = 1033; t < 4000; t += 33)
    {
        m.tick (0.0f, t);
        const auto key = keyOf (m);
        // Counts the ticks whose key differs from the one before, which are those that would ask
        // for a paint.
        changes += key != last ? 1 : 0;
        last = key;
    }
    EXPECT_GT (changes, 20) << "the falling level and the dropped peak";
    // The key must equal that of a meter that was never fed, although the level is still above 0.
    // A key made from the exact level would go on changing and the meter would not rest.
    EXPECT_EQ (last, silent) << "a level below the bar's floor draws as silence";
    EXPECT_GT (m.level, 0.0f) << "though the level itself never reaches 0";

    // The two peaks are 0.0001 apart, too little to move the line visibly, so the step at 1 has to
    // enter the key by itself.
    sv::ui::MeterBallistics over;
    over.peak = 1.0f;
    sv::ui::MeterBallistics under;
    under.peak = 0.9999f;
    EXPECT_NE (keyOf (over), keyOf (under)) << "the peak line turns red at 1";
}

TEST (StudioTickRules, ThePlayheadStandsOnItsBarOnlyWhileOneIsDrawn)
{
    // 16 bars at 120 bpm: a bar is 2 s, or 96000 samples at 48 kHz, so position 144000 is bar 1.5.
    const std::int64_t loaded = 16 * 96000;
    // -1 means no play bar when given and no playhead when returned, while 0 is a real bar in both
    // places. Stopped with a play bar of 0 the answer is still 1.5: the play bar makes the
    // playhead show, the position places it.
    const struct
    {
        bool playing;
        double position;
        std::int64_t length;
        double tempo, playBar;
        double bar;
    } cases[] = {
        { true, 144000.0, loaded, 120.0, -1.0, 1.5 },                                                 // 2 s a bar
        { false, 144000.0, loaded, 120.0, -1.0, -1.0 }, { false, 144000.0, loaded, 120.0, 0.0, 1.5 }, // a play bar set on the ruler
        { true, 144000.0, 0, 120.0, -1.0, -1.0 },                                                     // nothing loaded
        { true, 144000.0, loaded, 0.0, -1.0, -1.0 },    { true, 0.0, loaded, 60.0, -1.0, 0.0 },
    };
    // A length or tempo of 0 gives -1 even while playing, so no bar is worked out from a tempo of
    // 0.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (studio::playheadBar (c.playing, c.position, c.length, c.tempo, c.playBar), c.bar)
            << c.playing << " " << c.length << " " << c.tempo << " " << c.playBar;
}
} // namespace
