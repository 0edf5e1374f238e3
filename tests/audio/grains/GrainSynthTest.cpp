// What the granular synth plays: timing, modes, pitch, note slots, limits and hand-over.

#include "support/GrainsTestSupport.h"

#include "audio/grains/GrainRender.h"

#include <gtest/gtest.h>

using namespace sv::grains;
using namespace grainstest;

namespace
{
// One grain at a time: sync with density 0 starts a grain on the note's first sample only.
Settings singleGrain (int mode)
{
    // At density 0 the next synced grain is 8 beats away, which is 4 s at 120 BPM, so short
    // renders see just one. Chaos is 0 to keep chance and reverb out, and position 0.5 aims at the
    // middle of the chop or source.
    Settings s;
    s.mode = mode;
    s.knob[knobGrains] = 0.0f;
    s.knob[knobChaos] = 0.0f;
    s.knob[knobPosition] = 0.5f;
    s.knob[knobLength] = 500.0f;
    return s;
}

float firstGrainPos (const Synth& synth)
{
    // Slot 0 is the right one only in a fresh synth with a single grain. It reads -1 if no grain
    // has started.
    return synth.grainPos[0].load();
}

// How far the single live grain moves through the source in one 512-sample block, in source samples.
double grainStep (Synth& synth, double sourceLength)
{
    // The note must already be on. The first block starts the grain and publishes a position, and
    // the second moves it on by 512 output samples. In a source of 384,000 samples a change of
    // 0.001333 is 512 source samples, so the step is 1.
    render (synth, 512, 512);
    const double before = firstGrainPos (synth);
    // The last argument starts this block at sample 512, so the beat runs on instead of jumping
    // back to 0.
    render (synth, 512, 512, true, 120.0, 512);
    return (firstGrainPos (synth) - before) * sourceLength / 512.0;
}
} // namespace

TEST (GrainSynth, NoteWithoutSourceAddsNothing)
{
    Synth synth;
    synth.prepare (rate, 512);
    synth.noteOn (60, 1.0f);
    juce::AudioBuffer<float> out (2, 512);
    out.clear();
    out.applyGain (0.0f);
    // process adds to what the buffer already holds, so the 0.25 must survive. The note still
    // counts as held although there is nothing to play.
    for (int i = 0; i < 512; ++i)
        out.setSample (0, i, 0.25f);
    Transport t;
    synth.process (out.getWritePointer (0), out.getWritePointer (1), 512, t);
    EXPECT_EQ (synth.heldNotes.load(), 1);
    EXPECT_EQ (out.getSample (0, 300), 0.25f);
    EXPECT_EQ (out.getMagnitude (1, 0, 512), 0.0f);
    for (auto& p : synth.grainPos)
        EXPECT_EQ (p.load(), -1.0f);
}

TEST (GrainSynth, NothingRendersBeforePrepare)
{
    // Leaving out prepare is the point here: the note is registered, but no sound may come from a
    // synth that has no sample rate yet.
    Synth synth;
    synth.setSource (sineSource());
    synth.noteOn (60, 1.0f);
    juce::AudioBuffer<float> out (2, 256);
    out.clear();
    Transport t;
    synth.process (out.getWritePointer (0), out.getWritePointer (1), 256, t);
    EXPECT_EQ (level (out), 0.0f);
    EXPECT_EQ (synth.heldNotes.load(), 1);
}

TEST (GrainSynth, GrainTiming)
{
    // Grains outlast the render, so the number alive equals the number started. At density 0.5 the
    // starts fall on beats 0 and 2/3, which makes 2. In free mode about 50 are due in half a
    // second, and gaps 15% longer or shorter give 50 / 1.15 = 43 up to 50 / 0.85 = 59.
    const struct
    {
        bool sync;
        float density;
        int least, most; // grains started in half a second (one beat at 120 BPM)
    } cases[] = {
        { true, 1.0f, 12, 12 },  // every 1/12 beat
        { true, 0.75f, 4, 4 },   // every 1/4 beat
        { true, 0.5f, 2, 2 },    // every 2/3 beat
        { true, 0.0f, 1, 1 },    // every 8 beats, and one on the first sample
        { false, 0.0f, 1, 1 },   // about 1 a second, the first at once
        { false, 1.0f, 43, 59 }, // about 100 a second, each gap within 15%
    };
    for (auto& c : cases)
    {
        Settings s;
        s.mode = modeHold;
        s.sync = c.sync;
        s.knob[knobGrains] = c.density;
        s.knob[knobLength] = 1000.0f; // none ends within the half second
        s.knob[knobPosition] = 0.3f;
        auto synth = makeSynth (sineSource (440.0, 10.0), s);
        synth->noteOn (60, 1.0f);
        render (*synth, 24000, 480);
        EXPECT_GE (synth->liveGrains.load(), c.least) << c.sync << " " << c.density;
        EXPECT_LE (synth->liveGrains.load(), c.most) << c.sync << " " << c.density;
    }
}

TEST (GrainSynth, KeysModeMapsNotesToChops)
{
    auto source = sineSource (440.0, 8.0); // eight chops of one second
    // The range goes one note past each end: 59 and 68 have no chop among the eight and must stay
    // silent.
    for (int note = 59; note <= 68; ++note)
    {
        auto synth = makeSynth (source, singleGrain (modeKeys));
        synth->noteOn (note, 1.0f);
        auto out = render (*synth, 512, 512);
        if (note < 60 || note > 67)
        {
            EXPECT_EQ (synth->liveGrains.load(), 0) << note;
            EXPECT_EQ (level (out), 0.0f) << note;
            continue;
        }
        ASSERT_EQ (synth->liveGrains.load(), 1) << note;
        const double chop = note - 60;
        // Note 63 gives chop 3 and so 3.5 / 8 = 0.4375. The tolerance of 0.006 is 48 ms of the 8 s
        // source, enough for 30 ms of scatter plus the 11 ms played in the block.
        EXPECT_NEAR (firstGrainPos (*synth), (chop + 0.5) / 8.0, 0.006) << note;
        // The note picks the chop, not the pitch.
        synth = makeSynth (source, singleGrain (modeKeys));
        // A fresh synth is needed because grainStep renders the grain's first block itself. If the
        // note set the pitch, 67 would give a step of about 1.5 instead of 1.
        synth->noteOn (note, 1.0f);
        EXPECT_NEAR (grainStep (*synth, 8.0 * rate), 1.0, 1.0e-3) << note;
    }
}

TEST (GrainSynth, PitchFollowsNoteTuneAndRates)
{
    // The step is how many source samples pass per output sample. Twelve semitones above 60
    // doubles it and twelve below halves it, reverse makes it negative, and a 24000 Hz source on a
    // 48000 Hz output advances by half a sample.
    const struct
    {
        int mode;
        int note;
        float tune;
        bool reverse;
        double sourceRate;
        double step;
    } cases[] = {
        { modeHold, 60, 0.0f, false, rate, 1.0 }, { modeHold, 72, 0.0f, false, rate, 2.0 },
        { modeStep, 48, 0.0f, false, rate, 0.5 }, { modeHold, 60, 7.0f, false, rate, std::pow (2.0, 7.0 / 12.0) },
        { modeHold, 60, 0.0f, true, rate, -1.0 }, { modeHold, 60, 0.0f, false, 24000.0, 0.5 },
    };
    for (auto& c : cases)
    {
        auto s = singleGrain (c.mode);
        s.knob[knobTune] = c.tune;
        s.reverse = c.reverse;
        const double seconds = 8.0;
        auto source = makeSource (
            seconds, [] (int, int i) { return std::sin (i * 0.01f); }, c.sourceRate);
        auto synth = makeSynth (source, s);
        synth->noteOn (c.note, 1.0f);
        // The length is counted in the source's own samples, so 8 s at 24000 Hz is 192,000. Using
        // the output rate here would double the measured step.
        EXPECT_NEAR (grainStep (*synth, seconds * c.sourceRate), c.step, 1.0e-3) << c.note << " " << c.tune << " " << c.reverse;
    }
}

TEST (GrainSynth, ReversedGrainStartsAfterItsBase)
{
    auto s = singleGrain (modeHold);
    s.reverse = true;
    auto synth = makeSynth (sineSource (440.0, 8.0), s);
    synth->noteOn (60, 1.0f);
    render (*synth, 512, 512);
    // base 0.5, plus one grain length (0.5 s of 8) ahead, minus what it played back; scatter 30 ms
    const double expected = (0.5 * 8.0 + 0.5 - 512.0 / rate) / 8.0;
    EXPECT_NEAR (firstGrainPos (*synth), expected, 0.03 / 8.0 + 1.0e-4);
}

TEST (GrainSynth, StepModeCells)
{
    auto source = sineSource (440.0, 8.0);
    {
        auto s = singleGrain (modeStep);
        // With every cell off, a held note must stay silent through the whole second.
        s.cellOn.fill (false);
        auto synth = makeSynth (source, s);
        synth->noteOn (60, 1.0f);
        EXPECT_EQ (level (render (*synth, 48000, 512)), 0.0f);
    }
    {
        auto s = singleGrain (modeStep);
        s.cellChop.fill (12); // only 8 chops: plays the last one
        auto synth = makeSynth (source, s);
        synth->noteOn (60, 1.0f);
        render (*synth, 512, 512);
        EXPECT_NEAR (firstGrainPos (*synth), 7.5 / 8.0, 0.006);
    }
    {
        auto s = singleGrain (modeStep);
        auto synth = makeSynth (source, s);
        synth->noteOn (60, 1.0f);
        Transport t;
        t.playing = true;
        juce::AudioBuffer<float> out (2, 64);
        // The pairs fit eight cells of a quarter beat. 2.1 beats is cell 8, which wraps to 0, and
        // -0.3 is -1.2 cells, which rounds down to -2 and wraps to 6. Rounding towards zero would
        // give 7. The huge negative beat does not fit a 32-bit integer as a cell number, so it
        // must be wrapped before it is narrowed.
        for (auto [ppq, step] : { std::pair{ 1.0, 4 }, { 0.3, 1 }, { 2.1, 0 }, { -0.3, 6 }, { -1.0e12, 0 } })
        {
            t.ppq = ppq;
            synth->process (out.getWritePointer (0), out.getWritePointer (1), 64, t);
            EXPECT_EQ (synth->currentStep.load(), step) << ppq;
        }
        // Once no note is held there is no current step, which is shown as -1.
        synth->noteOff (60);
        synth->process (out.getWritePointer (0), out.getWritePointer (1), 64, t);
        EXPECT_EQ (synth->currentStep.load(), -1);
    }
}

TEST (GrainSynth, NoteSlots)
{
    auto synth = makeSynth (sineSource(), {});
    synth->noteOn (60, 1.0f);
    synth->noteOn (60, 0.5f); // retrigger keeps its slot
    EXPECT_EQ (synth->heldNotes.load(), 1);
    EXPECT_EQ (synth->noteOnCount.load(), 2);

    for (int note = 61; note < 77; ++note) // the seventeenth takes slot 0 from note 60
        synth->noteOn (note, 1.0f);
    EXPECT_EQ (synth->heldNotes.load(), 16);
    EXPECT_EQ (synth->lastNote.load(), 76);
    // Note 60 lost its slot to 76, so its late note-off must not release the note that took over.
    synth->noteOff (60);
    EXPECT_EQ (synth->heldNotes.load(), 16);
    synth->noteOff (76);
    EXPECT_EQ (synth->heldNotes.load(), 15);

    Settings choke;
    // With choke on, a new note ends the one before it. The note-off for 60 then arrives late and
    // has to leave 64 sounding.
    choke.choke = true;
    auto choked = makeSynth (sineSource(), choke);
    choked->noteOn (60, 1.0f);
    choked->noteOn (64, 1.0f);
    EXPECT_EQ (choked->heldNotes.load(), 1);
    choked->noteOff (60);
    EXPECT_EQ (choked->heldNotes.load(), 1);
    choked->noteOff (64);
    EXPECT_EQ (choked->heldNotes.load(), 0);
}

TEST (GrainSynth, LimitsWhereValuesAreUsed)
{
    auto source = sineSource (440.0, 4.0);
    // Each call builds a new synth from the same source, so two results can differ only through
    // the settings or the velocity.
    auto play = [&] (const std::function<void (Settings&)>& change, float velocity = 1.0f)
    {
        Settings s;
        s.mode = modeHold;
        s.knob[knobChaos] = 0.0f;
        change (s);
        auto synth = makeSynth (source, s);
        synth->noteOn (60, velocity);
        return render (*synth, 24000, 512);
    };
    const struct
    {
        const char* name;
        std::function<void (Settings&)> a, b;
        // The velocities matter only in the last two rows. Velocity 0 still starts a note there,
        // at the floor of 0.05, and is not taken as a note-off.
        float velocityA = 1.0f, velocityB = 1.0f;
    } same[] = {
        { "length 5 ms is 10 ms", [] (Settings& s) { s.knob[knobLength] = 5.0f; }, [] (Settings& s) { s.knob[knobLength] = 10.0f; } },
        { "length 2000 ms is 1000 ms", [] (Settings& s) { s.knob[knobLength] = 2000.0f; },
          [] (Settings& s) { s.knob[knobLength] = 1000.0f; } },
        { "trim start 0.995 is 0.99", [] (Settings& s) { s.trimStart = 0.995f; }, [] (Settings& s) { s.trimStart = 0.99f; } },
        { "trim end 0 is 0.01", [] (Settings& s) { s.trimEnd = 0.0f; }, [] (Settings& s) { s.trimEnd = 0.01f; } },
        { "high-pass 10 Hz is 20 Hz",
          [] (Settings& s)
          {
              s.hpOn = true;
              s.hpHz = 10.0f;
          },
          [] (Settings& s)
          {
              s.hpOn = true;
              s.hpHz = 20.0f;
          } },
        { "low-pass 30 kHz is 21.6 kHz",
          [] (Settings& s)
          {
              s.lpOn = true;
              s.lpHz = 30000.0f;
          },
          [] (Settings& s)
          {
              s.lpOn = true;
              // 21600 Hz is 0.45 of the 48000 Hz rate and so lies below the Nyquist frequency of
              // 24000 Hz.
              s.lpHz = 21600.0f;
          } },
        { "filter mix 3 is 1",
          [] (Settings& s)
          {
              // Drive makes the processed signal differ from the dry one. Without that difference
              // the mix would change nothing and the pair would match at any value.
              s.drive = 0.5f;
              s.filterMix = 3.0f;
          },
          [] (Settings& s)
          {
              s.drive = 0.5f;
              s.filterMix = 1.0f;
          } },
        { "position 2 is 1", [] (Settings& s) { s.knob[knobPosition] = 2.0f; }, [] (Settings& s) { s.knob[knobPosition] = 1.0f; } },
        { "velocity 0 plays at 0.05", [] (Settings&) {}, [] (Settings&) {}, 0.0f, 0.05f },
        { "velocity 2 plays at 1", [] (Settings&) {}, [] (Settings&) {}, 2.0f, 1.0f },
    };
    for (auto& c : same)
    {
        auto a = play (c.a, c.velocityA);
        EXPECT_TRUE (identical (a, play (c.b, c.velocityB))) << c.name;
        // Two silent renders would be identical as well, so the pair must also be audible.
        EXPECT_GT (level (a), 0.0f) << c.name;
    }
    // Both lengths lie within the limits and must sound different, which shows that the comparison
    // is able to fail.
    EXPECT_FALSE (
        identical (play ([] (Settings& s) { s.knob[knobLength] = 20.0f; }), play ([] (Settings& s) { s.knob[knobLength] = 10.0f; })));
}

TEST (GrainSynth, OutputLevelReverbAndSpace)
{
    auto source = sineSource (440.0, 4.0);
    {
        Settings s;
        // After 64 samples about 88% of the starting gain is left, so the opening is still heard.
        // By sample 24000 the glide has long reached its target.
        s.outputDb = -120.0f; // glides to nothing, 0.2% of the way per sample
        auto synth = makeSynth (source, s);
        synth->noteOn (60, 1.0f);
        auto out = render (*synth, 48000, 512);
        EXPECT_GT (level (out, 0, 64), 0.0f);
        EXPECT_LT (level (out, 24000), 1.0e-6f);
    }
    // Chaos also brings in the reverb: 0.01 is too little to leave a tail, 0.3 leaves one. The
    // check starts half a second after the release, when the grains themselves have ended.
    for (auto [chaos, tail] : { std::pair{ 0.01f, false }, { 0.3f, true } })
    {
        Settings s;
        s.knob[knobChaos] = chaos;
        auto synth = makeSynth (source, s);
        synth->noteOn (60, 1.0f);
        render (*synth, 9600, 512);
        synth->noteOff (60);
        auto after = render (*synth, 48000, 512, true, 120.0, 9600);
        EXPECT_EQ (level (after, 24000) > 0.0f, tail) << chaos; // only the reverb rings on
    }
    {
        Settings s;
        s.knob[knobSpace] = 0.0f;
        // Chaos is zeroed along with space because the reverb could make the two channels differ.
        s.knob[knobChaos] = 0.0f;
        auto synth = makeSynth (source, s);
        synth->noteOn (60, 1.0f);
        auto out = render (*synth, 4800, 512);
        for (int i = 0; i < 4800; ++i)
            ASSERT_NEAR (out.getSample (0, i), out.getSample (1, i), 1.0e-6f);
    }
}

TEST (GrainSynth, SourcesStayAliveWhileTheyMayPlay)
{
    auto make = [] { return sineSource (440.0, 0.1); };
    {
        Synth synth;
        synth.prepare (rate, 512);
        // Weak pointers watch the sources without keeping them alive. The inner block drops the
        // test's own references, so whatever survives it is held by the synth.
        std::weak_ptr<const Source> first, second, third;
        {
            auto a = make(), b = make(), c = make();
            first = a;
            second = b;
            third = c;
            synth.setSource (a);
            synth.setSource (b);
            synth.setSource (c);
        }
        EXPECT_FALSE (first.expired());
        EXPECT_FALSE (third.expired());
        // The synth holds on to the newest three sources, so the fourth pushes out the first and
        // leaves the second.
        synth.setSource (make());
        EXPECT_TRUE (first.expired());
        EXPECT_FALSE (second.expired());
    }
    {
        // The source being played outlives the newest three until the audio thread moves on.
        Synth synth;
        synth.prepare (rate, 512);
        juce::AudioBuffer<float> out (2, 512);
        Transport t;
        std::weak_ptr<const Source> playing;
        {
            auto a = make();
            playing = a;
            synth.setSource (a);
        }
        synth.noteOn (60, 1.0f);
        // This block makes the audio side take up the source. Without it the five that follow
        // would push it out like an unused one.
        synth.process (out.getWritePointer (0), out.getWritePointer (1), 512, t);
        for (int i = 0; i < 5; ++i)
            synth.setSource (make());
        EXPECT_FALSE (playing.expired());
        // Now the audio side moves to the newest source. The old one is checked only after another
        // setSource, the call that clears out sources no longer in use.
        synth.process (out.getWritePointer (0), out.getWritePointer (1), 512, t);
        synth.setSource (make());
        EXPECT_TRUE (playing.expired());
    }
    {
        // An empty source silences the synth.
        auto synth = makeSynth (sineSource(), {});
        synth->noteOn (60, 1.0f);
        EXPECT_GT (level (render (*synth, 2048, 512)), 0.0f);
        synth->setSource (nullptr);
        Settings s;
        // Chaos goes to 0 so that no reverb tail is mixed up with grains that failed to stop.
        s.knob[knobChaos] = 0.0f;
        synth->setSettings (s);
        EXPECT_EQ (level (render (*synth, 2048, 512)), 0.0f);
        EXPECT_EQ (synth->liveGrains.load(), 0);
    }
}

TEST (GrainSynth, NoteQueueAndPrepare)
{
    auto synth = makeSynth (sineSource(), {});
    // The queue takes queueSize - 1 notes before it refuses one. Nothing is played until process
    // reads them, and then each note-on is counted although only sixteen can be held.
    for (int i = 0; i < Synth::queueSize - 1; ++i)
        EXPECT_TRUE (synth->queueNote (40 + i % 60, 1.0f, true));
    EXPECT_FALSE (synth->queueNote (100, 1.0f, true)); // full: dropped
    render (*synth, 512, 512);
    EXPECT_EQ (synth->heldNotes.load(), 16);
    EXPECT_EQ (synth->noteOnCount.load(), Synth::queueSize - 1);
    EXPECT_GT (synth->liveGrains.load(), 0);
    EXPECT_TRUE (synth->queueNote (100, 0.0f, false)); // room again once read

    // Prepare stops every grain and note; the reverb starts empty.
    synth->prepare (rate, 256);
    EXPECT_EQ (level (render (*synth, 4096, 256)), 0.0f);
}

TEST (GrainRender, RendersNotesWithATail)
{
    auto source = sineSource (440.0, 4.0);
    // Two touching notes of one pitch: the second restarts it, so the sound carries on.
    std::vector<TimedNote> notes{ { 0.0, 1.0, 60, 1.0f }, { 1.0, 1.0, 60, 1.0f } };
    auto out = renderNotes (source, {}, notes, 120.0, rate);
    // The notes end at beat 2, which is 1 s at 120 BPM, and the fixed tail is added to that.
    EXPECT_EQ (out.getNumSamples(), (int) (rate * 1.0 + rate * offlineTailSeconds));
    // Samples 30000 to 32000 lie inside the second note, so sound here shows that it did restart.
    EXPECT_GT (level (out, 30000, 2000), 0.0f);
    EXPECT_TRUE (allFinite (out));
    EXPECT_TRUE (identical (out, renderNotes (source, {}, notes, 120.0, rate)));

    // Without notes the result is the tail alone, and it is silent. A null source with notes also
    // renders to silence.
    auto silent = renderNotes (source, {}, {}, 120.0, rate);
    EXPECT_EQ (silent.getNumSamples(), (int) (rate * offlineTailSeconds));
    EXPECT_EQ (level (silent), 0.0f);
    EXPECT_EQ (level (renderNotes (nullptr, {}, notes, 120.0, rate)), 0.0f);
}
