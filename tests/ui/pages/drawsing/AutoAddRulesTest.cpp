// The collector's pure decisions: reading a drawn tag, the lanes, the status line and the steps a
// snapshot gives, the bend curve, the placement's lengths and the merge's crossfade.

#include "ui/pages/drawsing/AutoAddRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace collect = sv::ai::collect;

TEST (AutoAddTag, ReadsDrawnTagsAndRefusesTheRest)
{
    struct Case
    {
        const char* tag;
        bool drawn;
        double start;
        const char* name;
        const char* token;
    };
    // The second part is the start and the last is the token, with whatever lies between joined
    // back into the name: "drawn|4|verse|one|two|tok" gives "verse|one|two" and "tok". Three parts
    // mean a name without a token, and two are refused. The leading word is compared with its
    // case.
    const Case cases[] = {
        { "drawn|12.500|chorus|0123456789ab", true, 12.5, "chorus", "0123456789ab" },
        { "drawn|4|verse|one|two|tok", true, 4.0, "verse|one|two", "tok" }, // a name holding "|" stays whole
        { "drawn|soon|verse", true, 0.0, "verse", "" },                     // no token; a non-number reads 0
        { "drawn|-3|verse|tok", true, 0.0, "verse", "tok" },                // never before the song's start
        { "drawn||chorus|tok", true, 0.0, "chorus", "tok" },
        { "drawn|1", false, 0, "", "" },
        { "layer|1|chorus|tok", false, 0, "", "" },
        { "Drawn|1|chorus|tok", false, 0, "", "" },
        { "", false, 0, "", "" },
    };
    for (const auto& c : cases)
    {
        const auto tag = collect::parseTag (c.tag);
        ASSERT_EQ (tag.has_value(), c.drawn) << c.tag;
        // A refused tag holds no value, so its fields must not be read.
        if (!tag)
            continue;
        EXPECT_DOUBLE_EQ (tag->start, c.start) << c.tag;
        EXPECT_EQ (tag->name, c.name) << c.tag;
        EXPECT_EQ (tag->token, c.token) << c.tag;
    }
}

TEST (AutoAddTag, NamesItsFilesByTheWholeJobId)
{
    EXPECT_EQ (collect::versionKey ("0123456789ab", 2), "0123456789ab/2");
    // Download and result put the version in different places, so the two files of one version can
    // share a folder without overwriting each other.
    EXPECT_EQ (collect::downloadName ("0123456789ab", 2), "drawn 0123456789ab 2.wav");
    EXPECT_EQ (collect::resultName ("0123456789ab", 2), "drawn v2 0123456789ab.wav");
    EXPECT_NE (collect::resultName ("0123aaaaaaaa", 1), collect::resultName ("0123bbbbbbbb", 1)) << "ids sharing a start";
}

//==================================================================================================

sv::voice::Job job (const juce::String& id, const char* state, const char* note = "", std::vector<int> versions = {})
{
    // Fills in the fields these tests vary; a version is given by its number alone, and no
    // versions means an empty result list.
    sv::voice::Job j;
    j.id = id;
    j.state = state;
    j.note = note;
    for (const int n : versions)
        j.results.push_back ({ n });
    return j;
}

// The last number of a section is its length in bars; at 120 BPM a bar takes 2 s. "chorus" occurs
// twice with different lengths and "bridge" has no bars, and the lane checks below depend on both.
sv::song::Song song (double bpm = 120.0)
{
    sv::song::Song s;
    s.bpm = bpm;
    s.sections = { { "verse", 0, 4 }, { "chorus", 4, 4 }, { "bridge", 8, 0 }, { "chorus", 12, 2 } };
    return s;
}

const juce::String a = "aaaaaaaaaaaa", b = "bbbbbbbbbbbb", c = "cccccccccccc";

TEST (AutoAddPlan, LanesForEveryDrawnJobAndTheStatusOfTheFirst)
{
    sv::voice::Snapshot s;
    // The first two jobs are running but not drawn ones: one has no tag and the other is tagged as
    // a layer. They stand in front so that a plan taking its status from the first job of any kind
    // would fail.
    s.jobs = { job ("000000000000", "running", "mine"), job ("dddddddddddd", "running"), job (a, "running", "singing 40%"),
               job (b, "queued") };
    s.tags = { { "dddddddddddd", "layer|strings" }, { a, "drawn|2|verse|t1" }, { b, "drawn|8|chorus|t2" } };
    // After the snapshot and the song come the versions already collected and those already
    // requested, both empty here.
    const auto plan = collect::plan (s, song(), {}, {});

    ASSERT_EQ (plan.lanes.size(), 2u) << "the untagged job and the layer are not followed";
    EXPECT_DOUBLE_EQ (plan.lanes[0].start, 2.0);
    EXPECT_DOUBLE_EQ (plan.lanes[0].length, 8.0) << "4 bars at 120 BPM";
    EXPECT_EQ (plan.lanes[0].label, juce::String::fromUTF8 ("singing your melody  \xc2\xb7  singing 40%"));
    // Two sections are called "chorus", with 4 and 2 bars. The later one counts, giving 2 bars * 2
    // s = 4 s instead of 8 s.
    EXPECT_DOUBLE_EQ (plan.lanes[1].length, 4.0) << "the last section of that name: 2 bars";
    EXPECT_EQ (plan.lanes[1].label, "singing your melody");
    EXPECT_EQ (plan.status, "Singing your melody: singing 40%...") << "skipped jobs leave the first line to the first drawn one";
    EXPECT_TRUE (plan.steps.empty());
}

TEST (AutoAddPlan, StatusAndLaneFollowTheJobsState)
{
    const juce::String longError = juce::String::repeatedString ("x", 150);
    struct Case
    {
        sv::voice::Job job;
        std::set<juce::String> collected;
        double bpm;
        juce::String status;
        double laneLength; // 0: no lane
    };
    // Tempos have a floor of 40 BPM: 4 bars of 4 beats at 60/40 s each make 24 s, where a true 10
    // BPM would give 96 s. The error text of 150 characters is cut to its first 120 in the status
    // line.
    const Case cases[] = {
        { job (a, "queued"), {}, 120.0, "Singing your melody: starting...", 8.0 },
        { job (a, "error"), {}, 120.0, "Your melody didn't work: " + longError.substring (0, 120), 0.0 },
        { job (a, "done"), {}, 120.0, "", 8.0 },                      // done without versions keeps its lane
        { job (a, "done", "", { 1 }), { a + "/1" }, 120.0, "", 0.0 }, // version 1 collected: the lane goes
        { job (a, "done", "", { 2 }), { a + "/2" }, 120.0, "", 8.0 }, // only version 1 ends the lane
        { job (a, "cancelled"), {}, 120.0, "", 0.0 },
        { job (a, "running"), {}, 10.0, "Singing your melody: starting...", 24.0 }, // tempo taken as 40
    };
    for (const auto& test : cases)
    {
        sv::voice::Snapshot s;
        s.jobs = { test.job };
        // The error text is set for every case, so the queued, running, done and cancelled ones
        // also show that it stays out of the status unless the state is "error".
        s.jobs[0].error = longError;
        s.tags = { { a, "drawn|0|verse|t" } };
        const auto plan = collect::plan (s, song (test.bpm), test.collected, {});
        EXPECT_EQ (plan.status, test.status) << test.job.state;
        ASSERT_EQ (plan.lanes.size(), test.laneLength > 0.0 ? 1u : 0u) << test.job.state;
        if (test.laneLength > 0.0)
            EXPECT_DOUBLE_EQ (plan.lanes[0].length, test.laneLength) << test.job.state;
    }
}

TEST (AutoAddPlan, FitsWhatCameFetchesTheRestOnceAndDropsMergesOfFinishedJobs)
{
    sv::voice::Snapshot s;
    s.jobs = { job (a, "done", "", { 1, 2, 3 }), job (b, "done", "", { 1 }), job (c, "done", "", { 1 }) };
    s.tags = { { a, "drawn|0|verse|ta" }, { b, "drawn|16|gone|tb" }, { c, "drawn|0|bridge|tc" } };
    // Job a has version 1 on disk, version 2 untouched and version 3 requested, so it gives a fit,
    // a fetch and nothing. Job b's file is there and gives a fit; c's is not and gives a fetch.
    // That makes four steps in job order.
    s.fetched = { { a + "/1", juce::File ("/x/1.wav") }, { b + "/1", juce::File ("/x/b.wav") } };
    const std::set<juce::String> requested{ a + "/3" };
    const auto plan = collect::plan (s, song(), {}, requested);

    ASSERT_EQ (plan.steps.size(), 4u);
    EXPECT_EQ (plan.steps[0].kind, collect::Step::Kind::fit);
    EXPECT_EQ (plan.steps[0].version, 1);
    EXPECT_EQ (plan.steps[1].kind, collect::Step::Kind::fetch);
    EXPECT_EQ (plan.steps[1].version, 2) << "version 3 was asked for once already";
    EXPECT_EQ (plan.steps[2].kind, collect::Step::Kind::fit) << "a section gone still has its result collected";
    EXPECT_EQ (plan.steps[2].job, b);
    EXPECT_EQ (plan.steps[2].tag.name, "gone");
    EXPECT_EQ (plan.steps[3].kind, collect::Step::Kind::fetch);
    EXPECT_EQ (plan.steps[3].job, c);
    ASSERT_EQ (plan.lanes.size(), 1u) << "no lane for a section gone or of no bars";
    // Nothing is in the collected set yet, but b's single version gets its fit step in this very
    // plan, and that counts. Job a still waits for versions 2 and 3, and c for its download.
    EXPECT_EQ (plan.mergesDone, juce::StringArray ({ "tb" })) << "only a job whose every version is collected";

    const std::set<juce::String> collected{ a + "/1", a + "/2", a + "/3" };
    // With its three versions collected, a joins the list. Job b is reported again because its fit
    // step is planned again.
    EXPECT_EQ (collect::plan (s, song(), collected, requested).mergesDone, juce::StringArray ({ "ta", "tb" }));
}

TEST (AutoAddPlan, NothingWithoutJobsOrTags)
{
    sv::voice::Snapshot s;
    // A job without a tag, and further down a tag without a job: a lane needs both.
    s.jobs = { job (a, "running") };
    EXPECT_TRUE (collect::plan (s, song(), {}, {}).lanes.empty());
    s.jobs.clear();
    s.tags = { { a, "drawn|0|verse|t" } };
    EXPECT_TRUE (collect::plan (s, song(), {}, {}).lanes.empty());
}

//==================================================================================================

TEST (AutoAddBend, NoPitchMovesWithoutVibratoOrAMeaningfulSlide)
{
    // The smallest slide that counts lies above 0.01 and no higher than 0.02, in either direction.
    // Any bend that passes makes the whole list count as moving.
    EXPECT_FALSE (collect::bends ({ { 0.0, 1.0, 0.0f, 0.01f }, { 1.0, 2.0, 0.0f, -0.01f } }));
    EXPECT_TRUE (collect::bends ({ { 0.0, 1.0, 0.0f, 0.02f } }));
    EXPECT_TRUE (collect::bends ({ { 0.0, 1.0, 1.0f, 0.0f } }));
    EXPECT_EQ (collect::curveHop (48000.0), 240);
    // The hop is 5 ms of samples: 240 at 48 kHz and exactly 64 at 12.8 kHz. At 8 kHz 5 ms would be
    // 40, so the floor of 64 takes over.
    EXPECT_EQ (collect::curveHop (12800.0), 64) << "64 samples at 64 or fewer";
    EXPECT_EQ (collect::curveHop (8000.0), 64);
}

TEST (AutoAddBend, SlidesLandAndVibratoWaitsThenFadesIn)
{
    const double rate = 48000.0;
    const int hop = collect::curveHop (rate); // 5 ms
    const int samples = 2 * 48000;
    // A slide of 2 semitones into a 0.8 s note from 0.2 s, and a vibrato on a second note from 1.0 s to 2.0 s.
    const auto curve = collect::bendCurve ({ { 0.2, 1.0, 0.0f, 2.0f }, { 1.0, 2.0, 1.0f, 0.0f } }, samples, rate, hop);
    // 96000 / 240 gives 400 hops, and the curve has two points more than that, 402.
    ASSERT_EQ (curve.size(), (size_t) (samples / hop + 2));

    // Converts a time to the nearest curve point, 200 of them per second. Rounding matters because
    // a product such as 0.29 * 200 may land just under a whole number and truncate to the point
    // before.
    auto at = [&] (double t) { return curve[(size_t) std::lround (t * rate / hop)]; };
    EXPECT_FLOAT_EQ (at (0.1), 0.0f) << "before the note";
    EXPECT_NEAR (at (0.2), 2.0f, 1e-5) << "the slide starts from the previous pitch";
    EXPECT_NEAR (at (0.2 + 0.09), 2.0f * 0.25f, 1e-4) << "halfway through w = 0.18 s: (1 - 0.5)^2";
    EXPECT_FLOAT_EQ (at (0.2 + 0.2), 0.0f) << "landed after w";
    // The second note: d = 1 s, u = 0.25 s, faded in over 0.25 s, 5.5 Hz, 0.45 semitones.
    EXPECT_FLOAT_EQ (at (1.0 + 0.2), 0.0f) << "the vibrato waits u";
    // Time since the vibrato began: 0.8 s into the note less the wait of 0.25 s. At 0.55 s the
    // fade-in is over, so the full depth applies: 3.025 cycles give a sine of about 0.156 and a
    // value near 0.07.
    const double x = 0.8 - 0.25;
    EXPECT_NEAR (at (1.8), 0.45 * std::sin (2.0 * 3.141592653589793 * 5.5 * x), 1e-4);
    float deepest = 0.0f;
    // Steps of 5 ms visit the curve point by point. The range holds several 182 ms cycles, so a
    // peak at full depth has to turn up.
    for (double t = 1.25; t < 2.0; t += 0.005)
        deepest = std::max (deepest, std::abs (at (t)));
    EXPECT_NEAR (deepest, 0.45f, 0.01f);
    EXPECT_FLOAT_EQ (at (2.0), 0.0f) << "the end is not part of the note";
}

TEST (AutoAddBend, OverlappingBendsAddUpAndShortNotesStillSlide)
{
    const double rate = 48000.0;
    const int hop = 240;
    const auto one = collect::bendCurve ({ { 0.0, 0.02, 0.0f, 1.0f } }, 48000, rate, hop);
    const auto two = collect::bendCurve ({ { 0.0, 0.02, 0.0f, 1.0f }, { 0.0, 0.02, 0.0f, 1.0f } }, 48000, rate, hop);
    EXPECT_FLOAT_EQ (one[0], 1.0f);
    EXPECT_FLOAT_EQ (two[0], 2.0f);
    // Point 2 is at 10 ms, where (1 - 10/25)^2 leaves 0.36 of the slide. Point 5 is at 25 ms,
    // after the note's end at 20 ms.
    EXPECT_GT (one[2], 0.0f) << "a 20 ms note slides as one of 50 ms (w = 25 ms)";
    EXPECT_FLOAT_EQ (one[5], 0.0f) << "but only inside the note";
}

TEST (AutoAddPlace, LengthsAtTheSongsRate)
{
    EXPECT_EQ (collect::leadIn (1.25), 60000);
    // 0.0000104 s is 0.4992 of a sample and rounds down, while 0.0000105 s is 0.504 and rounds up.
    // Negative and NaN starts give no lead-in, so a broken start cannot produce a negative length.
    EXPECT_EQ (collect::leadIn (0.0000104), 0) << "rounded to the nearest sample";
    EXPECT_EQ (collect::leadIn (0.0000105), 1);
    EXPECT_EQ (collect::leadIn (-2.0), 0);
    EXPECT_EQ (collect::leadIn (std::nan ("")), 0);
    EXPECT_EQ (collect::placedLength (44100, 44100.0), 48000);
    // The exact value is 1088.4. Lengths are floored here, unlike the lead-in, and a rate of 0
    // gives 0 instead of a division by zero.
    EXPECT_EQ (collect::placedLength (1000, 44100.0), 1088) << "floor (1000 x 48000 / 44100)";
    EXPECT_EQ (collect::placedLength (1000, 48000.0), 1000);
    EXPECT_EQ (collect::placedLength (1000, 0.0), 0);
}

TEST (AutoAddMerge, TheNewSingingFadesInAndOutOverThirtyMilliseconds)
{
    const juce::int64 f = 1440, s = 10000, e = 20000;
    EXPECT_FLOAT_EQ (collect::mergeGain (s, s, e, f), 0.0f);
    EXPECT_FLOAT_EQ (collect::mergeGain (s + f / 2, s, e, f), 0.5f);
    EXPECT_FLOAT_EQ (collect::mergeGain (s + f, s, e, f), 1.0f);
    EXPECT_FLOAT_EQ (collect::mergeGain (15000, s, e, f), 1.0f);
    // The gain follows the nearer edge of the span: 360 samples before the end is 360 / 1440 =
    // 0.25. In the 200-sample span the middle is 100 from both edges, so it peaks at about 0.07.
    EXPECT_FLOAT_EQ (collect::mergeGain (e - f / 4, s, e, f), 0.25f);
    EXPECT_FLOAT_EQ (collect::mergeGain (s + 100, s, s + 200, f), 100.0f / f) << "a short span never reaches full";
}
} // namespace
