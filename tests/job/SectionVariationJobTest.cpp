// Section variations through the song job, on song folders made here, with a stand-in part render.

#include "WrittenSongFixture.h"

#include "song/model/SongFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <mutex>

using sv::song::SongJob;
using sv::song::SongJobWork;
using namespace svtest::written;

namespace
{
/** What the stand-in render saw: the job's sentence at each call, and which part names fail. */
struct RenderLog
{
    std::mutex mutex;
    SongJob* job = nullptr;
    std::vector<juce::String> sentences;
    juce::String failing; // a part of this name fails to render
};

RenderLog& log()
{
    static RenderLog l;
    return l;
}

bool loggingRender (const sv::song::Song& song, const sv::song::Part& part, const sv::song::RenderSettings& settings,
                    juce::AudioBuffer<float>& out, const std::function<bool()>& cancelled)
{
    {
        const std::lock_guard<std::mutex> guard (log().mutex);
        if (log().job != nullptr)
            log().sentences.push_back (log().job->getStatus().message);
        if (juce::String (part.name) == log().failing)
            return false;
    }
    return toneRender (song, part, settings, out, cancelled);
}

sv::song::Part makePart (const char* name, sv::song::PartKind kind)
{
    sv::song::Part p;
    p.name = name;
    p.kind = kind;
    p.notes = { { 0.0, 1.0, 60, 0.8f }, { 17.0, 1.0, 62, 0.8f } };
    return p;
}

struct VariedSong
{
    TempFolder temp, app;
    juce::File folder = temp.folder.getChildFile ("Rain");
    SongJobWork work{ { app.folder, loggingRender, {} } };
    SongJob job{ work.hooks() };

    explicit VariedSong (std::vector<sv::song::Part> parts, const juce::String& failing = {})
    {
        auto song = makeSong ("Rain", 0);
        song.parts = std::move (parts);
        folder.createDirectory();
        publishWritten (work, job, folder, song);
        const std::lock_guard<std::mutex> guard (log().mutex);
        log().job = &job;
        log().sentences.clear();
        log().failing = failing;
    }

    ~VariedSong()
    {
        const std::lock_guard<std::mutex> guard (log().mutex);
        log().job = nullptr;
    }

    int version() const { return job.getStatus().songVersion; }

    /** Queues the variation and waits for the queue to empty. */
    void vary (int section, SongJob::VaryKind kind)
    {
        job.changeSection (section, kind);
        ASSERT_TRUE (waitFor ([&] { return !job.getStatus().editsPending; }));
    }

    std::vector<juce::String> sentences()
    {
        const std::lock_guard<std::mutex> guard (log().mutex);
        return log().sentences;
    }

    juce::var savedSong()
    {
        job.flushSaves(); // the save is written just after the job's lock
        return juce::JSON::parse (folder.getChildFile ("song.json"))["song"];
    }
};

juce::String stemName (const SongJob::Status& status, int track)
{
    return juce::File (status.trackInfos[(size_t) track].file).getFileName();
}
} // namespace

TEST (SectionVariationJob, RendersTheMarkedTracksRebuildsTheMixAndSaves)
{
    VariedSong open ({ makePart ("Keys", sv::song::PartKind::pad), makePart ("Transition FX", sv::song::PartKind::lead),
                       makePart ("Drums", sv::song::PartKind::drums) });
    const int v = open.version();
    const auto before = open.job.getStatus();
    open.vary (1, SongJob::VaryKind::hitHarder);

    const auto status = open.job.getStatus();
    EXPECT_EQ (status.songVersion, v + 1);
    EXPECT_EQ (status.message, "verse hits harder");
    EXPECT_EQ (status.stage, before.stage);
    EXPECT_EQ (status.progress, before.progress);
    EXPECT_EQ (open.sentences(), (std::vector<juce::String>{ "verse: recording Keys (1 of 2)...", "verse: recording Drums (2 of 2)..." }));
    // The counter stood at 3 after the write; the transition track keeps its stem.
    EXPECT_EQ (stemName (status, 0), "01 Keys (edit 4).wav");
    EXPECT_EQ (stemName (status, 1), stemName (before, 1));
    EXPECT_EQ (stemName (status, 2), "03 Drums (edit 5).wav");
    EXPECT_EQ (status.rendered.stems[2].getFileName(), "03 Drums (edit 5).wav");
    EXPECT_TRUE (waitFor ([&] { return open.job.getStatus().undoLabel == "section change"; }));

    // The mix is rebuilt from the stems (the written one was a placeholder text) and "song.json" names it.
    const auto mix = open.folder.getChildFile ("Rain - full mix.wav");
    EXPECT_GT (mix.getSize(), 1000);
    EXPECT_EQ (status.rendered.mix, mix);
    const auto saved = open.savedSong();
    EXPECT_NEAR ((double) saved["sections"][1][3], 0.75, 1e-6);
    const auto song = open.job.openSongCopy();
    EXPECT_NEAR (song.parts[0].notes[1].velocity, 0.896f, 1e-6);
    EXPECT_EQ (song.parts[1].notes[1].velocity, 0.8f);
    EXPECT_EQ (open.job.editArgs().varyArgs[0], 1); // the pending variation stays

    // Hit harder twice: the energy rises again and the marked tracks get newer stems.
    open.vary (1, SongJob::VaryKind::hitHarder);
    EXPECT_NEAR (open.job.openSongCopy().sections[1].energy, 0.9f, 1e-6);
    EXPECT_EQ (stemName (open.job.getStatus(), 2), "03 Drums (edit 7).wav");
}

TEST (SectionVariationJob, AFailedRenderPublishesNothing)
{
    VariedSong open ({ makePart ("Keys", sv::song::PartKind::pad), makePart ("Bass", sv::song::PartKind::bass),
                       makePart ("Lead", sv::song::PartKind::lead) },
                     "Bass");
    const int v = open.version();
    const auto song = open.job.openSongCopy();
    const auto before = open.job.getStatus();
    open.vary (1, SongJob::VaryKind::breakdown);

    EXPECT_EQ (open.version(), v);
    EXPECT_EQ (open.job.openSongCopy(), song);
    EXPECT_EQ (stemName (open.job.getStatus(), 0), stemName (before, 0));
    EXPECT_EQ (open.sentences().size(), 2u); // the third track was never tried
    // The first stem stays on disk, referenced by nothing.
    EXPECT_TRUE (open.folder.getChildFile ("stems").getChildFile ("01 Keys (edit 4).wav").existsAsFile());
    EXPECT_EQ (open.folder.getChildFile ("Rain - full mix.wav").loadFileAsString(), "mix");
    EXPECT_NEAR ((double) open.savedSong()["sections"][1][3], 0.6, 1e-6);
}

TEST (SectionVariationJob, OutsideTheSectionsNothingHappensAndAnUnmarkedSongStillReports)
{
    VariedSong open ({ makePart ("Transition FX", sv::song::PartKind::transitions) });
    const int v = open.version();
    for (int section : { -1, 2 })
        open.vary (section, SongJob::VaryKind::build);
    EXPECT_EQ (open.version(), v);

    // No track is even looked at: the word is empty, but the mix is rebuilt and the song saved.
    open.vary (0, SongJob::VaryKind::breakdown);
    const auto status = open.job.getStatus();
    EXPECT_EQ (status.songVersion, v + 1);
    EXPECT_EQ (status.message, "intro ");
    EXPECT_TRUE (open.sentences().empty());
    EXPECT_GT (open.folder.getChildFile ("Rain - full mix.wav").getSize(), 1000);
    EXPECT_NEAR ((double) open.savedSong()["sections"][0][3], 0.15, 1e-6);
}

namespace
{
/** Each note a 220 Hz burst as loud as its velocity, then the whole part scaled to a peak of 0.5,
    as the real render re-levels a part on its whole-song loudness. */
bool levelledRender (const sv::song::Song& song, const sv::song::Part& part, const sv::song::RenderSettings& settings,
                     juce::AudioBuffer<float>& out, const std::function<bool()>&)
{
    const double perBeat = settings.sampleRate * 60.0 / song.bpm;
    out.setSize (2, (int) ((8 * 4 + 8) * perBeat));
    out.clear();
    for (const auto& n : part.notes)
        for (int i = 0; i < (int) (n.length * perBeat); ++i)
            for (int c = 0; c < 2; ++c)
                out.addSample (c, (int) (n.start * perBeat) + i,
                               n.velocity * (float) std::sin (i * 2.0 * 3.14159265 * 220.0 / settings.sampleRate));
    out.applyGain (0.5f / std::max (out.getMagnitude (0, out.getNumSamples()), 1e-6f));
    return true;
}

juce::AudioBuffer<float> readStem (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    juce::AudioBuffer<float> audio;
    if (reader == nullptr)
        return audio;
    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

double rmsDb (const juce::AudioBuffer<float>& b, int from, int to)
{
    return juce::Decibels::gainToDecibels ((double) b.getRMSLevel (0, from, to - from), -200.0);
}
} // namespace

TEST (SectionVariationJob, OnlyTheVariedSectionChangesAndItChangesByTheWholeStep)
{
    TempFolder temp, app;
    const auto folder = temp.folder.getChildFile ("Rain");
    folder.createDirectory();
    SongJobWork work{ { app.folder, levelledRender, {} } };
    SongJob job{ work.hooks() };

    auto song = makeSong ("Rain", 0); // intro bars 0-3, verse bars 4-7 at 120 BPM
    sv::song::Part keys;
    keys.name = "Keys";
    keys.kind = sv::song::PartKind::pad;
    for (double beat = 0.0; beat < 32.0; beat += 2.0)
        keys.notes.push_back ({ beat, 1.5, 60, 0.5f });
    song.parts = { keys };
    publishWritten (work, job, folder, song, levelledRender);
    const auto before = readStem (juce::File (job.getStatus().trackInfos[0].file));

    job.changeSection (1, SongJob::VaryKind::hitHarder);
    ASSERT_TRUE (waitFor ([&] { return !job.getStatus().editsPending; }));
    ASSERT_EQ (job.getStatus().message, "verse hits harder");
    const auto after = readStem (juce::File (job.getStatus().trackInfos[0].file));
    ASSERT_EQ (after.getNumSamples(), before.getNumSamples());

    const int bar = 96000, first = 4 * bar, end = 8 * bar;
    int differing = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < before.getNumSamples(); ++i)
            if ((i < first || i >= end) && after.getSample (c, i) != before.getSample (c, i))
                ++differing;
    EXPECT_EQ (differing, 0) << "samples changed outside the verse";
    // velocities x1.12 in the verse: +0.98 dB there, whatever the part's re-levelling did
    EXPECT_NEAR (rmsDb (after, first + 480, end - 480) - rmsDb (before, first + 480, end - 480), 0.98, 0.1);
}
