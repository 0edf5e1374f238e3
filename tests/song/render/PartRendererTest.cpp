/*
 * Renders whole tracks from small hand-made songs and checks the resulting buffers. The helpers
 * supply a two-bar song, a plain bass part and 48000 Hz settings, and each test changes one or two
 * things about them. renderPart sizes the output buffer itself and returns false only when the
 * callback asks it to stop, so a missing tempo or source returns true with an empty or silent
 * buffer. Many expected values are exact zeros or exact matches, which works because rendering is
 * repeatable.
 */
#include "song/render/PartRenderer.h"

#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sv::song;

namespace
{
constexpr double rate = 48000.0;

Song shortSong (double bpm = 120.0)
{
    Song s;
    s.bpm = bpm;
    s.sections = { { "verse", 0, 2, 0.5f } };
    return s;
}

Part bassLine()
{
    Part p;
    p.name = "bass";
    p.kind = PartKind::bass;
    // One note on each beat of the two bars, each 0.9 beats long so that it ends before the next.
    for (int beat = 0; beat < 8; ++beat)
        p.notes.push_back ({ (double) beat, 0.9, 40, 0.9f });
    return p;
}

RenderSettings settings()
{
    RenderSettings s;
    s.sampleRate = rate;
    return s;
}

bool same (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Sizes are compared first, which keeps the sample loop in range for both buffers. The samples
    // must then match exactly, and a NaN would count as a difference because it isn't equal to
    // itself.
    if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;
    return true;
}
} // namespace

TEST (PartRenderer, LengthCoversTheSongAndTwoBars)
{
    auto song = shortSong();
    // Eight beats of song plus eight of tail at 24000 samples a beat: 384000 samples, or 8 s.
    EXPECT_EQ (renderLength (song, rate), (2 * 4 + 8) * 24000);
    song.sections.clear();
    EXPECT_EQ (renderLength (song, rate), 8 * 24000) << "a song without sections renders two bars";
    song.bpm = 0.0;
    EXPECT_EQ (renderLength (song, rate), -1);

    // Starts with 10 samples, so the checks below prove that the buffer was emptied and not merely
    // left alone.
    juce::AudioBuffer<float> out (2, 10);
    for (double bpm : { 0.0, -90.0, std::nan (""), std::numeric_limits<double>::infinity() })
    {
        EXPECT_TRUE (renderPart (shortSong (bpm), bassLine(), settings(), out, {})) << "no tempo is silence, not a cancel";
        EXPECT_EQ (out.getNumSamples(), 0);
    }

    auto huge = shortSong (0.001); // ages of audio at a crawl: more than a buffer can hold
    // At 0.001 BPM one beat is 60000 s, or 2.88 billion samples, more than an int holds. The
    // render must throw rather than go on with a wrapped length.
    EXPECT_THROW (renderPart (huge, bassLine(), settings(), out, {}), std::bad_alloc);
}

TEST (PartRenderer, TrackSeedIsFnv1aOverUtf8)
{
    EXPECT_EQ (trackSeed (""), 0x811c9dc5u);
    EXPECT_EQ (trackSeed ("a"), 0xe40c292cu);
    EXPECT_EQ (trackSeed ("foobar"), 0xbf9cf968u);
}

TEST (PartRenderer, GrooveMovesOnlyGridNotes)
{
    Groove g;
    g.valid = true;
    g.amount = 0.5f;
    g.humanizeMs = 0.0f; // no jitter, so positions are exact
    g.snareLate = 0.4f;
    g.swing16 = 0.3f;
    g.accent[2] = 0.0f;
    // The checks below find the notes by index, so their order matters. The note at 0.6 beats is
    // 2.4 sixteenths in, 0.4 from the nearest grid step.
    std::vector<Note> notes = {
        { 1.0, 0.1, 38, 0.8f },  // snare on beat 2: later by 0.4 x 0.5 / 4 beats
        { 1.5, 0.1, 38, 0.8f },  // off the beat: no swing8 set, stays
        { 0.25, 0.1, 36, 0.8f }, // odd sixteenth: swing16
        { 0.6, 0.1, 36, 0.8f },  // more than 0.2 sixteenths off the grid: untouched
        { 0.5, 0.1, 42, 1.0f },  // hi-hat on step 2, accent 0: quieter by 35 % x amount
    };
    auto grooved = notes;
    applyGroove (grooved, g, 120.0);
    // 0.4 * 0.5 / 4 = 0.05, so the snare moves to 1.05; the swung note below moves by 0.0375 to
    // 0.2875.
    EXPECT_NEAR (grooved[0].start, 1.0 + 0.4 * 0.5 / 4.0, 1e-7); // the groove holds floats
    EXPECT_NEAR (grooved[1].start, 1.5, 1e-12);
    EXPECT_NEAR (grooved[2].start, 0.25 + 0.3 * 0.5 / 4.0, 1e-7);
    EXPECT_EQ (grooved[3].start, 0.6);
    EXPECT_EQ (grooved[3].velocity, 0.8f);
    // 1 - 0.35 * 0.5 = 0.825. Humanising adds at most 0.03, which the tolerance of 0.035 covers.
    EXPECT_NEAR (grooved[4].velocity, 1.0 - 0.35 * 0.5, 0.035); // plus up to 6 % x amount of humanising

    // A default groove and one with amount 0 must both leave every note exactly as it was.
    for (auto off : { Groove{}, [g]
                      {
                          auto x = g;
                          x.amount = 0.0f;
                          return x;
                      }() })
    {
        auto untouched = notes;
        applyGroove (untouched, off, 120.0);
        EXPECT_EQ (untouched, notes);
    }
}

TEST (PartRenderer, FinishingStepsShapeTheTrack)
{
    const auto song = shortSong();
    juce::AudioBuffer<float> centre, left, shaped, again;
    ASSERT_TRUE (renderPart (song, bassLine(), settings(), centre, {}));
    ASSERT_EQ (centre.getNumChannels(), 2);
    EXPECT_EQ (centre.getNumSamples(), renderLength (song, rate));
    EXPECT_GT (centre.getMagnitude (0, 0, centre.getNumSamples()), 0.05f);

    ASSERT_TRUE (renderPart (song, bassLine(), settings(), again, {}));
    EXPECT_TRUE (same (centre, again)) << "the same track renders the same every time";

    auto panned = bassLine();
    panned.pan = -1.0f;
    ASSERT_TRUE (renderPart (song, panned, settings(), left, {}));
    // Hard left makes the right channel exactly zero and leaves the left at its centred level,
    // with no boost to make up for the lost side.
    EXPECT_EQ (left.getMagnitude (1, 0, left.getNumSamples()), 0.0f);
    for (int i = 0; i < left.getNumSamples(); i += 101)
        ASSERT_NEAR (left.getSample (0, i), centre.getSample (0, i), 1e-6);

    auto matched = song;
    matched.mixShaped = true;
    matched.matchGainDb = -6.0f; // all equaliser gains 0: only the level moves
    ASSERT_TRUE (renderPart (matched, bassLine(), settings(), shaped, {}));
    // 10 to the power of -0.3 is the factor for -6 dB, since -6 / 20 = -0.3.
    for (int i = 0; i < shaped.getNumSamples(); i += 101)
        ASSERT_NEAR (shaped.getSample (0, i), centre.getSample (0, i) * std::pow (10.0f, -0.3f), 1e-6);

    auto edited = bassLine();
    // The 1024 units span one bar, so 256 make a beat. At 120 BPM the bar is the 96000 samples
    // checked below.
    edited.silent.add (0, 1024); // the whole first bar
    juce::AudioBuffer<float> quiet;
    ASSERT_TRUE (renderPart (song, edited, settings(), quiet, {}));
    EXPECT_EQ (quiet.getMagnitude (0, 96000), 0.0f);
}

TEST (PartRenderer, SilenceStaysSilentAndCancelStopsAnEngineTrack)
{
    auto song = shortSong();
    auto noNotes = bassLine();
    noNotes.notes.clear();
    // Grain and flip are set to show that they add no sound of their own to a track without notes.
    noNotes.grainAmount = 1.0f;
    noNotes.flipSeed = 3;
    juce::AudioBuffer<float> out;
    ASSERT_TRUE (renderPart (song, noNotes, settings(), out, {}));
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);

    // A reused buffer full of old sound, of the same, a larger or a smaller size, comes back
    // silent from a track that only adds into it (effect hits, here none).
    Part noHits;
    noHits.name = "fx";
    noHits.kind = PartKind::transitions;
    const int length = out.getNumSamples();
    for (const int previous : { length, 3 * length, length / 2 })
    {
        juce::AudioBuffer<float> reused (2, previous);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (reused.getWritePointer (ch), 0.5f, previous);
        ASSERT_TRUE (renderPart (song, noHits, settings(), reused, {}));
        ASSERT_EQ (reused.getNumSamples(), length);
        EXPECT_EQ (reused.getMagnitude (0, length), 0.0f) << previous;
    }

    Part chords;
    chords.name = "chords";
    chords.kind = PartKind::chords;
    chords.notes = { { 0.0, 4.0, 60, 0.8f }, { 0.0, 4.0, 64, 0.8f } };
    int asked = 0;
    // A callback that returns true cancels the render, and renderPart then returns false. The
    // counter shows that it stops at the first request.
    EXPECT_FALSE (renderPart (song, chords, settings(), out,
                              [&]
                              {
                                  ++asked;
                                  return true;
                              }));
    EXPECT_EQ (asked, 1) << "asked after the first block";
    // A callback that keeps returning false lets the same track run to its end.
    EXPECT_TRUE (renderPart (song, chords, settings(), out, [&] { return false; }));
}

TEST (PartRenderer, DispatchPlaysRecordingsAndGrainsFromTheirFiles)
{
    sv::test::TempFolder tmp;
    const auto wav = tmp.file ("tone.wav");
    ASSERT_TRUE (sv::test::writeTestWav (wav, sv::test::sine (220.0, rate, (int) rate * 2), rate));
    const auto song = shortSong(); // 16 beats at 120 BPM: 8 s

    // A recording plays from the song start; a capitalised name is not a recording.
    Part vocal;
    vocal.kind = PartKind::lead;
    vocal.name = "vocal (take 1)";
    vocal.samplePath = wav.getFullPathName();
    juce::AudioBuffer<float> out;
    ASSERT_TRUE (renderPart (song, vocal, settings(), out, {}));
    EXPECT_GT (out.getMagnitude (0, 0, (int) rate), 0.05f);
    // Looks at the second from 3 s to 4 s, well after the recording ends, so a looped file would
    // fail.
    EXPECT_EQ (out.getMagnitude (0, (int) rate * 3, (int) rate), 0.0f) << "the two-second recording ends";

    // A granular track sounds from its note and stops about 4 s after the note's end.
    Part grains;
    grains.kind = PartKind::pad;
    grains.name = "texture";
    grains.samplePath = wav.getFullPathName();
    grains.grains = "{}";
    grains.notes = { { 0.0, 1.0, 60, 0.9f } }; // one beat: ends at 0.5 s
    ASSERT_TRUE (renderPart (song, grains, settings(), out, {}));
    EXPECT_GT (out.getMagnitude (0, (int) (rate * 0.5)), 0.0f);
    // The note ends at 0.5 s and its tail about 4 s later, at 4.5 s. Checking from 4.6 s to the
    // end leaves 0.1 s of margin.
    EXPECT_EQ (out.getMagnitude (0, (int) (rate * 4.6), out.getNumSamples() - (int) (rate * 4.6)), 0.0f);

    Part missing = grains;
    missing.samplePath = tmp.file ("none.wav").getFullPathName();
    ASSERT_TRUE (renderPart (song, missing, settings(), out, {}));
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f) << "an unusable source renders silence";
}

TEST (PartRenderer, SampleTracksPlayOnTheirSamplers)
{
    sv::test::TempFolder tmp;
    // 65.41 Hz is the pitch of C2, so the tone agrees with the note in the file name.
    const auto wav = tmp.file ("bass C2.wav");
    ASSERT_TRUE (sv::test::writeTestWav (wav, sv::test::sine (65.41, rate, (int) rate), rate));
    const auto song = shortSong();
    struct Case
    {
        sv::song::PartKind kind;
        const char* name;
        bool resound;
    };
    using enum sv::song::PartKind;
    for (const auto& c :
         { Case{ bass, "bass", false }, Case{ lead, "hook", false }, Case{ chords, "chords", true }, Case{ lead, "melody", false } })
    {
        auto p = bassLine();
        p.kind = c.kind;
        p.name = c.name;
        p.resound = c.resound;
        p.samplePath = wav.getFullPathName();
        // A new buffer for each case, so a silent one can't pass on sound left by the case before.
        juce::AudioBuffer<float> out;
        ASSERT_TRUE (renderPart (song, p, settings(), out, {}));
        EXPECT_GT (out.getMagnitude (0, 0, 4 * 24000), 0.01f) << c.name;
    }
}
