// Mastering and the other offline renders on a processor with its real song job: the settings key,
// the master worker and its published results, the cached master and mix, printed tracks and
// section renders for the voice helper.

#include "PluginSong.h"

#include "plugin/ProcessorPeers.h"
#include "song/files/LoopAudio.h"
#include "song/render/OfflineBounce.h"
#include "song/render/OfflineMaster.h"

#include <thread>

namespace
{
using sv::plugin::HeadlessHost;
using sv::song::Section;
using svtest::makePluginSong;
using svtest::openIn;

// Clears what an earlier run left at this path, so files a test finds there come from that test.
// Only the path is returned; the folder is not made again here. Each test passes a name of its
// own, as a shared one would delete another test's files.
juce::File songsFolder (const char* name)
{
    auto folder = svtest::pluginTestFolder().getChildFile ("master").getChildFile (name);
    folder.deleteRecursively();
    return folder;
}

// The zero defaults stand for a file that could not be opened, so a missing render fails the
// length and bit-depth checks instead of crashing the test.
struct ReadBack
{
    double rate = 0.0;
    int channels = 0, bits = 0;
    juce::int64 length = 0;
    juce::AudioBuffer<float> audio;
};

ReadBack readBack (const juce::File& file)
{
    ReadBack r;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return r;
    r.rate = reader->sampleRate;
    r.channels = (int) reader->numChannels;
    r.bits = (int) reader->bitsPerSample;
    r.length = reader->lengthInSamples;
    // The buffer has two channels whatever the file has, and the reader copies a mono file into
    // both. The true channel count is kept in channels, so a mono render would still show there.
    r.audio.setSize (2, (int) r.length);
    reader->read (&r.audio, 0, (int) r.length, 0, true, true);
    return r;
}

// Marks a file with an old time (the file system keeps whole seconds), so a rewrite shows.
juce::Time backdate (const juce::File& file)
{
    // juce::Time counts months from 0, so this is noon on 1 January 2001.
    const juce::Time old (2001, 0, 1, 12, 0);
    file.setLastModificationTime (old);
    // Gives back the time as the file system stored it, so later comparisons can be exact even
    // where the stored value was rounded.
    return file.getLastModificationTime();
}

struct Mastering : ::testing::Test
{
    HeadlessHost host;
    // Bound to the processor that host owns, so host has to be declared first: members are
    // initialised in the order of their declaration.
    SkyvendaleProcessor& p = host.processor();
    svtest::PluginSong s;

    void open (const char* name, int tracks = 2, double seconds = 3.0, std::vector<Section> sections = { { "verse", 0, 2, 0.8f } },
               double bpm = 120.0)
    {
        std::vector<svtest::TrackSpec> specs ((size_t) tracks);
        s = makePluginSong (songsFolder (name), specs, std::move (sections), bpm, seconds);
        // The slash cannot go into a file name. The tests look for files starting "Night - Drive",
        // while the title itself keeps the slash.
        s.song.title = "Night / Drive";
        openIn (p, s);
        p.timerCallback(); // the hand-over: stems, rows, chains
    }

    // Pumps the message loop while it waits, so work a job posts to the message thread can run. It
    // gives up after 6000 rounds of 10 ms, about a minute. A failed assertion here leaves only
    // this helper, not the test that called it.
    void waitForJobs()
    {
        for (int i = 0; i < 6000 && p.jobs.load() > 0; ++i)
            HeadlessHost::pumpMessages (10);
        ASSERT_EQ (p.jobs.load(), 0);
    }

    juce::String text() { return p.mastering.report(); }
};
} // namespace

TEST_F (Mastering, TheKeyNamesPresetSongMixesMasterBusPumpAndFeelAndChangesWithEach)
{
    open ("key");
    const auto key = p.mastering.keyNow (0);
    const auto version = p.song.getStatus().songVersion;
    EXPECT_TRUE (key.startsWith ("0|" + juce::String (version) + "|" + s.folder.getFullPathName() + "|0.000|0.000|"));
    EXPECT_TRUE (key.contains ("|0.000|0.000|0.000|mb 0.00 0.00 0 {"));
    EXPECT_TRUE (key.endsWith ("|pump 0|feel 0 0 0 1")) << key;
    // The first 0 in the key is the preset at its front, so cutting there and putting -2 in its
    // place shows that nothing else in the key depends on the preset.
    EXPECT_EQ (p.mastering.keyNow (-2), "-2" + key.fromFirstOccurrenceOf ("0", false, false));
    const auto tracks = key.upToFirstOccurrenceOf ("|mb ", false, false).fromFirstOccurrenceOf (s.folder.getFullPathName(), false, false);
    // substring (1) drops the bar after the folder's path. What is left up to "|mb " is 176
    // fields, 11 for each of 16 mixes, although the open song has only two tracks.
    EXPECT_EQ (juce::StringArray::fromTokens (tracks.substring (1), "|", "").size(), 16 * 11);

    // The changes pile up and none is undone: each key is compared with the one just before it, so
    // a setting left out of the key fails under its own name. Mixes 3 and 15 have no track in this
    // song and must still change the key.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        { "gain", [&] { p.player.mixes[3].gain = -2.0f; } },
        { "mute", [&] { p.player.mixes[15].mute = true; } },
        { "chorus", [&] { p.player.mixes[0].chorus = 0.0005f; } },
        { "master gain", [&] { p.mastering.bus().gain = 1.0f; } },
        { "master bypass", [&] { p.mastering.bypassChain (true); } },
        { "master chain",
          [&]
          {
              auto c = sv::plugin::Mastering::defaultChain();
              c.limitCeilingDb = -2.0f;
              p.mastering.setChain (c);
          } },
        { "pump", [&] { p.player.pump = 0.5f; } },
        { "feel", [&] { p.player.feelSparse = 0.25f; } },
        { "auto-mix", [&] { p.player.autoMix = false; } },
    };
    auto before = key;
    for (const auto& [what, change] : changes)
    {
        change();
        const auto now = p.mastering.keyNow (0);
        EXPECT_NE (now, before) << what;
        before = now;
    }
}

TEST_F (Mastering, AMasterIsFittedWrittenAndPublishedAndServedFromItsKey)
{
    open ("spotify");
    EXPECT_TRUE (p.mastering.start (4)); // "Club / loud"
    EXPECT_TRUE (p.mastering.isBusy());
    EXPECT_FALSE (p.mastering.start (0)) << "ignored while one runs";
    waitForJobs();
    EXPECT_FALSE (p.mastering.isBusy());

    const auto file = s.folder.getChildFile ("Night - Drive - master (Club loud).wav");
    ASSERT_TRUE (file.existsAsFile());
    // The refused start (0) would have made this file.
    EXPECT_FALSE (s.folder.getChildFile ("Night - Drive - master (Spotify).wav").exists());
    EXPECT_EQ (p.mastering.preset(), 4);

    sv::plugin::Mastering::Reading reading;
    {
        // keyNow is called below while this lock is held, and a juce::SpinLock is not re-entrant,
        // so keyNow must never take masterLock itself. The reading is copied out so that the
        // remaining checks run without the lock.
        const juce::SpinLock::ScopedLockType hold (svtest::masteringOf (p).masterLock);
        reading = svtest::masteringOf (p).masterReading;
        EXPECT_EQ (svtest::masteringOf (p).masterFile, file);
        EXPECT_EQ (svtest::masteringOf (p).masterKey, p.mastering.keyNow (4));
    }
    ASSERT_FALSE (reading.trials.empty());
    EXPECT_LE (reading.trials.size(), 7u);
    // The stage plays with the gain of the last trial, not of the first or the loudest. back()
    // needs the non-empty list asserted above.
    EXPECT_EQ (p.mastering.stageGainDb(), reading.trials.back().gainDb);
    EXPECT_EQ (p.mastering.stageThresholdDb(), reading.thresholdDb);
    // This preset is fitted to -8 LUFS under a ceiling of -0.5 dB. The peak gets 0.01 dB of room
    // for rounding.
    EXPECT_NEAR (reading.lufs, -8.0f, 0.15f);
    EXPECT_LE (reading.peakDb, -0.5f + 0.01f);
    EXPECT_EQ (text(), sv::song::masterReport ("Club / loud", reading.lufs, reading.peakDb));

    const auto written = readBack (file);
    EXPECT_EQ (written.rate, 48000.0);
    EXPECT_EQ (written.channels, 2);
    EXPECT_EQ (written.bits, 24);
    // The file is 192 samples shorter than the mixdown, which is 4 ms at 48 kHz.
    EXPECT_EQ (written.length, reading.mixdownSamples - 192);
    // Measures the loudness again from the samples on disk, so a file that differs from what the
    // reading describes is caught.
    EXPECT_NEAR (sv::integratedLoudness (written.audio, 48000.0), reading.lufs, 0.2f);

    // The same settings give the same file without a render; a change masters again.
    const auto madeAt = backdate (file);
    EXPECT_EQ (p.mastering.masteredFile(), file);
    EXPECT_EQ (file.getLastModificationTime(), madeAt);
    // The pump is part of the key, so the next masteredFile call renders again to the same path.
    // It returns with the file already written, with no wait for jobs in between.
    p.player.pump = 0.6f;
    EXPECT_EQ (p.mastering.masteredFile(), file);
    EXPECT_NE (file.getLastModificationTime(), madeAt);
    EXPECT_FALSE (p.mastering.isBusy());

    // Preset -1 means no master: the report goes empty and masteredFile has nothing to give,
    // though the last file is still on disk.
    p.mastering.start (-1);
    EXPECT_EQ (p.mastering.preset(), -1);
    EXPECT_TRUE (text().isEmpty());
    EXPECT_EQ (p.mastering.masteredFile(), juce::File());
}

TEST_F (Mastering, AMasterThatCannotBeSavedSaysSoAndKeepsTheLastFile)
{
    open ("unsaved");
    // masterNow has finished when it returns, so the file can be checked without waitForJobs.
    p.mastering.masterNow (0);
    const auto good = s.folder.getChildFile ("Night - Drive - master (Spotify).wav");
    ASSERT_TRUE (good.existsAsFile());
    // Taken before the bus gain changes below, since keyNow describes the settings at the moment
    // of the call.
    const auto goodKey = p.mastering.keyNow (0);

    // A folder where the next master's file should go.
    ASSERT_TRUE (s.folder.getChildFile ("Night - Drive - master (YouTube).wav").createDirectory());
    p.mastering.bus().gain = -3.0f;
    p.mastering.masterNow (2);
    EXPECT_EQ (text(), "Couldn't save the master");
    EXPECT_EQ (p.mastering.preset(), 2);
    {
        const juce::SpinLock::ScopedLockType hold (svtest::masteringOf (p).masterLock);
        EXPECT_EQ (svtest::masteringOf (p).masterFile, good);
        // File and key stay together as the pair from the last good save. The preset and the
        // reading already belong to the failed attempt.
        EXPECT_EQ (svtest::masteringOf (p).masterKey, goodKey);
        EXPECT_FALSE (svtest::masteringOf (p).masterReading.written);
    }
    EXPECT_EQ (p.mastering.masteredFile(), juce::File()); // never the older master for other settings
}

TEST_F (Mastering, NothingHappensWithoutASongOrForABadPreset)
{
    EXPECT_FALSE (p.mastering.start (0)) << "refused without a song";
    EXPECT_FALSE (p.mastering.isBusy());
    EXPECT_EQ (p.jobs.load(), 0);
    EXPECT_EQ (p.mastering.mixNowFile(), juce::File());
    EXPECT_EQ (p.mastering.fileToDrag (0), juce::File());
    EXPECT_EQ (p.mastering.renderSectionForVoice (0, 1), juce::File());

    open ("bad preset");
    // 5 is the first index after "Club / loud", which is 4. -2 can stand in a key but is no preset
    // to master. A refused index must not be stored either, so the preset stays at -1.
    for (int preset : { 5, 7, -2 })
        p.mastering.masterNow (preset);
    EXPECT_EQ (p.mastering.preset(), -1);
    EXPECT_TRUE (s.folder.findChildFiles (juce::File::findFiles, false, "*master*").isEmpty());
}

TEST_F (Mastering, TheProcessorWaitsForARunningMaster)
{
    open ("teardown", 4, 8.0);
    p.mastering.start (1);
    // From here on p refers to a destroyed processor, so only s and the files on disk may be used.
    host.destroy(); // waits on jobs; the worker finished with the processor still there
    EXPECT_TRUE (s.folder.getChildFile ("Night - Drive - master (Apple Music).wav").existsAsFile());
}

TEST_F (Mastering, TheMixNowIsLimitedCachedAndMadeOnceForTwoCallers)
{
    open ("mix now", 3);
    p.mastering.bypassChain (true); // the default master chain's limiter would hold the peak at -1 dB
    for (int t = 0; t < 3; ++t)
        p.player.mixes[(size_t) t].gain = 12.0f; // well above full scale

    juce::File first, second;
    // Both threads ask for the same mix at once. The join has to come before second is read, as
    // the other thread writes it.
    std::thread other ([&] { second = p.mastering.mixNowFile(); });
    first = p.mastering.mixNowFile();
    other.join();
    const auto file = s.folder.getChildFile ("Night - Drive - mix (now).wav");
    EXPECT_EQ (first, file);
    EXPECT_EQ (second, file);
    const auto made = backdate (file);
    const auto written = readBack (file);
    EXPECT_EQ (written.bits, 24);
    // 12 dB is a gain of about 4, so the louder channel must end at the limiter's 0.98.
    EXPECT_NEAR (
        std::max (written.audio.getMagnitude (0, 0, (int) written.length), written.audio.getMagnitude (1, 0, (int) written.length)), 0.98f,
        0.001f);

    EXPECT_EQ (p.mastering.mixNowFile(), file);
    EXPECT_EQ (file.getLastModificationTime(), made);

    // A quiet mix is left as it is.
    for (int t = 0; t < 3; ++t)
        p.player.mixes[(size_t) t].gain = -20.0f;
    // The gains are part of what the cache compares, so this renders again over the same path. The
    // lower bound below tells a quiet mix from an empty one.
    EXPECT_EQ (p.mastering.mixNowFile(), file);
    const auto quiet = readBack (file);
    EXPECT_LT (quiet.audio.getMagnitude (0, 0, (int) quiet.length), 0.2f);
    EXPECT_GT (quiet.audio.getMagnitude (0, 0, (int) quiet.length), 0.001f);
}

TEST_F (Mastering, AMixThatCannotBeMadeGivesTheRenderedFullMix)
{
    open ("fallback");
    const auto rendered = s.folder.getChildFile ("Night - Drive - full mix.wav");
    // The song's status is shared with its job, so it is changed under the song's lock.
    p.song.withLock ([&] (SkyvendaleProcessor::SongJob::EditArgs&, SkyvendaleProcessor::SongJob::Status& status)
                     { status.rendered.mix = rendered; });
    // A folder at the target path makes the write fail, which forces the fallback.
    ASSERT_TRUE (s.folder.getChildFile ("Night - Drive - mix (now).wav").createDirectory());
    EXPECT_EQ (p.mastering.mixNowFile(), rendered);
}

TEST_F (Mastering, DragsHandOutTheStemUnlessEffectsNeedAPrint)
{
    open ("drag", 2);
    const auto stem = juce::File (s.infos[1].file);
    EXPECT_EQ (p.mastering.fileToDrag (1), stem);
    // Tracks count from 0, so in a song of two tracks 2 is the first index past the end. The
    // printed file names count from 1: track 1 prints as "02 track fx.wav".
    EXPECT_EQ (p.mastering.fileToDrag (2), juce::File());
    EXPECT_EQ (p.mastering.fileToDrag (-1), juce::File());
    EXPECT_FALSE (s.folder.getChildFile ("printed").exists());

    auto& mix = p.player.mixes[1];
    mix.echo = 0.002f;
    const auto print = p.mastering.fileToDrag (1);
    EXPECT_EQ (print.getFileName(), "02 track fx.wav");
    // A print lies two levels down, in a folder of its own under "printed".
    EXPECT_EQ (print.getParentDirectory().getParentDirectory(), s.folder.getChildFile ("printed"));
    EXPECT_TRUE (sv::song::isPrintFolderName (print.getParentDirectory().getFileName()));
    ASSERT_TRUE (print.existsAsFile());
    EXPECT_EQ (readBack (print).bits, 24);

    const auto madeAt = backdate (print);
    EXPECT_EQ (p.mastering.fileToDrag (1), print); // unchanged: only the key is built
    EXPECT_EQ (print.getLastModificationTime(), madeAt);

    // Either flag alone gives the plain stem although the echo is still set. Each is cleared again
    // so the next step starts from the effects being on.
    for (auto* flag : { &mix.dragDry, &mix.fxBypass })
    {
        flag->store (true);
        EXPECT_EQ (p.mastering.fileToDrag (1), stem);
        flag->store (false);
    }

    mix.gain = -4.0f;
    const auto reprint = p.mastering.fileToDrag (1);
    ASSERT_TRUE (reprint.existsAsFile());
    EXPECT_NE (reprint.getParentDirectory(), print.getParentDirectory());
    // A new print of a track removes that track's old one together with its folder, so outdated
    // prints do not pile up.
    EXPECT_FALSE (print.getParentDirectory().exists());

    // The feel alone prints too; a print of another track stays.
    mix.echo = 0.0f;
    EXPECT_EQ (p.mastering.fileToDrag (0), juce::File (s.infos[0].file));
    p.player.feelPunch = 0.2f;
    const auto felt = p.mastering.fileToDrag (0);
    EXPECT_EQ (felt.getFileName(), "01 track fx.wav");
    // The feel applies to both tracks, so track 1 prints as well. Track 0 was printed first and
    // has to survive this, because only a track's own old print may go.
    EXPECT_TRUE (p.mastering.fileToDrag (1).existsAsFile());
    EXPECT_TRUE (felt.existsAsFile());
}

TEST_F (Mastering, ASectionRenderStartsAtItsBarKeepsNoPreRollAndIsNormalised)
{
    // 240 bpm: a bar is 48000 samples. The stem is silent until bar 8, then a quiet tone.
    open ("sections", 1, 0.1, { { "intro", 0, 8, 0.5f }, { "verse", 8, 8, 0.7f }, { "chorus", 16, 8, 0.9f } }, 240.0);
    const int bar = 48000;
    juce::AudioBuffer<float> stem (2, 24 * bar);
    stem.clear();
    for (int i = 8 * bar; i < 24 * bar; ++i)
        for (int ch = 0; ch < 2; ++ch)
            stem.setSample (ch, i, 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * 330.0 * i / 48000.0));
    // Written after the song was opened, over the short stem made with it, so the render has to
    // read the file as it is now.
    ASSERT_TRUE (sv::song::writeWav (juce::File (s.infos[0].file), stem, 48000.0, 24));

    // The second argument is a count of sections: 1, 2 means verse and chorus, 8 + 8 = 16 bars. By
    // the same rule 2, 2 further down runs past the last section and 0, 0 asks for none, so both
    // give no file.
    const auto file = p.mastering.renderSectionForVoice (1, 2);
    EXPECT_EQ (file, s.folder.getChildFile ("voice").getChildFile ("verse + chorus (16 bars).wav"));
    const auto written = readBack (file);
    ASSERT_EQ (written.length, 16 * bar);
    EXPECT_EQ (written.bits, 24);
    EXPECT_GT (written.audio.getMagnitude (0, 0, 200), 0.05f); // bar 8 itself, not the silent pre-roll
    // A plain bounce of the same stem from bar 7, one bar early, gives the peak before any boost.
    // With a raw peak of 0.1, for example, the file should peak at 0.4, still under 0.89.
    const auto raw = sv::StudioPlayer::bounce (juce::Array<juce::File>{ juce::File (s.infos[0].file) }, p.player.mixes, 240.0, nullptr,
                                               7 * bar, 17 * bar);
    const float rawPeak = std::max (raw.getMagnitude (0, 0, raw.getNumSamples()), raw.getMagnitude (1, 0, raw.getNumSamples()));
    ASSERT_GT (rawPeak, 0.01f);
    ASSERT_LT (rawPeak * 4.0f, 0.89f); // quiet enough that the boost stops at 4 times
    const float peak =
        std::max (written.audio.getMagnitude (0, 0, (int) written.length), written.audio.getMagnitude (1, 0, (int) written.length));
    EXPECT_NEAR (peak, rawPeak * 4.0f, 0.001f);

    const auto intro = readBack (p.mastering.renderSectionForVoice (0, 1));
    EXPECT_EQ (intro.length, 8 * bar); // bar 0 has no pre-roll
    // Silence has no peak to scale by, so it must come out as exact zeros.
    EXPECT_EQ (intro.audio.getMagnitude (0, 0, (int) intro.length), 0.0f);

    EXPECT_EQ (p.mastering.renderSectionForVoice (2, 2), juce::File());
    EXPECT_EQ (p.mastering.renderSectionForVoice (0, 0), juce::File());
}

TEST_F (Mastering, ASongWithoutATempoRendersNoSection)
{
    // With a tempo of 0 a bar has no length, so the render is refused before it makes the "voice"
    // folder.
    open ("no tempo", 1, 1.0, { { "verse", 0, 2, 0.7f } }, 0.0);
    EXPECT_EQ (p.mastering.renderSectionForVoice (0, 1), juce::File());
    EXPECT_FALSE (s.folder.getChildFile ("voice").exists());
}
