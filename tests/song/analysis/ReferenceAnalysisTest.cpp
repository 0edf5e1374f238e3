/*
 * Runs the song analysis on synthesised bands, silence, unusable arguments and real loops, and
 * checks the profile it returns. Most tests configure a band, render it and hand the mono mix to
 * the analysis, either through one helper that can also pass the side signal or directly when the
 * sample count, the tempo hint or the stage callback matters. A hint of 0 asks for an estimated
 * tempo. Buffers go in as raw pointers, so the rendered vectors must stay alive for the length of
 * the call.
 */
#include "support/SignalFixtures.h"
#include "support/TestLibrary.h"

#include "song/analysis/ReferenceAnalysis.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

using namespace sv::song;

namespace
{
// Renders the band afresh on each call, so two calls with the same settings also rely on the
// rendering being repeatable. With stereo false the mono mix is unchanged and only the side signal
// is withheld as a null pointer.
Profile analyseBand (const fixtures::Band& band, double hint = 0.0, bool stereo = true)
{
    const auto audio = band.render();
    const auto mono = audio.mono();
    const auto side = audio.side();
    return analyse (mono.data(), (int) mono.size(), band.rate, hint, stereo ? side.data() : nullptr);
}

// Checks a fixed list of fields, so a new floating-point field in the profile is covered only once
// it is added here. Of the tone it looks at the bands alone.
bool allFinite (const Profile& p)
{
    // Generic because the fields are containers of different types; an empty one counts as finite.
    auto finite = [] (auto&& values)
    {
        for (auto v : values)
            if (!std::isfinite (v))
                return false;
        return true;
    };
    bool ok = std::isfinite (p.bpm) && std::isfinite (p.busy) && std::isfinite (p.brightness) && std::isfinite (p.tonalHold) &&
              std::isfinite (p.subShare) && finite (p.levels) && finite (p.kickPattern) && finite (p.snarePattern) &&
              finite (p.hatPattern) && finite (p.groove.accent) && finite (p.tone.bands) && std::isfinite (p.groove.swing16) &&
              std::isfinite (p.groove.swing8);
    for (const auto& b : p.layerBands)
        ok = ok && finite (b);
    for (const auto& s : p.sections)
        ok = ok && finite (s.levels) && std::isfinite (s.energy);
    return ok;
}

struct TempoCase
{
    double bpm;
    bool sixteenthHats;
};

TEST (ReferenceAnalysis, TempoOfDrumTracks)
{
    // Slow and fast tempos, with and without sixteenth hats, since the hats can change which
    // multiple of the beat is chosen.
    const TempoCase cases[] = { { 85, false }, { 100, true }, { 128, false }, { 150, true }, { 120, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.bpm << (c.sixteenthHats ? " with sixteenth hats" : ""));
        fixtures::Band band;
        band.bpm = c.bpm;
        band.bars = 12;
        band.sixteenthHats = c.sixteenthHats;
        const auto p = analyseBand (band);
        // The tolerance is 1 %, for example 1.28 BPM at 128, so a reading at half or double the
        // tempo fails.
        EXPECT_NEAR (p.bpm, c.bpm, 0.01 * c.bpm);
        EXPECT_TRUE (p.valid);
        EXPECT_EQ (p.key, 0);
        EXPECT_FALSE (p.minor);
        EXPECT_TRUE (p.hasPattern);
        EXPECT_TRUE (allFinite (p));
    }
}

TEST (ReferenceAnalysis, SlowEstimateWithBusyHatsDoubles)
{
    // One band is analysed twice and only the hats differ, so the jump from 70 to 140 can come
    // from nothing else.
    fixtures::Band band;
    band.bpm = 70.0;
    band.bars = 10;
    band.sixteenthHats = true;
    EXPECT_NEAR (analyseBand (band).bpm, 140.0, 1.0);
    band.sixteenthHats = false;
    EXPECT_NEAR (analyseBand (band).bpm, 70.0, 0.5);
}

TEST (ReferenceAnalysis, HintIsTakenAsItIs)
{
    fixtures::Band band;
    band.bpm = 128.0;
    band.bars = 10;
    const auto audio = band.render();
    const auto mono = audio.mono();
    // Every run shares one render, so differences between results come from the hint alone.
    auto run = [&] (double hint) { return analyse (mono.data(), (int) mono.size(), band.rate, hint, nullptr); };
    EXPECT_EQ (run (128.0).bpm, 128.0);
    // The exact comparison shows that the hint is neither rounded nor pulled towards the 128 BPM
    // that the band really plays.
    EXPECT_EQ (run (127.3).bpm, 127.3);
    // A hint of 30 is ignored: the result equals that of the run without a hint.
    EXPECT_EQ (run (30.0).bpm, run (0.0).bpm);
    // A hint too fast for the hop grid cannot lay bars; it is not taken.
    const auto absurd = run (1.0e12);
    EXPECT_EQ (absurd.bpm, run (0.0).bpm);
    EXPECT_TRUE (run (std::numeric_limits<double>::quiet_NaN()).valid);
}

TEST (ReferenceAnalysis, EightSecondGate)
{
    fixtures::Band band;
    band.bars = 5;
    // The second analysis below reads 8 * 44100 samples from this buffer, so the render must
    // supply at least that many.
    const auto audio = band.render (8.0);
    const auto mono = audio.mono();

    // A tenth of a second under the limit, about 348390 samples.
    const int under = (int) (7.9 * 44100.0);
    const auto shortOne = analyse (mono.data(), under, 44100.0, 0.0, nullptr);
    EXPECT_FALSE (shortOne.valid);
    // An input that is turned away reports 90 BPM and 0 seconds, not a partial measurement.
    EXPECT_EQ (shortOne.bpm, 90.0);
    EXPECT_EQ (shortOne.seconds, 0.0);
    EXPECT_FALSE (shortOne.tone.valid);

    // Exactly 8 s must pass, so the limit is inclusive; the tone is then measured even though the
    // profile as a whole stays invalid.
    const auto eight = analyse (mono.data(), 8 * 44100, 44100.0, 0.0, nullptr);
    EXPECT_NEAR (eight.seconds, 8.0, 1e-9);
    EXPECT_TRUE (eight.tone.valid);
    EXPECT_FALSE (eight.valid); // 8 s hold fewer than 8 bars
}

TEST (ReferenceAnalysis, FewBarsKeepTempoToneAndShares)
{
    // 20 seconds at 60 BPM are 5 bars.
    fixtures::Band band;
    band.bpm = 60.0;
    band.bars = 5;
    const auto audio = band.render (20.0);
    const auto mono = audio.mono();
    // The hint pins the tempo, so the bar count (20 s / 4 s per bar = 5) does not hang on the
    // estimate.
    const auto p = analyse (mono.data(), (int) mono.size(), band.rate, 60.0, nullptr);
    EXPECT_FALSE (p.valid);
    EXPECT_EQ (p.bpm, 60.0);
    EXPECT_TRUE (p.tone.valid);
    EXPECT_NE (p.tonalHold, 0.5f);
    EXPECT_TRUE (p.sections.empty());
    EXPECT_FALSE (p.hasPattern);
    EXPECT_FALSE (p.hasLevels);
}

TEST (ReferenceAnalysis, GrooveSectionsAndChordsOfABand)
{
    fixtures::Band band;
    band.bpm = 100.0;
    band.bars = 16;
    band.sixteenthHats = true;
    band.hatSwing = 1.0 / 3.0;
    const auto p = analyseBand (band);
    ASSERT_TRUE (p.valid);
    // No hint is given, so this equality needs the estimate itself to land on exactly 100.
    EXPECT_EQ (p.bpm, 100.0);
    // The swing set on the hats must be read back as the sixteenth swing, between about 0.26 and
    // 0.40.
    EXPECT_NEAR (p.groove.swing16, 1.0f / 3.0f, 0.07f);
    EXPECT_TRUE (p.groove.valid);

    // Sections cover the bars in order, each with a chord per bar from the progression (C F G C).
    ASSERT_FALSE (p.sections.empty());
    // next is the first bar not yet covered, chords counts the bars seen, and fitting counts those
    // with a major chord on C, F or G.
    int next = 0, chords = 0, fitting = 0;
    for (const auto& s : p.sections)
    {
        // Rules out gaps and overlaps: if the first section has 8 bars, the second must start at
        // bar 8.
        EXPECT_EQ (s.startBar, next);
        next += s.bars;
        // These two must stop the test on failure, because the loop below indexes both vectors by
        // the size of the first.
        ASSERT_EQ ((int) s.chordRoots.size(), s.bars);
        ASSERT_EQ ((int) s.chordMinor.size(), s.bars);
        for (size_t i = 0; i < s.chordRoots.size(); ++i, ++chords)
            fitting += (s.chordRoots[i] == 0 || s.chordRoots[i] == 5 || s.chordRoots[i] == 7) && !s.chordMinor[i];
    }
    // As the sections start at bar 0 without gaps, up to two of the 16 bars may be missing, and
    // only at the end.
    EXPECT_GE (next, 14);
    EXPECT_LE (next, 16);
    // One bar may be given a wrong chord.
    EXPECT_GE (fitting, chords - 1);

    // Drums, bass and pad all play; the pad sits on one side, so there is no centred vocal.
    EXPECT_TRUE (p.hasLevels);
    EXPECT_FALSE (p.hasVocals);
    // A level of -100 marks a layer that does not play; index 2, the vocals, is left out here.
    EXPECT_GT (p.levels[0], -100.0f);
    EXPECT_GT (p.levels[1], -100.0f);
    EXPECT_GT (p.levels[3], -100.0f);
}

TEST (ReferenceAnalysis, CentredVoiceAndMonoFiles)
{
    fixtures::Band band;
    band.bpm = 120.0;
    band.bars = 10;
    band.voice = true;
    const auto stereo = analyseBand (band, 120.0, true);
    ASSERT_TRUE (stereo.valid);
    EXPECT_TRUE (stereo.hasVocals);

    // The same band without its side signal: nothing then shows that the voice is centred, so no
    // vocals may be reported in the levels or in any section.
    const auto mono = analyseBand (band, 120.0, false);
    ASSERT_TRUE (mono.valid);
    EXPECT_FALSE (mono.hasVocals);
    EXPECT_EQ (mono.levels[2], -100.0f);
    for (const auto& s : mono.sections)
        EXPECT_FALSE (s.present[2]);
}

TEST (ReferenceAnalysis, OddRatesAndSilenceAreSafe)
{
    for (double rate : { 8000.0, 11025.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        fixtures::Band band;
        band.rate = rate;
        band.bpm = 128.0;
        // Nine bars at 128 BPM last about 16.9 s, enough for both the 8 s and the 8-bar minimum.
        band.bars = 9;
        const auto p = analyseBand (band);
        EXPECT_TRUE (p.valid);
        EXPECT_NEAR (p.bpm, 128.0, 2.0);
        EXPECT_TRUE (allFinite (p));
    }

    // 40 s is well past the length limit, so the silence itself is what gets tested; the same
    // buffer serves as mono and side.
    const std::vector<float> silence (44100 * 40, 0.0f);
    const auto quiet = analyse (silence.data(), (int) silence.size(), 44100.0, 0.0, silence.data());
    EXPECT_TRUE (allFinite (quiet));
    EXPECT_FALSE (quiet.hasVocals);
    EXPECT_FALSE (quiet.tone.valid);

    EXPECT_FALSE (analyse (silence.data(), (int) silence.size(), 0.0, 0.0, nullptr).valid);
    EXPECT_FALSE (analyse (silence.data(), (int) silence.size(), -44100.0, 0.0, nullptr).valid);
    // An infinite or NaN rate ends in the same 90 BPM default as an input that is too short.
    EXPECT_EQ (analyse (silence.data(), (int) silence.size(), std::numeric_limits<double>::infinity(), 0.0, nullptr).bpm, 90.0);
    EXPECT_EQ (analyse (silence.data(), (int) silence.size(), std::numeric_limits<double>::quiet_NaN(), 0.0, nullptr).bpm, 90.0);
    // The count claims a million samples, so the null pointer has to be caught before anything is
    // read.
    EXPECT_FALSE (analyse (nullptr, 1000000, 44100.0, 0.0, nullptr).valid);
}

TEST (ReferenceAnalysis, SameInputSameProfile)
{
    fixtures::Band band;
    band.bars = 10;
    band.voice = true;
    const auto a = analyseBand (band);
    const auto b = analyseBand (band);
    // Exact equality on purpose: the results must repeat to the last bit, not just come close.
    EXPECT_EQ (a.bpm, b.bpm);
    EXPECT_EQ (a.levels, b.levels);
    EXPECT_EQ (a.groove, b.groove);
    ASSERT_EQ (a.sections.size(), b.sections.size());
    for (size_t i = 0; i < a.sections.size(); ++i)
    {
        EXPECT_EQ (a.sections[i].name, b.sections[i].name);
        EXPECT_EQ (a.sections[i].chordRoots, b.sections[i].chordRoots);
        EXPECT_EQ (a.sections[i].levels, b.sections[i].levels);
    }
}

TEST (ReferenceAnalysis, StageCallbackSeesEveryStage)
{
    fixtures::Band band;
    band.bars = 9;
    const auto audio = band.render();
    const auto mono = audio.mono();
    std::vector<std::string> stages;
    // Comparing the whole list checks the order as well as the names, and a stage reported twice
    // would fail too.
    analyse (mono.data(), (int) mono.size(), band.rate, 0.0, nullptr, [&] (const char* s) { stages.push_back (s); });
    EXPECT_EQ (stages, (std::vector<std::string>{ "front end", "tone", "onsets", "tonal", "tempo", "key", "bars", "groove", "sections",
                                                  "layers" }));
}

// Real loops from the test library, mixed when several play together and repeated to 40 s: the
// tempo must be within 4 % of the loops' own (each is one or two bars of 4/4).
TEST (ReferenceAnalysis, TempoOfRealLoops)
{
    const auto library = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (library, "lmms/beats");
    const auto root = library.getChildFile ("lmms");

    // The files of an entry are played together; bars is the length of the loop, from which its
    // true tempo is worked out.
    const struct
    {
        std::vector<const char*> files;
        int bars;
    } loops[] = {
        { { "beats/909beat01.wav" }, 2 },
        { { "beats/break01.wav" }, 1 },
        { { "beats/break02.wav" }, 1 },
        { { "beats/break03.wav" }, 1 },
        { { "beats/electro_beat01.wav" }, 2 },
        { { "beats/electro_beat02.wav" }, 1 },
        { { "beats/house_loop01.wav" }, 1 },
        { { "beats/jungle01.wav" }, 2 },
        { { "beats/rave_hihat01.wav" }, 1 },
        { { "beats/rave_kick01.wav" }, 1 },
        { { "beats/rave_snare01.wav" }, 1 },
        { { "beats/rave_kick02.wav", "beats/rave_snare01.wav", "beats/rave_hihat02.wav", "bassloops/rave_bass01.wav" }, 1 },
        { { "beats/rave_kick01.wav", "beats/rave_hihat01.wav", "bassloops/rave_bass02.wav" }, 1 },
    };
    juce::AudioFormatManager formats;
    // Without registered formats the manager cannot create a reader for any file.
    formats.registerBasicFormats();
    int tried = 0, hits = 0;
    for (const auto& loop : loops)
    {
        // Mix the files (mono, at the first one's rate, cut to the shortest).
        std::vector<float> mix;
        double rate = 0.0;
        for (const auto* name : loop.files)
        {
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (root.getChildFile (name)));
            // A file that cannot be opened, or one at another rate than the first, drops the whole
            // entry, since samples at different rates would not line up in time.
            if (reader == nullptr || (rate > 0.0 && reader->sampleRate != rate))
            {
                mix.clear();
                break;
            }
            rate = reader->sampleRate;
            const int length = (int) reader->lengthInSamples;
            juce::AudioBuffer<float> buffer ((int) reader->numChannels, length);
            reader->read (&buffer, 0, length, 0, true, true);
            // The first file sets the length and later ones can only shorten it.
            if (mix.empty() || (size_t) length < mix.size())
                mix.resize ((size_t) length, 0.0f);
            // Channels are averaged, while the files of an entry are summed at full level.
            for (size_t i = 0; i < mix.size(); ++i)
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    mix[i] += buffer.getSample (c, (int) i) / (float) buffer.getNumChannels();
        }
        if (mix.empty())
            continue;
        // Uses the length after cutting: one bar lasting 2 s gives 4 * 60 / 2 = 120 BPM.
        const double truth = loop.bars * 4 * 60.0 / ((double) mix.size() / rate);
        std::vector<float> song;
        // Only whole copies are appended, so the beat runs on across each join; a 3 s loop ends up
        // at 42 s.
        while (song.size() < (size_t) (40.0 * rate))
            song.insert (song.end(), mix.begin(), mix.end());
        const auto p = analyse (song.data(), (int) song.size(), rate, 0.0, nullptr);
        ++tried;
        // At 120 BPM this accepts readings between 115.2 and 124.8, so half or double tempo is a
        // miss.
        const bool hit = std::abs (p.bpm / truth - 1.0) < 0.04;
        hits += hit;
        if (!hit)
            std::cout << "  tempo miss: " << loop.files[0] << " read " << p.bpm << ", the loop says " << truth << "\n";
    }
    // Keeps the test from passing when not a single loop could be loaded.
    ASSERT_GT (tried, 0);
    std::cout << "  tempo within 4 %: " << hits << " of " << tried << " references\n";
    // One miss among the loops is tolerated.
    EXPECT_GE (hits, tried - 1);
}
} // namespace
