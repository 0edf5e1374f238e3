#include "support/AudioFixtures.h"

#include "song/render/SamplerSources.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sv::song;
namespace
{
/** A temporary folder with a unique name: ctest runs test processes side by side, and a folder
    name picked as "not yet there" can be picked by two of them at once. */
struct TempFolder
{
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-sampler-" + juce::Uuid().toString());
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
    juce::File file (const juce::String& name) const { return dir.getChildFile (name); }
};

constexpr double rate = 48000.0;

SourceContext contextFor (double bpm, double beats)
{
    SourceContext c;
    c.sampleRate = rate;
    c.samplesPerBeat = rate * 60.0 / bpm;
    c.length = (int) (beats * c.samplesPerBeat);
    return c;
}

juce::AudioBuffer<float> silentOut (const SourceContext& c)
{
    juce::AudioBuffer<float> out (2, c.length);
    out.clear();
    return out;
}

juce::AudioBuffer<float> constant (float value, int length)
{
    juce::AudioBuffer<float> b (2, length);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, length);
    return b;
}

/** A sine whose level decays fast, so a voice that starts again from the top is easy to hear. */
juce::AudioBuffer<float> decaying (double hz, double seconds)
{
    juce::AudioBuffer<float> b (2, (int) (seconds * rate));
    for (int i = 0; i < b.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            b.setSample (ch, i, 0.8f * (float) (std::exp (-i / (0.25 * rate)) * std::sin (2 * M_PI * hz * i / rate)));
    return b;
}

juce::String written (const TempFolder& folder, const juce::String& name, const juce::AudioBuffer<float>& audio)
{
    const auto file = folder.file (name);
    EXPECT_TRUE (sv::test::writeTestWav (file, audio, rate));
    return file.getFullPathName();
}

Note note (int pitch, double start, double length, float velocity = 1.0f, bool slide = false, int slice = -1)
{
    Note n;
    n.pitch = pitch;
    n.start = start;
    n.length = length;
    n.velocity = velocity;
    n.slide = slide;
    n.slice = slice;
    return n;
}

double levelAt (const juce::AudioBuffer<float>& b, double seconds, double span = 0.01)
{
    return sv::test::rms (b, 0, (int) (seconds * rate), (int) ((seconds + span) * rate));
}

TEST (SamplerRoot, WeighsTheNameAgainstTheReading)
{
    TempFolder folder;
    juce::AudioBuffer<float> noise (2, (int) rate);
    juce::Random random (3);
    for (int i = 0; i < noise.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            noise.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
    const auto sharpTone = sv::test::sine (440.0 * std::pow (2.0, (61.3 - 69.0) / 12.0), rate, (int) rate);

    const struct
    {
        const char* name;
        const juce::AudioBuffer<float>* audio;
        double defaultRoot;
        double root;
    } cases[] = {
        { "Bass_C.wav", &noise, 36.0, 36.0 },  // untrusted: the C nearest the default
        { "Bass_C1.wav", &noise, 36.0, 36.0 }, // file-name octaves count C3 as 60
        { "Bass_C2.wav", &noise, 36.0, 48.0 },    { "Bass_G.wav", &noise, 36.0, 31.0 },
        { "Bass_F#.wav", &noise, 36.0, 42.0 },                                               // 6 semitones: rounds half away from zero
        { "Noise.wav", &noise, 60.0, 60.0 },      { "Hook_C#.wav", &sharpTone, 60.0, 61.3 }, // a clean reading refines the name to the cent
        { "Hook_D.wav", &sharpTone, 60.0, 62.0 },                                            // a name far from the reading wins
        { "Hook.wav", &sharpTone, 60.0, 61.3 },   { "Hook_C#5.wav", &sharpTone, 60.0, 61.3 },
    };
    for (const auto& c : cases)
    {
        const auto path = written (folder, c.name, *c.audio);
        EXPECT_NEAR (sampleRoot (path, *c.audio, rate, c.defaultRoot), c.root, 0.02) << c.name;
    }
}

TEST (OneShotSource, PlaysEachNoteAtItsPitchFromTheRoot)
{
    TempFolder folder;
    Part track;
    track.kind = PartKind::bass;
    track.samplePath = written (folder, "Sub_A2.wav", sv::test::sine (220.0, rate, (int) (2 * rate)));
    track.notes = { note (69, 2.0, 1.0), note (57, 0.0, 1.0) }; // unsorted on purpose
    const auto context = contextFor (120.0, 8.0);
    auto out = silentOut (context);
    renderOneShotSource (track, context, out);

    EXPECT_NEAR (sv::test::zeroCrossingHz (out, rate, (int) (0.1 * rate), (int) (0.45 * rate)), 220.0, 0.5);
    EXPECT_NEAR (sv::test::zeroCrossingHz (out, rate, (int) (1.1 * rate), (int) (1.45 * rate)), 440.0, 1.0);
    EXPECT_NEAR (levelAt (out, 0.2), 0.85 * 0.5 / std::sqrt (2.0), 0.01);
    EXPECT_NEAR (levelAt (out, 0.55), 0.0, 1e-6); // released by 30 ms after its end
    EXPECT_TRUE (sv::test::allFinite (out));
}

TEST (OneShotSource, ASlidingNoteGlidesOnTheSameVoice)
{
    TempFolder folder;
    Part track;
    track.kind = PartKind::bass;
    track.samplePath = written (folder, "808_A2.wav", decaying (220.0, 3.0));
    const auto context = contextFor (120.0, 8.0);

    // Overlapping notes: the second begins at 0.5 s.
    auto render = [&] (bool slide)
    {
        track.notes = { note (57, 0.0, 1.5), note (62, 1.0, 1.0, 1.0f, slide) };
        auto out = silentOut (context);
        renderOneShotSource (track, context, out);
        return out;
    };
    const auto glided = render (true);
    const auto fresh = render (false);

    // Gliding: the sound keeps decaying past the join, and has reached the new pitch after 70 ms.
    EXPECT_LT (levelAt (glided, 0.52), levelAt (glided, 0.45));
    EXPECT_NEAR (sv::test::zeroCrossingHz (glided, rate, (int) (0.6 * rate), (int) (0.95 * rate)), 293.66, 1.5);
    const double midGlide = sv::test::zeroCrossingHz (glided, rate, (int) (0.51 * rate), (int) (0.56 * rate));
    EXPECT_GT (midGlide, 225.0);
    EXPECT_LT (midGlide, 290.0);
    // No new attack: nothing dips to silence at the join.
    EXPECT_GT (levelAt (glided, 0.499, 0.002), 0.05);

    // Fresh: the second note starts again from the loud top of the sample.
    EXPECT_GT (levelAt (fresh, 0.55), 1.5 * levelAt (fresh, 0.45));
    EXPECT_NEAR (sv::test::zeroCrossingHz (fresh, rate, (int) (0.6 * rate), (int) (0.95 * rate)), 293.66, 1.5);
}

TEST (OneShotSource, ASlideAfterAGapStartsANewVoice)
{
    TempFolder folder;
    Part track;
    track.kind = PartKind::bass;
    track.samplePath = written (folder, "808_A2.wav", decaying (220.0, 3.0));
    const auto context = contextFor (120.0, 8.0);
    // The first note ends at 0.25 s; the sliding one starts 50 ms later.
    track.notes = { note (57, 0.0, 0.5), note (62, 0.6, 1.0, 1.0f, true) };
    auto out = silentOut (context);
    renderOneShotSource (track, context, out);
    EXPECT_EQ (out.getSample (0, (int) (0.3 * rate)), 0.0f); // the attack starts from silence
    EXPECT_GT (levelAt (out, 0.31), 0.35);                   // from the top of the sample
    EXPECT_NEAR (sv::test::zeroCrossingHz (out, rate, (int) (0.31 * rate), (int) (0.5 * rate)), 293.66, 1.5);
}

TEST (OneShotSource, NotesAreCutAtTheRenderLength)
{
    TempFolder folder;
    Part track;
    track.kind = PartKind::lead;
    track.name = "hook";
    track.samplePath = written (folder, "Hook_A3.wav", sv::test::sine (220.0, rate, (int) (4 * rate)));
    track.notes = { note (57, 3.5, 4.0), note (60, 9.0, 1.0) }; // the second lies past the end
    const auto context = contextFor (120.0, 4.0);
    auto out = silentOut (context);
    renderOneShotSource (track, context, out);
    EXPECT_EQ (out.getNumSamples(), context.length);
    EXPECT_GT (levelAt (out, 1.9), 0.1); // the hook's root 57 is read from the audio
    EXPECT_NEAR (sv::test::zeroCrossingHz (out, rate, (int) (1.8 * rate), (int) (1.99 * rate)), 220.0, 1.0);
}

TEST (SamplerSources, MissingOrTooShortSamplesAddNothing)
{
    TempFolder folder;
    const auto context = contextFor (120.0, 4.0);
    const auto tiny = written (folder, "tiny.wav", sv::test::sine (220.0, rate, 64));
    const auto junk = folder.file ("junk.wav");
    junk.replaceWithText ("not audio");
    for (const auto& path : { tiny, junk.getFullPathName(), folder.file ("missing.wav").getFullPathName(), juce::String() })
    {
        Part track;
        track.kind = PartKind::bass;
        track.samplePath = path;
        track.notes = { note (60, 0.0, 1.0) };
        for (auto* source : { &renderOneShotSource, &renderResoundSource, &renderChopSource })
        {
            auto out = silentOut (context);
            source (track, context, out);
            EXPECT_EQ (sv::test::peak (out), 0.0f) << path;
        }
    }
}

TEST (ResoundSource, OverlappingNotesAllSound)
{
    TempFolder folder;
    Part track;
    track.kind = PartKind::chords;
    track.resound = true;
    track.samplePath = written (folder, "pad.wav", constant (0.5f, (int) rate));
    const auto context = contextFor (120.0, 8.0);
    track.notes = { note (60, 0.0, 1.0, 0.8f), note (64, 0.0, 1.0, 0.8f), note (67, 0.0, 1.0, 0.8f) };
    auto out = silentOut (context);
    renderResoundSource (track, context, out);

    EXPECT_NEAR (out.getSample (0, (int) (0.2 * rate)), 3 * 0.55 * 0.8 * 0.5, 1e-3);
    EXPECT_NEAR (out.getSample (1, (int) (0.2 * rate)), 3 * 0.55 * 0.8 * 0.5, 1e-3);
    // 3 ms attack and 90 ms release around the note's half second.
    EXPECT_NEAR (out.getSample (0, 72), 0.5 * 3 * 0.55 * 0.8 * 0.5, 1e-3);
    EXPECT_NEAR (out.getSample (0, 24000 + 2160), 0.5 * 3 * 0.55 * 0.8 * 0.5, 1e-3);
    EXPECT_EQ (out.getSample (0, 24000 + 4320), 0.0f);
}

TEST (ResoundSource, ReadsTheSampleFasterForHigherNotes)
{
    TempFolder folder;
    Part track;
    track.resound = true;
    track.samplePath = written (folder, "pad.wav", constant (0.5f, (int) rate)); // one second, root 60
    const auto context = contextFor (60.0, 8.0);
    track.notes = { note (72, 0.0, 4.0), note (60, 2.0, 4.0) };
    auto out = silentOut (context);
    renderResoundSource (track, context, out);
    // An octave up the one-second sample lasts half a second.
    EXPECT_GT (std::abs (out.getSample (0, (int) (0.49 * rate))), 0.2f);
    EXPECT_EQ (out.getSample (0, (int) (0.51 * rate)), 0.0f);
    EXPECT_GT (std::abs (out.getSample (0, (int) (2.99 * rate))), 0.2f);
    EXPECT_EQ (out.getSample (0, (int) (3.01 * rate)), 0.0f);
}

/** Four half-second slices at levels 0.1, 0.2, 0.3 and 0.4, so a level tells which slice played. */
struct ChopFixture
{
    TempFolder folder;
    Part track;
    SourceContext context = contextFor (60.0, 16.0);

    ChopFixture()
    {
        juce::AudioBuffer<float> steps (2, (int) (2 * rate));
        for (int i = 0; i < steps.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                steps.setSample (ch, i, 0.1f * (float) (1 + i / (int) (0.5 * rate)));
        track.kind = PartKind::lead;
        track.samplePath = written (folder, "steps.wav", steps);
        for (int k = 0; k < 4; ++k)
            track.chops.push_back ({ 0.5 * k, 0.5, 0.0 });
    }

    /** The slice heard in the middle of each one-beat note at beats 0, 1, 2 ...; -1 for silence. */
    std::vector<int> slicesPlayed()
    {
        auto out = silentOut (context);
        renderChopSource (track, context, out);
        std::vector<int> played;
        for (size_t n = 0; n < track.notes.size(); ++n)
        {
            const float v = out.getSample (0, (int) ((n + 0.25) * context.samplesPerBeat));
            played.push_back (v == 0.0f ? -1 : (int) std::lround (v / 0.1f) - 1);
        }
        return played;
    }
};

TEST (ChopSource, ANoteWithASlicePlaysThatSlice)
{
    ChopFixture f;
    f.track.notes = { note (40, 0, 0.5, 1.0f, false, 2), note (90, 1, 0.5, 1.0f, false, 0), note (60, 2, 0.5, 1.0f, false, 3) };
    EXPECT_EQ (f.slicesPlayed(), (std::vector<int>{ 2, 0, 3 }));
}

TEST (ChopSource, NotesWithoutASliceTakeTurns)
{
    ChopFixture f;
    // No pitched slice: in turn; an index out of range falls back to the turn.
    f.track.notes = { note (60, 0, 0.5), note (60, 1, 0.5, 1.0f, false, 9),
                      note (60, 2, 0.5), note (60, 3, 0.5, 1.0f, false, 1),
                      note (60, 4, 0.5), note (60, 5, 0.5) };
    EXPECT_EQ (f.slicesPlayed(), (std::vector<int>{ 0, 1, 2, 1, 3, 0 }));

    // Pitched slices 1 and 3: the turn is spread by pitch, (turn + 3 x pitch) mod 2.
    f.track.chops[1].pitch = 60.0;
    f.track.chops[3].pitch = 60.0;
    f.track.notes = { note (60, 0, 0.5), note (60, 1, 0.5), note (61, 2, 0.5), note (61, 3, 0.5) }; // turns 0 to 3
    EXPECT_EQ (f.slicesPlayed(), (std::vector<int>{ 1, 3, 3, 1 }));
}

TEST (ChopSource, ASliceMovesAtMostSixSemitones)
{
    TempFolder folder;
    Part track;
    track.kind = PartKind::lead;
    track.samplePath = written (folder, "vox.wav", sv::test::sine (220.0, rate, (int) (2 * rate)));
    track.chops = { { 0.0, 1.5, 57.0 } };
    const auto context = contextFor (60.0, 8.0);

    const struct
    {
        int pitch;
        double hz;
    } cases[] = { { 72, 220.0 * std::pow (2.0, 3.0 / 12.0) }, // 15 semitones fold to 3
                  { 45, 220.0 },
                  { 51, 220.0 * std::pow (2.0, 6.0 / 12.0) },
                  { 50, 220.0 * std::pow (2.0, 5.0 / 12.0) } };
    for (const auto& c : cases)
    {
        track.notes = { note (c.pitch, 0.0, 1.0, 0.5f) };
        auto out = silentOut (context);
        renderChopSource (track, context, out);
        EXPECT_NEAR (sv::test::zeroCrossingHz (out, rate, (int) (0.1 * rate), (int) (0.5 * rate)), c.hz, 0.5) << c.pitch;
        EXPECT_NEAR (levelAt (out, 0.2), 0.5 * 0.5 / std::sqrt (2.0), 0.01);
    }

    // The played length is the slice's at its rate, or the note's when shorter.
    track.notes = { note (69, 0.0, 4.0) }; // up 12: rate 1, 1.5 s
    auto out = silentOut (context);
    renderChopSource (track, context, out);
    EXPECT_GT (levelAt (out, 1.4), 0.1);
    EXPECT_EQ (levelAt (out, 1.51), 0.0);
}

TEST (ChopSource, FindsItsOwnChopsWhenTheTrackHasNone)
{
    TempFolder folder;
    Part track;
    track.kind = PartKind::lead;
    track.samplePath = written (folder, "take.wav", sv::test::sine (220.0, rate, (int) rate));
    track.notes = { note (57, 0.0, 0.25), note (60, 1.0, 0.25), note (64, 2.0, 0.25) };
    const auto context = contextFor (120.0, 8.0);
    auto out = silentOut (context);
    renderChopSource (track, context, out);
    for (int n = 0; n < 3; ++n)
        EXPECT_GT (levelAt (out, n * 0.5 + 0.05), 0.1) << n;
    EXPECT_TRUE (track.chops.empty()); // the track itself is left alone
}
} // namespace
