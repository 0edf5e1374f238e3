// The studio's editing rules in tables: where a dragged clip lands, what its release asks of the
// song job, a moved MIDI clip's notes, zoom and pinch, the mixer drags, the loop, the cut label,
// group names and keys.

#include "ui/pages/studio/StudioEditRules.h"

#include <gtest/gtest.h>

namespace
{
namespace rules = sv::ui::studio;
using rules::ClipEdge;

// Turns a release into its calls' texts, in order. The comparison of the two arrays is
// order-sensitive, so a case fails when the right calls come in the wrong sequence, and a failure
// prints readable lines.
juce::StringArray texts (const rules::ClipRelease& release)
{
    juce::StringArray out;
    for (const auto& call : release.calls)
        out.add (call.text());
    return out;
}

/** An envelope of 100 points over a file 48000 frames a bar at 60 bpm (1 s a beat): 25 points a
    bar, loud in the first bars given, silent after. */
sv::song::analysis::WaveEnvelope envelopeLoudFor (int bars)
{
    sv::song::analysis::WaveEnvelope env;
    env.sampleRate = 48000.0;
    // Four bars of four beats at 48000 frames a beat: 768000 frames, or 7680 for each of the 100
    // points.
    env.length = 4 * 4 * 48000;
    env.peak.assign (100, 0.0f);
    // bars may be at most 4, since 4 * 25 already fills the 100 points.
    for (int i = 0; i < bars * 25; ++i)
        env.peak[(size_t) i] = 0.8f;
    return env;
}
} // namespace

// Edge drags take the edge's tick and ignore the bar under the mouse; body drags do the reverse.
// An edge stops one tick short of the opposite one, so a clip can't vanish or turn inside out:
// 1025 for the right edge, 2047 for the left. A body keeps its length at the song's ends, so it
// stops at 8192 - 1024 = 7168. A newPos of -1 means the clip itself was not moved.
TEST (StudioEditRules, AClipLandsOnTheGridByWholeStepsAndStopsAtTheSongsEnds)
{
    struct Case
    {
        const char* what;
        ClipEdge edge;
        int edgeTick;
        double bar;
        bool snap;
        rules::ClipLanding expected;
    };
    // The clip [1024, 2048) of an 8-bar song, grabbed 100 ticks into its body; grid 256.
    const Case cases[] = {
        { "right edge one bar left, before its start", ClipEdge::right, 512, 0, true, { 1024, 1025, -1.0 } },
        { "right edge on its start", ClipEdge::right, 1024, 0, true, { 1024, 1025, -1.0 } },
        { "right edge past the end", ClipEdge::right, 9000, 0, true, { 1024, 8192, -1.0 } },
        { "right edge grown", ClipEdge::right, 3072, 0, true, { 1024, 3072, -1.0 } },
        { "left edge past the end", ClipEdge::left, 4000, 0, true, { 2047, 2048, -1.0 } },
        { "left edge grown", ClipEdge::left, 512, 0, true, { 512, 2048, -1.0 } },
        // 2.5 bars under the mouse - 100 grabbed = 2460: 1436 ticks on, 6 grid steps (1536).
        { "body snapped keeps its offset", ClipEdge::body, 0, 2.5, true, { 2560, 3584, 2560.0 } },
        { "body free", ClipEdge::body, 0, 2.5, false, { 2460, 3484, 2460.0 } },
        { "body before the start", ClipEdge::body, 0, 0.01, false, { 0, 1024, 0.0 } },
        { "body past the end", ClipEdge::body, 0, 7.9, false, { 7168, 8192, 7168.0 } },
    };
    for (const auto& c : cases)
    {
        // 100 is where in the clip the mouse took hold, in ticks. It is subtracted first, or the
        // clip's start would jump to the mouse: at bar 0.01 that gives 10.24 - 100, below zero, so
        // the clip stops at 0.
        const auto got = rules::landClip (c.edge, 1024, 2048, c.edgeTick, c.bar, 100, c.snap, 256, 8192);
        EXPECT_EQ (got.newStart, c.expected.newStart) << c.what;
        EXPECT_EQ (got.newEnd, c.expected.newEnd) << c.what;
        EXPECT_NEAR (got.newPos, c.expected.newPos, 1e-9) << c.what;
    }
}

TEST (StudioEditRules, AReleasedClipAsksTheJobForItsEdgesMovesAndRepeats)
{
    // The cases keep pointers to these spans and envelopes, so they have to outlive the table.
    sv::song::Spans none, heldSilence;
    heldSilence.add (2048, 2500);
    // At 60 bpm tick 2048 is 8 seconds in, which is point 50 of the envelope, exactly where this
    // one falls silent. Growing the clip past its end therefore reaches silence with loudTwoBars
    // and sound with loudAll.
    const auto loudTwoBars = envelopeLoudFor (2); // sound in bars 0-1 of the file, silence after
    const auto loudAll = envelopeLoudFor (4);
    struct Case
    {
        const char* what;
        bool midi;
        ClipEdge edge;
        rules::ClipLanding landing;
        bool copy;
        const sv::song::Spans* silent;
        const sv::song::analysis::WaveEnvelope* env;
        juce::StringArray calls;
        std::tuple<int, int, int> picked;
    };
    // The clip [0, 2048) of track 1 at 60 bpm.
    const Case cases[] = {
        { "right edge shrunk",
          false,
          ClipEdge::right,
          { 0, 1024 },
          false,
          &none,
          &loudAll,
          { "silence 1 [1024,2048) on", "setSplit 1 2048 off", "setSplit 1 1024 on" },
          { 1, 0, 1024 } },
        { "right edge grown into sound",
          false,
          ClipEdge::right,
          { 0, 3500 },
          false,
          &none,
          &loudAll,
          { "silence 1 [2048,3500) off", "setSplit 1 2048 off", "setSplit 1 3500 on" },
          { 1, 0, 3500 } },
        { "right edge grown into silence repeats and silences the tail",
          false,
          ClipEdge::right,
          { 0, 3500 },
          false,
          &none,
          &loudTwoBars,
          { "silence 1 [2048,3500) off", "copyBars 1 0 2 2 2", "silence 1 [3500,4096) on", "setSplit 1 2048 off", "setSplit 1 3500 on" },
          { 1, 0, 3500 } },
        { "right edge grown over silenced ticks only brings them back",
          false,
          ClipEdge::right,
          { 0, 3072 },
          false,
          &heldSilence,
          &loudTwoBars,
          { "silence 1 [2048,3072) off", "setSplit 1 2048 off", "setSplit 1 3072 on" },
          { 1, 0, 3072 } },
        { "right edge grown while the envelope is read",
          false,
          ClipEdge::right,
          { 0, 3072 },
          false,
          &none,
          nullptr,
          { "silence 1 [2048,3072) off", "setSplit 1 2048 off", "setSplit 1 3072 on" },
          { 1, 0, 3072 } },
        { "right edge where it was", false, ClipEdge::right, { 0, 2048 }, false, &none, &loudAll, {}, { -1, 0, 0 } },
        { "left edge shrunk",
          false,
          ClipEdge::left,
          { 512, 2048 },
          false,
          &none,
          &loudAll,
          { "silence 1 [0,512) on", "setSplit 1 0 off", "setSplit 1 512 on" },
          { 1, 512, 2048 } },
        { "body moved",
          false,
          ClipEdge::body,
          { 1024, 3072, 1024.0 },
          false,
          &none,
          nullptr,
          { "moveClip 1 0 2048 1024.00" },
          { 1, 1024, 3072 } },
        { "body copied",
          false,
          ClipEdge::body,
          { 1024, 3072, 1024.0 },
          true,
          &none,
          nullptr,
          { "moveClip 1 0 2048 1024.00 copy" },
          { 1, 1024, 3072 } },
        { "body not moved", false, ClipEdge::body, { 0, 2048, 0.0 }, false, &none, nullptr, {}, { -1, 0, 0 } },
        { "MIDI edge", true, ClipEdge::right, { 0, 1024 }, false, &none, nullptr, {}, { -1, 0, 0 } },
        { "MIDI body",
          true,
          ClipEdge::body,
          { 4096, 6144, 4096.0 },
          false,
          &none,
          nullptr,
          { "rewriteMidi 1 0 2048 4096.00" },
          { 1, 4096, 6144 } },
        { "no landing", false, ClipEdge::right, { -1, -1 }, false, &none, nullptr, {}, { -1, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        // A fresh input for each case, so nothing set for one carries into the next.
        rules::ReleaseInput in;
        in.track = 1;
        in.midi = c.midi;
        in.edge = c.edge;
        in.first = 0;
        in.end = 2048;
        in.landing = c.landing;
        in.copy = c.copy;
        in.bpm = 60.0;
        in.silent = c.silent;
        in.envelope = c.env;
        const auto release = rules::releaseClip (in);
        // The calls say what the job is asked to do; picked, checked next, is the track, start and
        // end of the clip where it landed.
        EXPECT_EQ (texts (release), c.calls) << c.what;
        EXPECT_EQ (release.picked, c.picked) << c.what;
    }
}

TEST (StudioEditRules, AMovedMidiClipReplacesTheDestinationAndACopyKeepsTheSource)
{
    using Note = sv::song::Note;
    // Each note is half a beat long at the same velocity, because only start and pitch are
    // compared below.
    const auto note = [] (double start, int pitch) { return Note{ start, 0.5, pitch, 0.8f }; };
    // Clip [0, 1024) = beats 0..4; notes at 0 and 2 inside, 4 (on the end: the next clip's), 5 and 6 in
    // the destination bar 1.
    const std::vector<Note> notes = { note (0, 60), note (2, 62), note (4, 64), note (5, 65), note (6, 62) };
    struct Case
    {
        const char* what;
        double newPos;
        bool copy;
        std::vector<std::pair<double, int>> expected;
    };
    // newPos is in ticks and notes are in beats, so 1024 shifts by 4. Source and destination both
    // leave out their end: the note at beat 4 isn't picked up with the clip, but it is replaced
    // when the clip lands on bar 1. The moved note from beat 2 arrives at 6 with the pitch of the
    // one already there, so seeing it once proves the old one went. At -512 the first note would
    // start at beat -2 and is dropped, while the second lands on 0. The result is in order of
    // start.
    const Case cases[] = {
        { "moved a bar on", 1024, false, { { 4, 60 }, { 6, 62 } } },
        { "copied a bar on", 1024, true, { { 0, 60 }, { 2, 62 }, { 4, 60 }, { 6, 62 } } },
        { "moved half a bar back off the start drops the first", -512, false, { { 0, 62 }, { 4, 64 }, { 5, 65 }, { 6, 62 } } },
        { "moved two bars on keeps bar 1", 2048, false, { { 4, 64 }, { 5, 65 }, { 6, 62 }, { 8, 60 }, { 10, 62 } } },
    };
    for (const auto& c : cases)
    {
        const auto got = rules::moveNotes (notes, 0, 1024, c.newPos, c.copy);
        std::vector<std::pair<double, int>> shown;
        for (const auto& n : got)
            shown.push_back ({ n.start, n.pitch });
        EXPECT_EQ (shown, c.expected) << c.what;
    }
}

TEST (StudioEditRules, ZoomPinchAndSectionWindowsStayInsideTheSong)
{
    struct Case
    {
        const char* what;
        rules::BarWindow got, expected;
    };
    // A zoom factor multiplies the bars shown, a pinch factor divides them. 16 * 0.625 is 10 bars
    // about the centre at 8, so the window starts at 3. A window of { 0, 0 } stands for the whole
    // song and is returned once the bars shown would reach its length, as 8 * 2.56 does in 16. Six
    // bars about bar 14 would run from 11 to 17, so the window slides back to 10. Two bars is the
    // least shown, unless the song is shorter.
    const Case cases[] = {
        { "zoom in about the centre", rules::zoomWindow (0, 16, 16, 0.625), { 3, 10 } },
        { "zoom out to the whole song", rules::zoomWindow (4, 8, 16, 1.6 * 1.6), { 0, 0 } },
        { "zoom in stops at 2 bars", rules::zoomWindow (6, 3, 16, 0.1), { 6.5, 2 } },
        { "a 1-bar song keeps its bar", rules::zoomWindow (0, 1, 1, 0.625), { 0, 0 } },
        { "zoom out at the end stays inside", rules::zoomWindow (12, 4, 16, 1.5), { 10, 6 } },
        { "pinch keeps the mouse's bar", rules::pinchWindow (0, 16, 16, 2.0, 8), { 4, 8 } },
        { "pinch at the start", rules::pinchWindow (0, 16, 16, 4.0, 0), { 0, 4 } },
        { "pinch out to the whole song", rules::pinchWindow (4, 8, 16, 0.25, 6), { 0, 0 } },
        { "a 1-bar section shows 2", rules::sectionWindow ({ "intro", 4, 1, 0.5f }), { 4, 2 } },
        { "a section shows its bars", rules::sectionWindow ({ "verse", 8, 8, 0.5f }), { 8, 8 } },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (c.got.firstBar, c.expected.firstBar, 1e-9) << c.what;
        EXPECT_NEAR (c.got.visibleBars, c.expected.visibleBars, 1e-9) << c.what;
    }
}

TEST (StudioEditRules, MixerDragsLoopsAndScrollRows)
{
    // 150 pixels of drag make one unit of pan, and the last argument makes the drag four times
    // finer. The middle is sticky: 0.5 - 73/150 is about 0.013, which is pulled to 0, or an exact
    // centre would be hard to hit.
    EXPECT_FLOAT_EQ (rules::panDrag (0.0f, 75.0f, 0.0f, false), 0.5f);
    EXPECT_FLOAT_EQ (rules::panDrag (0.0f, 75.0f, 0.0f, true), 0.125f);
    EXPECT_FLOAT_EQ (rules::panDrag (0.0f, 0.0f, 75.0f, false), -0.5f) << "up moves right, down moves left";
    EXPECT_FLOAT_EQ (rules::panDrag (0.5f, -73.0f, 0.0f, false), 0.0f) << "under 0.02 from the middle";
    EXPECT_FLOAT_EQ (rules::panDrag (0.9f, 300.0f, 0.0f, false), 1.0f);

    EXPECT_FLOAT_EQ (rules::groupGain (0.0f, 27.0f), 6.0f) << "18 dB up stops at +6";
    // Nine pixels are 6 dB, so each pixel is two thirds of a dB. The result stays between -30 and
    // +6.
    EXPECT_FLOAT_EQ (rules::groupGain (-12.0f, 9.0f), -6.0f);
    EXPECT_FLOAT_EQ (rules::groupGain (-12.0f, -200.0f), -30.0f);

    struct Loop
    {
        double h, anchor;
        std::pair<int, int> bars;
    };
    // The end bar is exclusive, and both the bar under the mouse and the anchor's bar belong to
    // the loop: dragging back from 3 to 0.5 gives 0 to 4, so bar 3 stays in. A drag to 20 stops at
    // the song's 12 bars.
    for (const auto& c :
         std::initializer_list<Loop>{ { 5.5, 2, { 2, 6 } }, { 0.5, 3, { 0, 4 } }, { 20, 10, { 10, 12 } }, { 12, 12, { 12, 13 } } })
        EXPECT_EQ (rules::loopBars (c.h, c.anchor, 12), c.bars) << c.h << " from " << c.anchor;
    EXPECT_DOUBLE_EQ (rules::samplesPerBar (120.0), 96000.0);
    // A tempo of zero must give 0, since dividing by it would give an infinite bar.
    EXPECT_DOUBLE_EQ (rules::samplesPerBar (0.0), 0.0);

    EXPECT_EQ (rules::scrollBarRow (30.0f, 10, 4, 42), 0);
    EXPECT_EQ (rules::scrollBarRow (30.0f + 166.0f, 10, 4, 42), 7) << "the bottom shows the last rows";
    // Halfway down the 166 pixels is half of 7, or 3.5, which comes out as row 4.
    EXPECT_EQ (rules::scrollBarRow (30.0f + 83.0f, 10, 4, 42), 4);

    // pending carries the fraction from one scroll event to the next, so slow scrolling adds up:
    // 0.6 gives no row, a second 0.6 makes 1.2 and gives one, leaving 0.2. The last call makes
    // -2.3 and cuts toward zero, so both directions behave alike.
    double pending = 0.0;
    EXPECT_EQ (rules::takeWhole (pending, 0.6), 0);
    EXPECT_EQ (rules::takeWhole (pending, 0.6), 1);
    EXPECT_NEAR (pending, 0.2, 1e-9);
    EXPECT_EQ (rules::takeWhole (pending, -2.5), -2);
}

TEST (StudioEditRules, CutLabelsGroupNamesAndPickedRanges)
{
    // 384 ticks past the bar line are one and a half beats, and beats count from one, hence 2.50.
    // A single tick off the line rounds to beat 1.00 but still names the beat, so the label
    // differs from that of a cut exactly on the bar.
    EXPECT_EQ (rules::cutLabel (2 * 1024 + 384), "Cut here, at bar 3 beat 2.50   (cmd+E)");
    EXPECT_EQ (rules::cutLabel (4096), "Cut here, at bar 5   (cmd+E)");
    EXPECT_EQ (rules::cutLabel (1), "Cut here, at bar 1 beat 1.00   (cmd+E)");

    EXPECT_EQ (rules::freeGroupName ({}), "Group 1");
    // The lowest free number is used, so the gap left by a removed group is filled before the
    // numbers go on.
    EXPECT_EQ (rules::freeGroupName ({ "Group 1", "", "Group 3" }), "Group 2");
    EXPECT_EQ (rules::freeGroupName ({ "group 1", "Group 2" }), "Group 1") << "names match exactly";

    // Only tracks from 0 up to the given count are kept, so track 5 and the -1 that stands for no
    // pick both fall away.
    const std::set<std::tuple<int, int, int>> picked = { { 2, 1024, 2048 }, { 0, 2048, 3072 }, { 2, 0, 512 }, { 5, 0, 1 }, { -1, 0, 1 } };
    const auto ranges = rules::pickedRanges (picked, 3);
    // This has to stop the test on a wrong size, because the lines after it index into ranges.
    ASSERT_EQ (ranges.size(), 2u);
    EXPECT_EQ (ranges[0].first, 0);
    EXPECT_EQ (ranges[1].first, 2);
    // A track's ranges come out in order of start, whatever order they were picked in.
    EXPECT_EQ (ranges[1].second, (std::vector<std::pair<int, int>>{ { 0, 512 }, { 1024, 2048 } }));
}

TEST (StudioEditRules, KeysInEitherCaseAndOnlyWhenTheirConditionHolds)
{
    using KA = rules::KeyAction;
    using juce::KeyPress;
    using juce::ModifierKeys;
    const auto cmd = ModifierKeys::commandModifier, shift = ModifierKeys::shiftModifier;
    struct Case
    {
        KeyPress key;
        bool clips, tracks, window;
        KA action;
    };
    // Picked clips come before picked tracks, so the first row deletes clips although both are
    // there. Delete and backspace do the same work, but not with shift held. Letters need the
    // command key and match in either case, since the key code can arrive as either. Duplicate,
    // group, ungroup and rename work with no pick at all, while a cut needs a clip. The zoom keys
    // need the window flag, and '=' with shift counts because that is how '+' is typed on many
    // keyboards.
    const Case cases[] = {
        { KeyPress (KeyPress::backspaceKey), true, true, false, KA::deletePicked },
        { KeyPress (KeyPress::deleteKey), false, true, false, KA::removeTrack },
        { KeyPress (KeyPress::deleteKey), false, false, false, KA::none },
        { KeyPress (KeyPress::backspaceKey, shift, 0), true, false, false, KA::none },
        { KeyPress ('d', cmd, 'd'), false, false, false, KA::duplicateTrack },
        { KeyPress ('D', cmd, 'D'), false, false, false, KA::duplicateTrack },
        { KeyPress ('e', cmd, 'e'), true, false, false, KA::cutClip },
        { KeyPress ('e', cmd, 'e'), false, false, false, KA::none },
        { KeyPress ('g', cmd, 'g'), false, false, false, KA::group },
        { KeyPress ('G', ModifierKeys (cmd | shift), 'G'), false, false, false, KA::ungroup },
        { KeyPress ('r', cmd, 'r'), false, false, false, KA::renameTrack },
        { KeyPress ('g', 0, 'g'), false, false, false, KA::none },
        { KeyPress (KeyPress::escapeKey), false, true, false, KA::clearPicks },
        { KeyPress (KeyPress::escapeKey), false, false, false, KA::none },
        { KeyPress ('-', 0, '-'), false, false, true, KA::zoomOut },
        { KeyPress ('-', 0, '-'), false, false, false, KA::none },
        { KeyPress ('=', 0, '='), false, false, true, KA::zoomIn },
        { KeyPress ('=', shift, '+'), false, false, true, KA::zoomIn },
        { KeyPress ('x', 0, 'x'), true, true, true, KA::none },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rules::keyAction (c.key, c.clips, c.tracks, c.window), c.action) << c.key.getTextDescription();
}
