// What Draw & sing's tick decides: whether a change needs the helper, when a recording ends, the sing
// button's state, when the page bakes or sings by itself, which helper jobs hold it back, the guide
// melody and the section's drawn track.

#include "ui/pages/drawsing/DrawSingFollowRules.h"
#include "ui/pages/drawsing/NoteMaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
namespace ds = sv::ui::drawsing;
using ds::Note;

using svtest::note;

// A change of pitch, timing, gain or lanes can be made from the take already held, so it needs no
// helper. A word, a hold, vibrato or a slide has to be sung anew, and so has a note whose id the
// take doesn't know.
TEST (DrawSingFollowRules, OnlyAWordHoldVibratoSlideOrNewNoteNeedsTheHelper)
{
    // Notes are matched with the take by id, the last argument. The "new id" case turns 2 into 9
    // and so finds no sung note to compare with.
    const std::vector<Note> take = { note (0, 1, 60, "la", 1), note (1, 1, 62, "lo", 2) };
    EXPECT_TRUE (ds::needsSinging (take, nullptr)) << "no take yet";
    EXPECT_TRUE (ds::needsSinging ({}, nullptr)) << "no take wins over no notes";
    EXPECT_FALSE (ds::needsSinging ({}, &take));
    EXPECT_FALSE (ds::needsSinging (take, &take));
    const std::vector<Note> emptyTake;
    // An empty take is still a take, but none of the notes is in it, so they all need singing.
    EXPECT_TRUE (ds::needsSinging (take, &emptyTake));

    // NaN is a case of its own because a test such as "difference greater than a tolerance" is
    // false for NaN and would call the note unchanged.
    struct Case
    {
        const char* what;
        void (*change) (Note&);
        bool needs;
    } cases[] = {
        { "pitch", [] (Note& n) { n.pitch += 5; }, false },
        { "start", [] (Note& n) { n.start += 2; }, false },
        { "length", [] (Note& n) { n.length = 3; }, false },
        { "gain", [] (Note& n) { n.g = -6; }, false },
        { "ring-on", [] (Note& n) { n.r = 300; }, false },
        { "straighten", [] (Note& n) { n.st = 1; }, false },
        { "lanes", [] (Note& n) { n.fc = 20, n.driftIn = 0.5f, n.driftOut = -0.5f, n.va = 0.3f, n.fm = 2; }, false },
        { "word", [] (Note& n) { n.word = "li"; }, true },
        { "hold", [] (Note& n) { n.slur = true; }, true },
        { "vibrato", [] (Note& n) { n.v = 1; }, true },
        { "vibrato NaN", [] (Note& n) { n.v = std::numeric_limits<float>::quiet_NaN(); }, true },
        { "slide", [] (Note& n) { n.sl = true; }, true },
        { "new id", [] (Note& n) { n.id = 9; }, true },
    };
    for (const auto& c : cases)
    {
        // Only the second note differs from the take; one such note is enough to need the helper.
        auto notes = take;
        c.change (notes[1]);
        EXPECT_EQ (ds::needsSinging (notes, &take), c.needs) << c.what;
    }
}

TEST (DrawSingFollowRules, ARecordingEndsWithTheSongOrAtTheSectionsEnd)
{
    // A section at 10 s of 16 beats at 120 BPM ends at 18 s.
    EXPECT_TRUE (ds::recordingEnds (false, 0.0, 10.0, 16.0, 120.0));
    // The position is in samples, here at 48000 a second, while the section's start is in seconds
    // and its length in beats. The end itself already counts as over.
    EXPECT_FALSE (ds::recordingEnds (true, 17.99 * 48000.0, 10.0, 16.0, 120.0));
    EXPECT_TRUE (ds::recordingEnds (true, 18.0 * 48000.0, 10.0, 16.0, 120.0));
    // At 40 BPM a beat lasts 1.5 s, so 16 beats end at 10 + 24 = 34 s. Without that floor, 20 BPM
    // would give 48 s and an end at 58 s.
    EXPECT_FALSE (ds::recordingEnds (true, 30.0 * 48000.0, 10.0, 16.0, 20.0)) << "a tempo under 40 counts as 40: 24 s long";
    EXPECT_TRUE (ds::recordingEnds (true, 34.0 * 48000.0, 10.0, 16.0, 20.0));
}

TEST (DrawSingFollowRules, TheSingButtonWaitsForEveryGateAndTheHelpersFirstJob)
{
    // Filled by position: four conditions that must hold, then the sending flag, which must be
    // false. A field added or moved in SingGate changes what this line means.
    const ds::SingGate open{ true, true, true, true, false };
    EXPECT_TRUE (ds::singEnabled (open, {}));

    struct Closed
    {
        const char* what;
        void (*close) (ds::SingGate&);
    } gates[] = {
        { "helper", [] (ds::SingGate& g) { g.helperUp = false; } }, { "consent", [] (ds::SingGate& g) { g.consent = false; } },
        { "notes", [] (ds::SingGate& g) { g.hasNotes = false; } },  { "voice", [] (ds::SingGate& g) { g.hasVoice = false; } },
        { "sending", [] (ds::SingGate& g) { g.sending = true; } },
    };
    for (const auto& c : gates)
    {
        // Each case closes a single gate of an otherwise open button, which shows that none of
        // them is covered by another.
        auto g = open;
        c.close (g);
        EXPECT_FALSE (ds::singEnabled (g, {})) << c.what;
    }

    // The jobs all carry the same id, as the button looks only at their states and their order.
    const auto jobs = [] (std::initializer_list<const char*> states)
    {
        std::vector<sv::voice::Job> list;
        for (const auto* s : states)
            list.push_back ({ "00aa11bb22cc", s });
        return list;
    };
    EXPECT_FALSE (ds::singEnabled (open, jobs ({ "queued" })));
    // The newest job stands first in the list, so "running" at the front closes the button and an
    // older one behind "done" does not. A job that ended in an error doesn't lock it.
    EXPECT_FALSE (ds::singEnabled (open, jobs ({ "running", "done" })));
    EXPECT_TRUE (ds::singEnabled (open, jobs ({ "done", "running" }))) << "only the newest job counts";
    EXPECT_TRUE (ds::singEnabled (open, jobs ({ "error" })));
}

// The base is a page on which everything allows a bake, and each case takes one thing away.
// Whether the notes need singing picks between the two actions, so the same pause never asks for
// both.
TEST (DrawSingFollowRules, APauseBakesATimingChangeAndSingsAWordChange)
{
    ds::Pause base;
    base.singAsDraw = true;
    base.hasNotes = base.consent = base.helperUp = base.hasVoice = base.takeHeld = true;
    // lastKey stands for the notes as they are, renderedKey for those the local re-render was made
    // from, and handledKey for those last sent or baked. Something is due only while the first
    // equals the second and differs from the third.
    base.lastKey = base.renderedKey = "moved";
    base.handledKey = "sent";
    base.lastEditMs = 1000;
    // The pause must be longer than 2500 ms; a case below checks that exactly 2500 is not enough.
    base.now = 1000 + 2501;

    EXPECT_TRUE (ds::bakeDue (base));
    EXPECT_FALSE (ds::singDue (base));
    auto word = base;
    word.needsSinging = true;
    EXPECT_FALSE (ds::bakeDue (word));
    EXPECT_TRUE (ds::singDue (word));
    auto first = word;
    // Without a take there is nothing to re-render, so the empty rendered key must not hold back
    // the first singing. With a take, a key that lags behind stops both actions.
    first.takeHeld = false;
    first.renderedKey = {};
    EXPECT_TRUE (ds::singDue (first)) << "no take: the first singing";
    auto wrapped = base;
    wrapped.lastEditMs = 0xffffff00u;
    // 256 ms remain before the counter wraps, so now becomes 2501 - 256 = 2245, smaller than the
    // last edit. Only the unsigned difference still gives 2501.
    wrapped.now = wrapped.lastEditMs + 2501u;
    EXPECT_TRUE (ds::bakeDue (wrapped)) << "the millisecond counter wraps";

    struct Case
    {
        const char* what;
        void (*change) (ds::Pause&);
        // The first is expected of notes that don't need singing, the second of the same page once
        // they do. The last four cases concern the helper and the voice, which stop a singing but
        // not a bake made from the take.
        bool bakes, sings;
    } cases[] = {
        { "sing as I draw off", [] (ds::Pause& p) { p.singAsDraw = false; }, false, false },
        { "untouched", [] (ds::Pause& p) { p.untouched = true; }, false, false },
        { "no notes", [] (ds::Pause& p) { p.hasNotes = false; }, false, false },
        { "already handled", [] (ds::Pause& p) { p.handledKey = p.lastKey; }, false, false },
        { "dragging", [] (ds::Pause& p) { p.dragging = true; }, false, false },
        { "2500 ms", [] (ds::Pause& p) { p.now = p.lastEditMs + 2500; }, false, false },
        { "re-render behind", [] (ds::Pause& p) { p.renderedKey = "older"; }, false, false },
        { "no consent", [] (ds::Pause& p) { p.consent = false; }, true, false },
        { "helper down", [] (ds::Pause& p) { p.helperUp = false; }, true, false },
        { "sending", [] (ds::Pause& p) { p.sending = true; }, true, false },
        { "no voice", [] (ds::Pause& p) { p.hasVoice = false; }, true, false },
    };
    for (const auto& c : cases)
    {
        auto p = base;
        c.change (p);
        EXPECT_EQ (ds::bakeDue (p), c.bakes) << c.what;
        p.needsSinging = true;
        EXPECT_EQ (ds::singDue (p), c.sings) << c.what;
    }
}

// The last field of a job's tag is the token it was sent with. An unfinished job with the page's
// own token goes on the list to cancel; any other unfinished job blocks, and finished jobs do
// neither.
TEST (DrawSingFollowRules, OnlyTheSectionsOwnEarlierJobIsCancelledInsteadOfWaitedFor)
{
    sv::voice::Snapshot s;
    // One job of each kind: running under the first token, queued without a tag, and finished
    // under another token.
    s.jobs = { { "000000000001", "running" }, { "000000000002", "queued" }, { "000000000003", "done" } };
    s.tags = { { "000000000001", "drawn|8.000|chorus|aaaaaaaaaaaa" }, { "000000000003", "drawn|8.000|chorus|bbbbbbbbbbbb" } };

    auto v = ds::lookAtJobs (s, "aaaaaaaaaaaa");
    EXPECT_TRUE (v.blocked) << "the untagged queued job is someone else's";
    EXPECT_EQ (v.cancel, juce::StringArray ("000000000001"));

    // With the untagged job finished only the page's own running one is left, and that one is to
    // be cancelled, not waited for.
    s.jobs[1].state = "done";
    v = ds::lookAtJobs (s, "aaaaaaaaaaaa");
    EXPECT_FALSE (v.blocked);
    EXPECT_EQ (v.cancel, juce::StringArray ("000000000001"));

    v = ds::lookAtJobs (s, "bbbbbbbbbbbb");
    EXPECT_TRUE (v.blocked) << "a finished own job is nothing to cancel; the running one blocks";
    EXPECT_TRUE (v.cancel.isEmpty());

    // This tag ends in an empty token. Matching it with a page that has no token would cancel a
    // job the page never sent.
    s.tags["000000000001"] = "drawn|8.000|chorus|";
    v = ds::lookAtJobs (s, {});
    EXPECT_TRUE (v.blocked) << "without a token no job is the page's own";
    EXPECT_TRUE (v.cancel.isEmpty());
    EXPECT_FALSE (ds::lookAtJobs ({}, "aaaaaaaaaaaa").blocked);
}

TEST (DrawSingFollowRules, TheGuideMelodyHoldsTheNotesToSingInSongSeconds)
{
    const std::vector<Note> notes = { note (0, 1, 60, "la", 1), note (2, 0.5, 64, "lo", 2), note (4, 2, 67, "li", 3) };
    // At 120 BPM a beat lasts 0.5 s and the section starts at 8 s. The note at beat 2 begins at 8
    // + 1 = 9.0 and, half a beat long, would end at 9.25; each tone stops 0.02 s early, hence
    // 9.23, and 8.48 for the first.
    auto tones = ds::guideTones (notes, nullptr, 120.0, 8.0);
    ASSERT_EQ (tones.size(), 3u);
    EXPECT_DOUBLE_EQ (tones[0].start, 8.0);
    EXPECT_DOUBLE_EQ (tones[0].end, 8.48);
    EXPECT_DOUBLE_EQ (tones[1].start, 9.0);
    EXPECT_DOUBLE_EQ (tones[1].end, 9.23);
    EXPECT_EQ (tones[2].pitch, 67);

    auto take = notes;
    take[2].word = "lu"; // sung otherwise: the guide plays it
    tones = ds::guideTones (notes, &take, 120.0, 8.0);
    ASSERT_EQ (tones.size(), 1u);
    EXPECT_EQ (tones[0].pitch, 67);

    // The tones are in song seconds, so the same notes need a new signature when the tempo or the
    // section's start changes.
    EXPECT_NE (ds::guideSignature ("k", 8.0, 120.0), ds::guideSignature ("k", 8.0, 121.0));
    EXPECT_NE (ds::guideSignature ("k", 8.0, 120.0), ds::guideSignature ("k", 9.0, 120.0));
}

// The last match wins when a section has more than one drawn track, so "chorus" gives 2 and not 0.
// The whole name is compared, which keeps "chorus 2" from answering for "chorus".
TEST (DrawSingFollowRules, TheDrawnTrackIsTheLastOneNamedForTheSection)
{
    std::vector<sv::song::TrackInfo> tracks (4);
    tracks[0].name = "vocal (drawn, chorus)";
    tracks[1].name = "vocal (drawn, verse)";
    tracks[2].name = "vocal (drawn, chorus)";
    tracks[3].name = "vocal (drawn, chorus 2)";
    EXPECT_EQ (ds::drawnTrack (tracks, "chorus"), 2);
    EXPECT_EQ (ds::drawnTrack (tracks, "verse"), 1);
    EXPECT_EQ (ds::drawnTrack (tracks, "bridge"), -1);
}
} // namespace
