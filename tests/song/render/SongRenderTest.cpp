/*
 * Renders small songs into a temporary folder with renderSong, then compares the files on disk and
 * the filled Rendered with what the song asks for. smallSong builds the usual input, readWav loads
 * a written file back, and rmsDb measures the mix. Two tests also render single tracks with
 * renderPart and compare them sample by sample with the stems, so the expected audio comes from
 * the renderer and not from stored files. The others cover cancelling, bad tempo, threads and the
 * tone-match gains. A test's TempFolder has to outlive the reading of its files, because its
 * destructor deletes them.
 */
#include "song/render/SongRender.h"
#include "song/render/PartRenderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace sv::song;

namespace
{
struct TempFolder
{
    // createTempFile only picks an unused name and creates nothing, so the constructor still has
    // to make the directory.
    juce::File dir = juce::File::createTempFile ("render");
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
};

// Four bars at 120 BPM with a bass and a drum note on each of the 16 beats. The slash and colon in
// the title are there to exercise the file naming.
Song smallSong()
{
    Song s;
    s.title = "rain/on: glass";
    s.bpm = 120.0;
    s.sections = { { "intro", 0, 2, 0.4f }, { "verse", 2, 2, 0.7f } };
    Part bass;
    bass.name = "bass";
    bass.kind = PartKind::bass;
    Part drums;
    drums.name = "drums";
    drums.kind = PartKind::drums;
    for (int beat = 0; beat < 16; ++beat)
    {
        bass.notes.push_back ({ (double) beat, 0.8, beat % 4 == 0 ? 36 : 43, 0.9f });
        drums.notes.push_back ({ (double) beat, 0.25, beat % 2 == 0 ? 36 : 38, 0.9f });
    }
    s.parts = { bass, drums };
    return s;
}

struct Wav
{
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    int bits = 0;
    int channels = 0;
};

// Returns a default Wav, with rate 0 and no channels, when the file is missing or no format can
// read it, so the caller's checks on rate and channels fail.
Wav readWav (const juce::File& f)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f));
    Wav w;
    if (reader == nullptr)
        return w;
    w.rate = reader->sampleRate;
    w.bits = (int) reader->bitsPerSample;
    w.channels = (int) reader->numChannels;
    w.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&w.audio, 0, w.audio.getNumSamples(), 0, true, true);
    return w;
}

// Mean square over both channels in decibels; 10 x log10 of the mean square equals 20 x log10 of
// the RMS. The buffer needs two channels and at least one sample, and pure silence gives minus
// infinity.
double rmsDb (const juce::AudioBuffer<float>& b)
{
    double sum = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            sum += (double) b.getSample (ch, i) * b.getSample (ch, i);
    return 10.0 * std::log10 (sum / (2.0 * b.getNumSamples()));
}
} // namespace

TEST (SongRender, WritesTheFolderItPromises)
{
    TempFolder tmp;
    const auto song = smallSong();
    Rendered r;
    std::vector<float> progress;
    ASSERT_TRUE (renderSong (song, RenderSettings{}, tmp.dir, r, [&] (float f) { progress.push_back (f); }, {}));

    ASSERT_EQ (r.stems.size(), 2u);
    EXPECT_EQ (r.stems[0], tmp.dir.getChildFile ("stems/01 bass.wav"));
    EXPECT_EQ (r.stems[1], tmp.dir.getChildFile ("stems/02 drums.wav"));
    EXPECT_EQ (r.mix, tmp.dir.getChildFile ("rain-on- glass - full mix.wav")) << "separators and colons become dashes";
    EXPECT_EQ (r.midi, tmp.dir.getChildFile ("rain-on- glass.mid"));
    EXPECT_TRUE (r.midi.existsAsFile());
    // Two stems and the mix make three equal steps, reported in rising order and ending at exactly
    // 1.
    EXPECT_EQ (progress, (std::vector<float>{ 1.0f / 3.0f, 2.0f / 3.0f, 1.0f }));

    const auto length = renderLength (song, 48000.0);
    for (const auto& f : { r.stems[0], r.stems[1], r.mix })
    {
        const auto w = readWav (f);
        SCOPED_TRACE (f.getFileName());
        EXPECT_EQ (w.channels, 2);
        EXPECT_EQ (w.bits, 24);
        EXPECT_EQ (w.rate, 48000.0);
        EXPECT_EQ (w.audio.getNumSamples(), length);
    }
    // The level checks below dereference mixAudio, so a null has to end the test here.
    ASSERT_NE (r.mixAudio, nullptr);
    EXPECT_EQ (r.mixAudio->getNumSamples(), length);

    // Level: under the -1 dB ceiling, and near the -16 dB target unless the limiter pulled it down.
    const float ceiling = std::pow (10.0f, -1.0f / 20.0f);
    // The ceiling is about 0.891 as a linear peak; the small margin allows for float rounding.
    EXPECT_LE (r.mixAudio->getMagnitude (0, (int) length), ceiling + 1e-4f);
    const double level = rmsDb (*r.mixAudio);
    EXPECT_LT (level, -15.0);
    // The lower bound drops by the reported makeup: with 2 dB of makeup the level may go down to
    // -19 dB. The extra 1 dB is tolerance.
    EXPECT_GT (level, -16.0 - 1.0 - r.playbackMakeupDb);
    EXPECT_GE (r.playbackMakeupDb, 0.0f);
    for (const float g : r.matchEqDb)
        EXPECT_EQ (g, 0.0f) << "no reference, no tone match";

    // The re-toned stems sum to the mix at its target level (before the limiter), peaks at 0.79.
    juce::AudioBuffer<float> sum (2, (int) length);
    sum.clear();
    for (const auto& f : r.stems)
    {
        const auto w = readWav (f);
        for (int ch = 0; ch < 2; ++ch)
            sum.addFrom (ch, 0, w.audio, ch, 0, (int) length);
    }
    EXPECT_LE (sum.getMagnitude (0, (int) length), 0.79f + 1e-3f);

    const auto plan = juce::JSON::parse (r.plan.loadFileAsString());
    auto* o = plan.getDynamicObject();
    // A plan that fails to parse, or isn't a JSON object, gives null here.
    ASSERT_NE (o, nullptr);
    juce::StringArray keys;
    for (auto& p : o->getProperties())
        keys.add (p.name.toString());
    // JUCE keeps an object's properties in the order they were read, so this checks the order in
    // the file as well as the names.
    EXPECT_EQ (keys.joinIntoString (","), "title,bpm,key,sections,stems,midi,mix");
    EXPECT_EQ (plan["key"].toString(), "C major");
    // The second section starts at bar 2, and 2 bars x 4 beats is beat 8.
    EXPECT_EQ ((int) plan["sections"][1]["beat"], 8);
    EXPECT_EQ (plan["stems"].size(), 2);
    EXPECT_TRUE (r.plan.loadFileAsString().contains ("\r\n"));
}

TEST (SongRender, EmptySongAndBadTempo)
{
    TempFolder tmp;
    Song song;
    song.title = "nothing";
    song.bpm = 100.0;
    song.sections = { { "intro", 0, 1, 0.2f } };
    Rendered r;
    // A song without parts is still a valid render: it gives a silent mix and a plan but no stems.
    // Both callbacks are empty std::functions here, so they are optional.
    ASSERT_TRUE (renderSong (song, RenderSettings{}, tmp.dir, r, {}, {}));
    EXPECT_TRUE (r.stems.empty());
    EXPECT_NEAR (r.matchGainDb, 22.0824f, 1e-4f);
    EXPECT_EQ (r.playbackMakeupDb, 0.0f);
    ASSERT_NE (r.mixAudio, nullptr);
    EXPECT_EQ (r.mixAudio->getMagnitude (0, r.mixAudio->getNumSamples()), 0.0f);
    // At 100 BPM a beat is 0.6 s, or 28800 samples at 48 kHz. One bar of 4 beats plus 8 more beats
    // after the song gives 12 x 28800 = 345600 samples.
    EXPECT_EQ (r.mixAudio->getNumSamples(), (1 * 4 + 8) * 28800);
    EXPECT_TRUE (r.plan.existsAsFile());

    // NaN compares false with everything, so a plain "bpm <= 0" test would let it through; that's
    // why it is tried beside zero and a negative tempo.
    for (double bpm : { 0.0, -1.0, std::nan ("") })
    {
        song.bpm = bpm;
        Rendered bad;
        EXPECT_FALSE (renderSong (song, RenderSettings{}, tmp.dir.getChildFile ("bad"), bad, {}, {}));
    }
}

TEST (SongRender, CancelAfterTheFirstStemLeavesOnlyThatStem)
{
    TempFolder tmp;
    auto song = smallSong();
    song.parts[1].name = "bass"; // two tracks of one name still get two files
    Rendered r;
    int asked = 0;
    // The callback says stop the first time it is asked, yet the first stem must be there
    // afterwards: a cancel takes effect between tracks, once the current stem is written.
    EXPECT_FALSE (renderSong (song, RenderSettings{}, tmp.dir, r, {}, [&] { return ++asked >= 1; }));
    EXPECT_TRUE (tmp.dir.getChildFile ("stems/01 bass.wav").existsAsFile());
    EXPECT_FALSE (tmp.dir.getChildFile ("stems/02 bass.wav").existsAsFile());
    EXPECT_FALSE (tmp.dir.getChildFile ("plan.json").existsAsFile());
    // The search doesn't go into subfolders, so the kept stem isn't counted; no mix, MIDI or plan
    // may remain at the top level.
    EXPECT_EQ (tmp.dir.findChildFiles (juce::File::findFiles, false).size(), 0);

    Rendered full;
    // Renders again into the same folder, so the stem left by the cancelled run must not get in
    // the way.
    ASSERT_TRUE (renderSong (song, RenderSettings{}, tmp.dir, full, {}, {}));
    EXPECT_EQ (full.stems[1].getFileName(), "02 bass.wav");
}

TEST (SongRender, ToneMatchGainsAndWorkers)
{
    Tone reference, mix;
    reference.valid = mix.valid = true;
    reference.bands[4] = 20.0f;
    auto g = matchGains (reference, mix, 48000.0);
    // A 20 dB difference in one band gives 5 dB there and 2.5 dB in each neighbour. That fits
    // weights of 1/4, 1/2, 1/4 followed by halving: 20 x 1/2 x 1/2 = 5 and 20 x 1/4 x 1/2 = 2.5.
    EXPECT_FLOAT_EQ (g[4], 5.0f);
    EXPECT_FLOAT_EQ (g[3], 2.5f);
    EXPECT_FLOAT_EQ (g[5], 2.5f);
    EXPECT_FLOAT_EQ (g[0], 0.0f);

    // A 40 dB difference everywhere would halve to 20 dB, so the 6 dB limit decides the result.
    reference.bands.fill (40.0f);
    g = matchGains (reference, mix, 48000.0);
    for (const float x : g)
        EXPECT_FLOAT_EQ (x, 6.0f);
    // At 32 kHz the signal ends at 16 kHz, and the top band must then get no gain although its
    // difference is as large as the others'.
    g = matchGains (reference, mix, 32000.0);
    EXPECT_FLOAT_EQ (g[9], 0.0f);

    // The expected count is the logical processors less two, held between 0 and 3: one processor
    // gives 0, four give 2, and 64 still give 3.
    const std::pair<int, int> workers[] = { { 1, 0 }, { 2, 0 }, { 3, 1 }, { 4, 2 }, { 5, 3 }, { 8, 3 }, { 64, 3 } };
    for (auto [logical, extra] : workers)
        EXPECT_EQ (retoneExtraWorkers (logical), extra) << logical;
}

TEST (SongRender, ReferenceToneShapesMixAndStemsAlike)
{
    TempFolder tmp;
    auto song = smallSong();
    song.refTone.valid = true;
    song.refTone.rms = -12.0f;
    song.refTone.bands = { 6, 6, 3, 0, 0, 0, -3, -6, -9, -12 };
    Rendered r;
    ASSERT_TRUE (renderSong (song, RenderSettings{}, tmp.dir, r, {}, {}));
    bool anyGain = false;
    for (const float x : r.matchEqDb)
    {
        EXPECT_LE (std::abs (x), 6.0f);
        // Without this the limit check above would also pass if the match did nothing at all.
        anyGain |= std::abs (x) > 0.05f;
    }
    EXPECT_TRUE (anyGain);
    EXPECT_LE (r.mixAudio->getMagnitude (0, r.mixAudio->getNumSamples()), std::pow (10.0f, -1.0f / 20.0f) + 1e-4f);

    // A stem rendered on its own with the stored match equals the re-toned stem (within -60 dB: the
    // re-tone filters the 24-bit stem in single precision).
    auto shaped = song;
    // With mixShaped set, renderPart applies the stored gains itself, so its output can be
    // compared with the stem directly and without a separate gain factor.
    shaped.mixShaped = true;
    shaped.matchEqDb = r.matchEqDb;
    shaped.matchGainDb = r.matchGainDb;
    juce::AudioBuffer<float> alone;
    ASSERT_TRUE (renderPart (shaped, song.parts[0], RenderSettings{}, alone, {}));
    const auto stem = readWav (r.stems[0]);
    double worst = 0.0;
    for (int i = 0; i < alone.getNumSamples(); ++i)
        worst = std::max (worst, (double) std::abs (alone.getSample (0, i) - stem.audio.getSample (0, i)));
    EXPECT_LT (worst, 1e-3);
}

TEST (SongRender, TracksRenderedTogetherComeBackInTrackOrder)
{
    // A slow engine track first and quick ones after it: on several processors the later tracks
    // finish first, yet each stem must be its own track, and progress comes on the caller's thread.
    TempFolder tmp;
    // The track order ends up as chords, bass, drums, melody, bass 2.
    auto song = smallSong();
    Part chords;
    chords.name = "chords";
    chords.kind = PartKind::chords;
    Part melody;
    melody.name = "melody";
    melody.kind = PartKind::lead;
    for (int beat = 0; beat < 16; beat += 2)
    {
        chords.notes.push_back ({ (double) beat, 1.8, 60 + beat % 5, 0.7f });
        melody.notes.push_back ({ beat + 0.5, 0.4, 72 + beat % 7, 0.8f });
    }
    song.parts.insert (song.parts.begin(), chords);
    song.parts.push_back (melody);
    // Index 1 is the bass, because the chords were inserted in front of it. The copy plays the
    // same notes at another pan, so swapping the two bass stems would still show in the sample
    // comparison.
    song.parts.push_back (song.parts[1]);
    song.parts.back().name = "bass 2";
    song.parts.back().pan = -0.6f;

    Rendered r;
    std::vector<float> progress;
    const auto thread = std::this_thread::get_id();
    // A plain bool and an unlocked vector are enough only because the progress callback has to run
    // on the calling thread, which is the very thing being checked.
    bool progressElsewhere = false;
    ASSERT_TRUE (renderSong (
        song, RenderSettings{}, tmp.dir, r,
        [&] (float f)
        {
            progress.push_back (f);
            progressElsewhere |= std::this_thread::get_id() != thread;
        },
        [] { return false; }));
    EXPECT_FALSE (progressElsewhere);
    ASSERT_EQ (r.stems.size(), song.parts.size());
    // One step for each track and one for the mix: five tracks give six values, from 1/6 to 1.
    ASSERT_EQ (progress.size(), song.parts.size() + 1);
    for (size_t i = 0; i < song.parts.size(); ++i)
        EXPECT_FLOAT_EQ (progress[i], (float) (i + 1) / (float) (song.parts.size() + 1));

    // The song has no reference tone, so the stems differ from a lone render by this one gain and
    // no tone match.
    const float gain = juce::Decibels::decibelsToGain (r.matchGainDb);
    for (size_t i = 0; i < song.parts.size(); ++i)
    {
        SCOPED_TRACE (song.parts[i].name);
        juce::AudioBuffer<float> alone;
        ASSERT_TRUE (renderPart (song, song.parts[i], RenderSettings{}, alone, {}));
        const auto stem = readWav (r.stems[i]);
        ASSERT_EQ (stem.audio.getNumSamples(), alone.getNumSamples());
        double worst = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < alone.getNumSamples(); ++k)
                worst = std::max (worst, (double) std::abs (alone.getSample (ch, k) * gain - stem.audio.getSample (ch, k)));
        // One step of a 24-bit sample is 1/8388608 of full scale, so a stem may be off by less
        // than four steps, about 4.8e-7.
        EXPECT_LT (worst, 4.0 / 8388608.0) << "the stem is its own track, re-toned";
    }
}

TEST (SongRender, CostlyTracksLateInTheSongStillFinish)
{
    // Quick tracks first and costly ones after: the costly ones start first, yet the tracks mixed
    // first must still get buffers, or every renderer would wait on the caller and it on them.
    TempFolder tmp;
    Song song;
    song.title = "late pads";
    song.bpm = 160.0;
    song.sections = { { "verse", 0, 1, 0.5f } };
    // Tracks 0 to 2 are the quick bass ones and 3 to 8 the costly pads. The number in each name
    // makes it unique, so the file names below prove the order.
    for (int i = 0; i < 9; ++i)
    {
        Part p;
        p.name = (i < 3 ? "bass " : "pad ") + std::to_string (i);
        p.kind = i < 3 ? PartKind::bass : PartKind::pad;
        p.notes = { { 0.0, 2.0, i < 3 ? 40 : 64, 0.8f } };
        song.parts.push_back (p);
    }
    Rendered r;
    // Renderers waiting on each other would show up as a call that never returns, not as a failed
    // check.
    ASSERT_TRUE (renderSong (song, RenderSettings{}, tmp.dir, r, {}, {}));
    ASSERT_EQ (r.stems.size(), song.parts.size());
    for (size_t i = 0; i < song.parts.size(); ++i)
        EXPECT_TRUE (r.stems[i].getFileName().contains (juce::String (song.parts[i].name))) << i;
}

TEST (SongRender, CancelDuringAnEngineTrackStopsEveryRenderer)
{
    TempFolder tmp;
    auto song = smallSong();
    song.sections = { { "long", 0, 24, 0.7f } }; // long enough for the engine to ask several times
    for (int t = 0; t < 3; ++t)
    {
        Part pad;
        pad.name = "pad " + std::to_string (t);
        pad.kind = PartKind::pad;
        for (int bar = 0; bar < 24; ++bar)
            pad.notes.push_back ({ bar * 4.0, 3.5, 55 + t * 4, 0.6f });
        // The pads follow the bass and drums, which makes five tracks in all.
        song.parts.push_back (pad);
    }
    // The count is atomic because renderers on several threads may ask at the same time.
    std::atomic<int> asked{ 0 };
    Rendered r;
    // The first two questions are answered with "go on" and each later one with "stop". The answer
    // never turns back, so a renderer that asks late also learns of the cancel.
    EXPECT_FALSE (renderSong (song, RenderSettings{}, tmp.dir, r, {}, [&] { return ++asked > 2; }));
    EXPECT_FALSE (tmp.dir.getChildFile ("plan.json").existsAsFile());
    EXPECT_LT (r.stems.size(), song.parts.size());
}
