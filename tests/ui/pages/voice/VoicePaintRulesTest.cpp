// What the voice page paints, from its state: the words-pace hint and its colour, the guide take's
// line, the helper panel's title, timer, wave, steps and hints, and the missing helper's sentence.

#include "ui/pages/voice/VoicePaintRules.h"

#include <gtest/gtest.h>

namespace vp = sv::ui::voicepage;

namespace
{
// Both prompts are spelled out in full because the cases compare whole strings: a change to the
// page's wording has to be made here too. Each is shared by several rows or long enough to crowd
// the table.
const char* const optional = "Your words (optional): only used to check how many of them come through";
const char* const typeWords = "Type your words: one line per phrase (about 2 bars each for rap, 4 for singing).";

// One row of the table: the five inputs of paceHint in its argument order, then the hint's three
// expected parts. The rows are filled by position, so a new field belongs at the matching place in
// each row.
struct PaceCase
{
    // With 0 lines in mode 0 there is nothing to weigh, so the hint asks for words instead of
    // naming bars.
    int lines;
    // Bars come out as seconds x bpm / 240, four beats to a bar: 12 s at 120 BPM is 6 bars. The
    // last mode 0 row gives 24 x 40 / 240 = 4 bars, where its own tempo of 20 would give 2.
    double seconds, bpm;
    // 0 judges lines against bars: more lines than bars is red, 4 lines in 6 bars is amber for
    // being dense, and 1 line for 7 bars is amber for being sparse. In 1 the text stays put and
    // the tone alone carries the warning.
    int mode;
    bool demo;
    const char* text;
    vp::Tone tone;
    // Expected true on the red rows only, so the heavier weight goes with the one warning that
    // says the words can't fit.
    bool medium;
};

TEST (VoicePaintRules, ThePaceHintWeighsTheLinesAgainstTheBars)
{
    using T = vp::Tone;
    // At 120 BPM a bar is 2 s.
    const PaceCase cases[] = {
        { 0, 8.0, 120.0, 0, false, typeWords, T::dim, false },
        { 8, 8.0, 120.0, 0, false, "8 lines need at least 8 bars; this part is 4. Keep 4 lines or pick a longer part", T::red, true },
        { 3, 2.0, 120.0, 0, false, "3 lines need at least 3 bars; this part is 1. Keep 1 line or pick a longer part", T::red, true },
        { 3, 0.8, 120.0, 0, false, "3 lines need at least 3 bars; this part is 0. Keep 1 line or pick a longer part", T::red, true },
        { 4, 12.0, 120.0, 0, false, "4 lines in 6 bars: rap pace. For slow sung lines, pick a longer part", T::amber, false },
        { 2, 32.0, 120.0, 0, false,
          "2 lines for 16 bars: too few words, the singer will stretch or repeat them. Write about 8 lines, or pick a shorter part",
          T::amber, false },
        { 1, 14.0, 120.0, 0, false,
          "1 line for 7 bars: too few words, the singer will stretch or repeat them. Write about 3 lines, or pick a shorter part", T::amber,
          false },
        { 4, 32.0, 120.0, 0, false, "4 lines in 16 bars: room for every word", T::dim, false },
        { 1, 5.0, 120.0, 0, false, "1 line in 2 bars: room for every word", T::dim, false },  // 2.5 bars: halves to even
        { 4, 0.0, 120.0, 0, false, "4 lines in 0 bars: room for every word", T::dim, false }, // no section chosen
        { 8, 8.0, 120.0, 0, true, "8 lines in 4 bars: room for every word", T::dim, false },  // the demo never warns
        { 2, 24.0, 20.0, 0, false, "2 lines in 4 bars: room for every word", T::dim, false }, // tempo taken as 40
        // "I sing it": always the optional text, amber when denser than a line per 4 bars, never red.
        { 0, 8.0, 120.0, 1, false, optional, T::dim, false },
        { 8, 8.0, 120.0, 1, false, optional, T::amber, false },
        { 4, 12.0, 120.0, 1, false, optional, T::amber, false },
        { 4, 32.0, 120.0, 1, false, optional, T::dim, false },
        { 2, 32.0, 120.0, 1, false, optional, T::dim, false },
        { 8, 8.0, 120.0, 1, true, optional, T::dim, false },
    };
    for (const auto& c : cases)
    {
        const auto hint = vp::paceHint (c.lines, c.seconds, c.bpm, c.mode, c.demo);
        const auto where = juce::String (c.lines) + " lines, " + juce::String (c.seconds) + " s, mode " + juce::String (c.mode);
        EXPECT_EQ (hint.text, c.text) << where;
        EXPECT_EQ (hint.tone, c.tone) << where;
        EXPECT_EQ (hint.medium, c.medium) << where;
    }
}

// One input struct is changed step by step, so each check also covers what the earlier steps left
// in it. The order shows the precedence: recording first, then a note, then the idle line chosen
// by hasInput.
TEST (VoicePaintRules, TheTakeLineCountsInThenClocksTheRecording)
{
    // No tempo is set here, so the 2 s count-in bar between 10 s and 12 s rests on the defaults of
    // TakeLineInputs.
    vp::TakeLineInputs in;
    in.recording = true;
    in.recordFrom = 10.0; // the section starts a bar later, at 12 s
    in.recordUntil = 28.0;
    // A tenth of a second before the section starts, so still inside the count-in.
    in.position = 11.9;
    auto out = vp::takeLine (in);
    EXPECT_EQ (out.text, "COUNT-IN...");
    EXPECT_EQ (out.tone, vp::Tone::recording);
    EXPECT_TRUE (out.medium);

    // Both numbers count from the section's start, not from recordFrom: 17.4 - 12 = 5.4 shows as
    // 5, and 28 - 12 = 16 is the length.
    in.position = 17.4;
    out = vp::takeLine (in);
    // The mark before the word isn't ASCII, and a juce::String built from a plain char pointer
    // expects ASCII, so the bytes go through CharPointer_UTF8.
    EXPECT_EQ (out.text, juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x8f  RECORDING 5 / 16 s")));
    EXPECT_EQ (out.tone, vp::Tone::recording);

    // The recording times stay set, which shows that they no longer count once recording is off.
    in.recording = false;
    in.takeNote = "Your take: 10 s over CHORUS";
    out = vp::takeLine (in);
    EXPECT_EQ (out.text, in.takeNote);
    EXPECT_EQ (out.tone, vp::Tone::text);
    EXPECT_FALSE (out.medium);
    // Nothing but the note's text changes here, yet the tone turns red: the tone is picked from
    // the wording, so rewording such a message can cost it its colour.
    in.takeNote = "That file can't be read: use a WAV, AIFF, MP3 or M4A";
    EXPECT_EQ (vp::takeLine (in).tone, vp::Tone::red);

    in.takeNote.clear();
    in.hasInput = true;
    EXPECT_EQ (vp::takeLine (in).text, "Rap or sing the lines over the section");
    in.hasInput = false;
    out = vp::takeLine (in);
    EXPECT_EQ (out.text, "Record in your DAW from the section's first bar, then drop it here");
    EXPECT_EQ (out.tone, vp::Tone::dim);
}

// Flags not set here keep the defaults of Job, and the step tests lean on them: clean starts true,
// guide and written start false. A created of 0 means no creation time, so the clock stays empty.
sv::voice::Job jobIn (const char* state, const char* stage = "", double created = 0.0)
{
    sv::voice::Job job;
    job.id = "0123456789ab";
    job.state = state;
    job.stage = stage;
    job.title = "Hold me";
    job.created = created;
    return job;
}

TEST (VoicePaintRules, TheTitleAndTheClockFollowTheJob)
{
    const struct
    {
        const char* state;
        // The job's title is put in capitals. "mixing" falls in with "running", so a state without
        // a title of its own still reads as singing.
        const char* title;
    } titles[] = {
        { "done", "READY: HOLD ME" },      { "error", "SOMETHING WENT WRONG" },
        { "cancelled", "STOPPED" },        { "queued", "WAITING FOR THE ONE BEFORE" },
        { "running", "SINGING: HOLD ME" }, { "mixing", "SINGING: HOLD ME" },
    };
    for (const auto& t : titles)
    {
        // Each job is tried with and without the helper: a lost connection wins over every state
        // in the table, even a finished job.
        const auto job = jobIn (t.state);
        EXPECT_EQ (vp::statusTitle (true, &job), t.title) << t.state;
        EXPECT_EQ (vp::statusTitle (false, &job), "VOICE HELPER ISN'T RUNNING") << t.state;
    }
    EXPECT_EQ (vp::statusTitle (true, nullptr), "READY");

    // A fixed time passed in by the test, so the results don't depend on the machine's clock.
    const double now = 1.7e9;
    const struct
    {
        sv::voice::Job job;
        bool connected;
        // Whole seconds, cut and not rounded, and minutes that never roll over into hours: 3605.7
        // s is 60 minutes and 5.7 s, shown as 60:05.
        const char* text;
    } clocks[] = {
        { jobIn ("queued", "", now - 65.0), true, "1:05" }, { jobIn ("running", "", now - 3605.7), true, "60:05" },
        { jobIn ("running", "", now - 0.4), true, "0:00" }, { jobIn ("running", "", now - 65.0), false, "" }, // no helper
        { jobIn ("done", "", now - 65.0), true, "" },                                                         // finished
        { jobIn ("running", "", 0.0), true, "" },                                                             // no creation time
        { jobIn ("running", "", now + 30.0), true, "" },                                                      // created in the future
    };
    for (const auto& c : clocks)
        EXPECT_EQ (vp::elapsedText (c.connected, &c.job, now), c.text) << c.job.state << " " << c.job.created;
    EXPECT_EQ (vp::elapsedText (true, nullptr, now), "");
}

// Above three, stageCount adds stages named after their own index, so "extra9" sits at index 9,
// far enough along for the wave's height to reach its cap.
sv::voice::Snapshot connectedWith (std::vector<sv::voice::Job> jobs, int stageCount = 3)
{
    sv::voice::Snapshot s;
    s.connected = true;
    const char* ids[] = { "sing", "score", "mix" };
    for (int i = 0; i < stageCount; ++i)
        s.stages.push_back ({ i < 3 ? ids[i] : juce::String ("extra") + juce::String (i), "label" });
    s.jobs = std::move (jobs);
    return s;
}

TEST (VoicePaintRules, TheWaveRisesWithTheStageAndNeverLeavesItsBand)
{
    const struct
    {
        sv::voice::Snapshot snapshot;
        // A job under way gets 0.25 plus 0.12 per stage index, so "score" at index 1 gives 0.37,
        // and a stage not in the list counts as the first. A finished job keeps a raised but slow
        // wave; a failed one drops to the idle values.
        float amplitude, speed;
    } cases[] = {
        { connectedWith ({}), 0.08f, 0.5f },
        { connectedWith ({ jobIn ("running", "sing") }), 0.25f, 2.4f },
        { connectedWith ({ jobIn ("queued", "score") }), 0.37f, 2.4f },
        { connectedWith ({ jobIn ("running", "unknown") }), 0.25f, 2.4f },
        { connectedWith ({ jobIn ("running", "extra9") }, 12), 1.0f, 2.4f }, // 0.25 + 0.12 x 9 capped
        { connectedWith ({ jobIn ("done", "mix") }), 0.55f, 0.5f },
        { connectedWith ({ jobIn ("error", "mix") }), 0.08f, 0.5f },
    };
    for (const auto& c : cases)
    {
        const auto motion = vp::waveMotion (c.snapshot);
        EXPECT_NEAR (motion.amplitude, c.amplitude, 1e-5f) << c.snapshot.jobs.size();
        EXPECT_FLOAT_EQ (motion.speed, c.speed);
    }
    // With the connection up this job would give 0.37 and 2.4, so the idle values below can only
    // come from the lost connection.
    auto gone = connectedWith ({ jobIn ("running", "score") });
    gone.connected = false;
    EXPECT_NEAR (vp::waveMotion (gone).amplitude, 0.08f, 1e-6f) << "a job of a helper that went is not under way";
    EXPECT_FLOAT_EQ (vp::waveMotion (gone).speed, 0.5f);
}

// Writes the steps as one comparable string: the label, "+" for done or "*" for active, then "@"
// and the stage's index in the helper's list. Done is tested first, so a step with both flags
// shows as "+".
juce::String describe (const std::vector<vp::StageStep>& steps)
{
    juce::StringArray out;
    for (const auto& s : steps)
        out.add (s.label + (s.done ? "+" : s.active ? "*" : "") + "@" + juce::String (s.stage));
    return out.joinIntoString (",");
}

TEST (VoicePaintRules, TheStepsShowTheJobsStagesWithTheirLabelsAndStates)
{
    // The first five ids get the page's own labels, so the helper's short ones must not show up in
    // the results. "polish" is unknown to the page and keeps the helper's label.
    const std::vector<std::pair<juce::String, juce::String>> stages = {
        { "sing", "s" }, { "score", "k" }, { "clean", "c" }, { "voice", "v" }, { "mix", "m" }, { "polish", "Polish" },
    };
    // No job: the mode stands in for the job's flags.
    EXPECT_EQ (describe (vp::stageSteps (stages, nullptr, 0)), "Singing@0,Words & key@1,Mix@4,Polish@5");
    // Indexes refer to the full list: in the line above, Mix keeps @4 although the two stages
    // before it are left out.
    EXPECT_EQ (describe (vp::stageSteps (stages, nullptr, 1)), "Melody@0,Words & key@1,Clean up@2,Your voice@3,Mix@4,Polish@5");

    auto take = jobIn ("running", "voice");
    take.guide = true;
    EXPECT_EQ (describe (vp::stageSteps (stages, &take, 1)), "Your take+@0,Words & key+@1,Clean up+@2,Your voice*@3,Mix@4,Polish@5");
    // Clearing the flag removes the clean-up step altogether, and a queued job marks its stage as
    // active just as a running one does.
    take.clean = false;
    take.stage = "score";
    take.state = "queued";
    EXPECT_EQ (describe (vp::stageSteps (stages, &take, 1)), "Your take+@0,Words & key*@1,Your voice@3,Mix@4,Polish@5");

    auto written = jobIn ("done", "sing");
    // The job's flags win over the mode: written brings back the short list under mode 1, even
    // with clean still at its default of true.
    written.written = true;
    EXPECT_EQ (describe (vp::stageSteps (stages, &written, 1)), "Singing+@0,Words & key+@1,Mix+@4,Polish+@5") << "done: every step";

    auto stopped = jobIn ("cancelled", "clean");
    EXPECT_EQ (describe (vp::stageSteps (stages, &stopped, 0)), "Melody+@0,Words & key+@1,Clean up@2,Your voice@3,Mix@4,Polish@5")
        << "the steps before the stop stay done, none active";
    // A stage missing from the list gives no position, so no step is done or active.
    auto lost = jobIn ("running", "elsewhere");
    EXPECT_EQ (describe (vp::stageSteps (stages, &lost, 0)), "Melody@0,Words & key@1,Clean up@2,Your voice@3,Mix@4,Polish@5");
    EXPECT_TRUE (vp::stageSteps ({}, &lost, 0).empty());
}

TEST (VoicePaintRules, ThePanelHintTellsWhatComesOrWhyItRetries)
{
    const juce::String waiting = "Your versions appear here as each one is finished.";
    const struct
    {
        const char* state;
        const char* note;
        // True when the note names a round after the first and 0 takes kept. Capitals and extra
        // spaces after the colon make no difference, but the colon itself is needed.
        bool retry;
    } cases[] = {
        { "running", "Round 2: 0 of 4 takes kept", true },
        { "running", "ROUND 3:   0 of 2", true },
        { "running", "round 1: 0 of 4", false },
        { "running", "Round 2: 1 of 4 takes kept", false },
        { "running", "singing take 3", false },
        { "queued", "", false },
        { "running", "Round 2 - 0 of 4", false }, // nothing after a ": "
    };
    for (const auto& c : cases)
    {
        auto job = jobIn (c.state);
        job.note = c.note;
        const auto hint = vp::panelHint (&job);
        EXPECT_EQ (hint.retry, c.retry) << c.note;
        if (c.retry)
            EXPECT_TRUE (hint.text.startsWith ("No take so far sang your words clearly enough")) << c.note;
        else
            EXPECT_EQ (hint.text, waiting) << c.note;
    }
    EXPECT_EQ (vp::panelHint (nullptr).text, "Type your words, pick a part of your song and a voice, and press Create.");
    for (const char* state : { "error", "cancelled" })
    {
        const auto ended = jobIn (state);
        EXPECT_TRUE (vp::panelHint (&ended).text.isEmpty()) << state;
    }
    // This note alone would bring up the retry text, as in the table's first row. A single result,
    // even a blank one, silences the hint.
    auto withVersions = jobIn ("running");
    withVersions.note = "Round 2: 0 of 4 takes kept";
    withVersions.results.push_back ({});
    EXPECT_TRUE (vp::panelHint (&withVersions).text.isEmpty());
}

// A sentence is needed in any case; after that, having no job, sending or an error is each enough.
// Sending is switched off before error is set, so each is proved alone.
TEST (VoicePaintRules, TheClientsSentenceShowsWithoutAJobOrWhenItMatters)
{
    auto s = connectedWith ({});
    EXPECT_FALSE (vp::statusLineShown (s)) << "nothing to say";
    s.message = "added Me";
    EXPECT_TRUE (vp::statusLineShown (s));
    s.jobs.push_back (jobIn ("running"));
    EXPECT_FALSE (vp::statusLineShown (s)) << "the job's steps say more";
    s.sending = true;
    EXPECT_TRUE (vp::statusLineShown (s));
    s.sending = false;
    s.error = true;
    EXPECT_TRUE (vp::statusLineShown (s));
}

TEST (VoicePaintRules, EachPlatformExplainsTheMissingHelperInItsOwnWords)
{
    using P = sv::ui::HelperPlatform;
    const struct
    {
        P platform;
        const char* text;
    } cases[] = {
        { P::appleSiliconMac,
          "Voice needs Brakkensol Voice, the voice helper, running on this Mac (it does the singing; the plugin never does). Get it at "
          "https://example.org/voices, open it, and this page finds it by itself. Everything else in Brakkensol works without it." },
        { P::intelMac, "Brakkensol Voice, the voice helper, needs a Mac with Apple Silicon (M1 or later). This Mac has an Intel chip, so "
                       "it can't run it. Everything else in Brakkensol works as usual." },
        { P::windows, "Brakkensol Voice, the voice helper, is for Macs with Apple Silicon (M1 or later) only. It isn't available for "
                      "Windows. Everything else in Brakkensol works as usual." },
        { P::linuxMachine, "Brakkensol Voice, the voice helper, is for Macs with Apple Silicon (M1 or later) only. It isn't available "
                           "for Linux. Everything else in Brakkensol works as usual." },
    };
    // The address is passed with its closing slash, and the page name is joined straight onto it.
    // Only the Apple Silicon text contains it, since the other machines have nothing to download.
    for (const auto& c : cases)
        EXPECT_EQ (vp::helperExplanation (c.platform, "https://example.org/"), c.text) << (int) c.platform;
#if JUCE_LINUX
    EXPECT_EQ (sv::ui::helperPlatform (true), P::linuxMachine) << "Linux never claims a Mac, whatever the query says";
    EXPECT_EQ (sv::ui::helperPlatform (false), P::linuxMachine);
#endif
}
} // namespace
