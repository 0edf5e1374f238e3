// The offline master's steps on buffers: the fit's trials, the master bus, a fitted master written
// and read back, and the names and report; the other renders' peak, span, print key and old prints.

#include "song/render/OfflineMaster.h"
#include "song/render/OfflineBounce.h"

#include "song/render/ChainParams.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace sv::song::render;

juce::AudioBuffer<float> tone (double seconds, float level, double hz = 220.0)
{
    // Rounded to whole samples: 0.39 s gives 18720.
    const int n = (int) std::lround (seconds * 48000.0);
    juce::AudioBuffer<float> b (2, n);
    for (int i = 0; i < n; ++i)
    {
        // a chord of three partials, so the compressor and K-weighting have something to act on
        const double t = i / 48000.0;
        // The weights add up to 1, so no sample exceeds the given level. At the default pitch the
        // partials are 220, 550 and 1980 Hz.
        const float v = level * (float) (0.6 * std::sin (juce::MathConstants<double>::twoPi * hz * t) +
                                         0.3 * std::sin (juce::MathConstants<double>::twoPi * hz * 2.5 * t) +
                                         0.1 * std::sin (juce::MathConstants<double>::twoPi * hz * 9.0 * t));
        b.setSample (0, i, v);
        // The right channel is slightly quieter, so swapped channels would show.
        b.setSample (1, i, v * 0.9f);
    }
    return b;
}

juce::File scratch (const char* name)
{
    // The path is the same on every run, so leftovers are deleted first. Two tests that share a
    // name would wipe each other's files.
    auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-offline-master").getChildFile (name);
    f.deleteRecursively();
    f.createDirectory();
    return f;
}
} // namespace

TEST (MasterFit, TrialsFollowTheDistanceToTheTargetAndStopAtSeven)
{
    struct Case
    {
        const char* what;
        std::function<float (float)> loudness;
        size_t trials;
        // secondGain is compared only when there is a second trial, and a lastGain of NAN skips
        // the check of the final gain.
        float secondGain, lastGain;
    };
    // The target is -14. From -20 the distance is 6, so the second trial is +6. In the slow case
    // each dB of gain brings only 0.4 dB, so the distance shrinks by 0.6 a step: 6, 3.6, 2.16 and
    // so on to 0.28 at the seventh measurement, still outside 0.15. From -60 the distance of 46 is
    // clamped to 24.
    const Case cases[] = {
        { "-20 at 0 dB tries +6 and lands", [] (float g) { return -20.0f + g; }, 2, 6.0f, 6.0f },
        { "within 0.15 at once", [] (float g) { return -14.1f + g; }, 1, 0.0f, 0.0f },
        { "slow approach stops after 7 measurements", [] (float g) { return -20.0f + 0.4f * g; }, 7, 6.0f, NAN },
        { "unreachable target clamps at +24", [] (float) { return -60.0f; }, 7, 24.0f, 24.0f },
        { "nothing passes the gate keeps 0 dB", [] (float) { return -70.0f; }, 1, 0.0f, 0.0f },
        { "too loud comes down", [] (float g) { return -2.0f + g; }, 2, -12.0f, -12.0f },
    };
    for (const auto& c : cases)
    {
        const auto trials = fitGain (-14.0f, c.loudness);
        ASSERT_EQ (trials.size(), c.trials) << c.what;
        EXPECT_EQ (trials.front().gainDb, 0.0f) << c.what;
        if (trials.size() > 1)
            EXPECT_NEAR (trials[1].gainDb, c.secondGain, 1e-4f) << c.what;
        if (!std::isnan (c.lastGain))
            EXPECT_NEAR (trials.back().gainDb, c.lastGain, 1e-4f) << c.what;
        // Each trial must pair a gain with the loudness measured at that same gain, not at the one
        // before or after.
        for (const auto& t : trials)
            EXPECT_FLOAT_EQ (t.lufs, c.loudness (t.gainDb)) << c.what;
    }
}

TEST (MasterFit, AFittedMasterReachesEachPresetUnderItsCeilingAndWritesWithoutTheLookahead)
{
    const auto mix = tone (6.0, 0.1f);
    const auto folder = scratch ("fit");
    for (const auto& preset : sv::masterPresets())
    {
        const auto fit = fitMaster (mix, preset);
        EXPECT_FLOAT_EQ (fit.thresholdDb, sv::defaultMasterThreshold (mix, 48000.0)) << preset.name;
        ASSERT_LE (fit.trials.size(), (size_t) masterMeasurements) << preset.name;
        EXPECT_NEAR (fit.lufs, preset.targetLufs, 0.15f) << preset.name;
        // Measures the returned audio again, so figures left over from an earlier trial would
        // fail. The peak is checked the same way below.
        EXPECT_FLOAT_EQ (fit.lufs, sv::integratedLoudness (fit.master, 48000.0)) << preset.name;
        EXPECT_LE (fit.peakDb, preset.ceilingDb + 0.01f) << preset.name;
        EXPECT_FLOAT_EQ (fit.peakDb, peakDbOf (fit.master)) << preset.name;

        // The master is the stage at the final gain, the same as a fresh render.
        const auto again = renderMasterStage (mix, preset, fit.thresholdDb, fit.gainDb);
        EXPECT_EQ (again.getNumSamples(), fit.master.getNumSamples());
        EXPECT_FLOAT_EQ (again.getSample (1, 40000), fit.master.getSample (1, 40000));

        const auto file = folder.getChildFile (masterFileName ("Song", preset.name));
        ASSERT_TRUE (writeMaster (file, fit.master)) << preset.name;
        juce::AudioFormatManager formats;
        // Without registered formats the manager has nothing to open the file with, and
        // createReaderFor returns null.
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, 48000.0);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        // The file leaves out the first 192 samples, 4 ms at 48000 Hz: 288000 - 192 = 287808.
        EXPECT_EQ (reader->lengthInSamples, mix.getNumSamples() - 192);
        juce::AudioBuffer<float> back (2, 8);
        // Reads 8 samples into the start of the buffer, beginning at file sample 1000.
        reader->read (&back, 0, 8, 1000, true, true);
        // File sample 1000 is master sample 1000 + 192 = 1192. The tolerance covers the rounding
        // to 24 bits.
        EXPECT_NEAR (back.getSample (0, 0), fit.master.getSample (0, 1192), 1e-5f);
    }
}

TEST (MasterFit, ShortAndSilentMixes)
{
    // The first preset has to be Spotify, because the report text below contains its name.
    const auto spotify = sv::masterPresets()[0];
    // 18720 samples, just short of the 19200 in a 400 ms loudness block. The threshold is then
    // expected at -18 dB.
    const auto shortMix = tone (0.39, 0.1f);
    EXPECT_EQ (fitMaster (shortMix, spotify).thresholdDb, -18.0f);

    juce::AudioBuffer<float> silence (2, 96000);
    silence.clear();
    const auto fit = fitMaster (silence, spotify);
    EXPECT_EQ (fit.gainDb, 0.0f);
    EXPECT_EQ (fit.trials.size(), 1u);
    // Silence has no finite level in dB, so the report shows the floors: -70 for loudness and -100
    // for peak.
    EXPECT_EQ (masterReport (spotify.name, fit.lufs, fit.peakDb), "Spotify: -70.0 LUFS, peak -100.0 dB");
}

TEST (MasterBus, NeutralLeavesTheMixGainAndPanScaleAndTheChainActsOnlyWhenOn)
{
    const auto mix = tone (0.5, 0.3f);
    // Works on a fresh copy of the mix each time, so no run hears what an earlier one did.
    auto run = [&] (MasterBus bus)
    {
        auto b = mix;
        runMasterBus (b, bus, 0.0);
        return b;
    };

    MasterBus neutral;
    neutral.chain.on = false;
    const auto same = run (neutral);
    for (int i = 0; i < mix.getNumSamples(); i += 997)
        EXPECT_EQ (same.getSample (0, i), mix.getSample (0, i));

    MasterBus panned = neutral;
    panned.gainDb = -6.0f;
    panned.pan = 0.5f;
    const auto p = run (panned);
    const float g = std::pow (10.0f, -6.0f / 20.0f);
    // Panning half way right scales only the left channel, by 1 - 0.5, and leaves the right at the
    // bus gain. The -6 dB gain is a factor of about 0.501.
    EXPECT_NEAR (p.getSample (0, 1234), mix.getSample (0, 1234) * g * 0.5f, 1e-6f);
    EXPECT_NEAR (p.getSample (1, 1234), mix.getSample (1, 1234) * g, 1e-6f);

    MasterBus muted = neutral;
    muted.gainDb = -100.0f;
    // As a plain factor, -100 dB would be 0.00001 and leave a faint signal. The bus has to give
    // exact zero here.
    EXPECT_EQ (run (muted).getMagnitude (0, mix.getNumSamples()), 0.0f);

    MasterBus chained;
    chained.chain.on = true;
    // Every module is switched off before one is switched on, so the difference measured below
    // comes from that one alone.
    chained.chain.mods.fill (false);
    chained.chain.mods[2] = true; // the saturator
    chained.chain.satDrive = 1.0f;
    const auto changed = run (chained);
    float difference = 0.0f;
    for (int i = 0; i < mix.getNumSamples(); ++i)
        difference = std::max (difference, std::abs (changed.getSample (0, i) - mix.getSample (0, i)));
    EXPECT_GT (difference, 0.01f);

    // chain.on stays true here, so this shows that bypass overrides it.
    chained.bypass = true;
    EXPECT_EQ (run (chained).getSample (0, 5000), mix.getSample (0, 5000));
}

TEST (MasterNames, FileNamesAndReport)
{
    // The slash goes, and the spaces on both sides of it become one.
    EXPECT_EQ (masterFileName ("My Song", "Club / loud"), "My Song - master (Club loud).wav");
    EXPECT_EQ (masterFileName ("My Song", "Apple Music"), "My Song - master (Apple Music).wav");
    const auto hostile = masterFileName ("../up/there", "Spotify");
    EXPECT_FALSE (hostile.containsChar ('/'));
    EXPECT_FALSE (hostile.startsWith (".."));
    // Both figures are rounded to one decimal: -1.26 becomes -1.3.
    EXPECT_EQ (masterReport ("YouTube", -14.04f, -1.26f), "YouTube: -14.0 LUFS, peak -1.3 dB");
}

TEST (OfflineBounce, MixPeakAndSectionLevel)
{
    struct Case
    {
        float peak, mixAfter, sectionAfter;
    };
    // The mix is only turned down: 1.5 comes to 0.98, while 0.5 stays. The section is also turned
    // up towards 0.89, but 0.1 stops at 0.4, four times its level, where 0.89 would need 8.9
    // times. Silence stays at zero.
    const Case cases[] = { { 1.5f, 0.98f, 0.89f }, { 0.5f, 0.5f, 0.89f }, { 0.1f, 0.1f, 0.4f }, { 0.0f, 0.0f, 0.0f } };
    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> b (2, 100);
        b.clear();
        // The peak is negative and in the right channel, with half of it in the left, so reading
        // one channel or ignoring the sign gives the wrong gain.
        b.setSample (1, 50, -c.peak);
        b.setSample (0, 10, c.peak * 0.5f);
        auto mix = b;
        limitMixPeak (mix);
        EXPECT_NEAR (mix.getMagnitude (0, 100), c.mixAfter, 1e-6f) << c.peak; // over both channels
        auto section = b;
        normaliseSection (section);
        EXPECT_NEAR (section.getMagnitude (0, 100), c.sectionAfter, 1e-6f) << c.peak;
    }
}

TEST (OfflineBounce, SectionSpans)
{
    const std::vector<sv::song::Section> sections = {
        { "intro", 0, 8, 0.5f }, { "build", 4, 4, 0.5f }, { "verse", 8, 8, 0.7f }, { "chorus", 16, 8, 0.9f }
    };
    // A bar lasts 240 / 120 = 2 s, or 96000 samples. Two sections from index 2 cover bars 8 to 24,
    // so 16 bars, with one bar of pre-roll before them.
    const auto span = sectionSpanOf (sections, 2, 2, 120.0);
    ASSERT_TRUE (span.has_value());
    EXPECT_EQ (span->name, "verse + chorus");
    EXPECT_EQ (span->bars, 16);
    EXPECT_EQ (span->start, 8 * 96000);
    EXPECT_EQ (span->preRoll, 96000);
    EXPECT_EQ (span->length, 16 * 96000);
    EXPECT_EQ (sectionFileName (*span), "verse + chorus (16 bars).wav");

    const auto first = sectionSpanOf (sections, 0, 1, 120.0);
    ASSERT_TRUE (first.has_value());
    // A span that starts at bar 0 has no earlier bar to use as pre-roll.
    EXPECT_EQ (first->preRoll, 0);
    EXPECT_EQ (first->length, 8 * 96000);

    const auto odd = sectionSpanOf (sections, 2, 1, 97.0); // 118762.886... samples a bar
    ASSERT_TRUE (odd.has_value());
    // Rounded once, on the full distance: 8 * 118762.8866 gives 950103, while eight bars rounded
    // one by one would give 950104.
    EXPECT_EQ (odd->start, std::llround (8 * 240.0 / 97.0 * 48000.0));
    EXPECT_EQ (odd->preRoll, std::llround (240.0 / 97.0 * 48000.0));

    // Each of these must yield no span: a count that runs past the last section, a negative index,
    // an empty count, and tempos that are zero, negative or not a number. In the last case from +
    // count doesn't fit in an int, so a plain sum would overflow.
    for (auto [from, count, tempo] : { std::tuple{ 3, 2, 120.0 },
                                       { -1, 1, 120.0 },
                                       { 0, 0, 120.0 },
                                       { 0, 1, 0.0 },
                                       { 0, 1, -90.0 },
                                       { 0, 1, std::nan ("") },
                                       { 2, 2147483647, 120.0 } })
        EXPECT_FALSE (sectionSpanOf (sections, from, count, tempo).has_value()) << from << " " << count << " " << tempo;

    const std::vector<sv::song::Section> hostile = { { "../../etc/a:b", 0, 2, 0.5f } };
    const auto name = sectionFileName (*sectionSpanOf (hostile, 0, 1, 120.0));
    EXPECT_FALSE (name.containsAnyOf ("/\\:"));
}

TEST (PrintKey, ChainTextHashAndFolders)
{
    sv::chain::Params a;
    auto b = a;
    EXPECT_EQ (chainText (a), chainText (b));
    b.reverbMix += 0.01f;
    EXPECT_NE (chainText (a), chainText (b));
    b = a;
    b.limitOn = !b.limitOn;
    EXPECT_NE (chainText (a), chainText (b));
    EXPECT_TRUE (chainText (a).contains ("|L"));

    // The hash must equal JUCE's own hashCode64 for each text. The accented letter is one
    // character but two UTF-8 bytes, so hashing bytes would give another number.
    for (const auto& text : { juce::String(), juce::String ("a"), juce::String ("0.000,1.000,"), juce::String::fromUTF8 ("h\xc3\xa9llo"),
                              juce::String::repeatedString ("-12.345,", 60) })
        EXPECT_EQ (textHash64 (text), text.hashCode64()) << text; // the long one wraps
    // Each step multiplies by 101 and adds the next character, here 97, 98 and 99, which gives
    // 999494.
    EXPECT_EQ (textHash64 ("abc"), ((97 * 101) + 98) * 101 + 99);

    // The name is the first eight hex digits, without padding: 0xabc stays "abc", and the sixteen
    // f's of -1 are cut to eight.
    EXPECT_EQ (printFolderName (0x1a2b3c4d5e6f7081LL), "1a2b3c4d");
    EXPECT_EQ (printFolderName (0xabc), "abc");
    EXPECT_EQ (printFolderName (-1), "ffffffff");
    EXPECT_TRUE (isPrintFolderName ("1a2b3c4d"));
    // Empty, nine digits long, not hex, upper case, and the parent folder: none may count as a
    // print folder.
    for (const char* bad : { "", "1a2b3c4d5", "XYZ", "1A2B", ".." })
        EXPECT_FALSE (isPrintFolderName (bad)) << bad;
}

TEST (PrintKey, OnlyOlderHashFoldersHoldingThePrintGo)
{
    const auto printed = scratch ("printed");
    // File::create also makes the missing parent folders.
    auto put = [] (const juce::File& f) { f.create(); };
    put (printed.getChildFile ("aaaa1111").getChildFile ("01 keys fx.wav"));
    put (printed.getChildFile ("bbbb").getChildFile ("02 bass fx.wav"));
    put (printed.getChildFile ("not hex").getChildFile ("01 keys fx.wav"));
    put (printed.getChildFile ("cc").getChildFile ("deeper").getChildFile ("01 keys fx.wav"));
    put (printed.getChildFile ("01 keys fx.wav"));
    const auto keep = printed.getChildFile ("dddd2222");
    put (keep.getChildFile ("01 keys fx.wav"));

    // Only aaaa1111 goes. bbbb holds a different print, "not hex" isn't a hash name, cc has the
    // file one level too deep, the loose file isn't a folder, and dddd2222 is the one to keep.
    EXPECT_EQ (deleteOldPrints (printed, "01 keys fx.wav", keep), 1);
    EXPECT_FALSE (printed.getChildFile ("aaaa1111").exists());
    for (const char* kept : { "bbbb", "not hex", "cc", "01 keys fx.wav", "dddd2222" })
        EXPECT_TRUE (printed.getChildFile (kept).exists()) << kept;
    // A missing folder counts as nothing deleted.
    EXPECT_EQ (deleteOldPrints (printed.getChildFile ("missing"), "01 keys fx.wav", keep), 0);
}
