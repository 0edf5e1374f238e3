#pragma once

// A song as a write leaves it, made in the test: a folder with its stems on disk, published and
// saved by a job whose parts render as short tones.

#include "song/job/SessionFile.h"
#include "song/work/SongJobWork.h"

#include "JobWait.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace svtest::written
{
template <typename Pred> bool waitFor (Pred pred, int timeoutMs = 10000)
{
    return svtest::waitUntil (pred, timeoutMs);
}

struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-written-" + juce::Uuid().toString());
};

inline sv::song::Song makeSong (const juce::String& title, int parts)
{
    sv::song::Song s;
    s.title = title;
    s.bpm = 120.0;
    s.sections = { { "intro", 0, 4, 0.3f }, { "verse", 4, 4, 0.6f } };
    for (int i = 0; i < parts; ++i)
    {
        sv::song::Part p;
        p.name = ("part " + juce::String (i)).toStdString();
        p.kind = sv::song::PartKind::lead;
        p.notes = { { 0.0, 1.0, 60 + i, 0.8f } };
        s.parts.push_back (p);
    }
    return s;
}

/** Renders a short tone whose pitch follows the part's number of notes and sound; counts renders. */
inline std::atomic<int>& renderCount()
{
    static std::atomic<int> count{ 0 };
    return count;
}

inline bool toneRender (const sv::song::Song&, const sv::song::Part& part, const sv::song::RenderSettings& settings,
                        juce::AudioBuffer<float>& out, const std::function<bool()>& cancelled)
{
    ++renderCount();
    if (cancelled())
        return false;
    out.setSize (2, (int) (settings.sampleRate * 0.05));
    for (int i = 0; i < out.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            out.setSample (c, i, 0.25f * (float) std::sin (i * 0.02 * (1 + part.sound)));
    return true;
}

/** Writes the song's stems into folder/stems and opens it in the job, with a full mix and MIDI
    file named by the title directly in the folder. */
using RenderFn = bool (*) (const sv::song::Song&, const sv::song::Part&, const sv::song::RenderSettings&, juce::AudioBuffer<float>&,
                           const std::function<bool()>&);

inline void publishWritten (sv::song::SongJobWork& work, sv::song::SongJob& job, const juce::File& folder, const sv::song::Song& song,
                            RenderFn render = toneRender)
{
    std::vector<sv::song::SongJob::TrackInfo> infos;
    juce::AudioBuffer<float> audio;
    sv::song::RenderSettings settings;
    for (size_t i = 0; i < song.parts.size(); ++i)
    {
        render (song, song.parts[i], settings, audio, [] { return false; });
        const auto stem = folder.getChildFile ("stems").getChildFile (
            sv::song::job::stemFileName ((int) i, juce::String (song.parts[i].name), "added", (int) i + 1));
        sv::song::writeStem (stem, audio, settings.sampleRate);
        infos.push_back (work.info (job, song.parts[i], stem, song));
    }
    auto session = work.session (job);
    session.editCounter = (int) song.parts.size();
    work.setSession (job, session);
    const auto mix = folder.getChildFile (song.title + " - full mix.wav");
    const auto midi = folder.getChildFile (song.title + ".mid");
    mix.replaceWithText ("mix");
    midi.replaceWithText ("midi");
    job.withLock (
        [&] (sv::song::SongJob::EditArgs&, sv::song::SongJob::Status& status)
        {
            status.rendered.folder = folder;
            status.rendered.mix = mix;
            status.rendered.midi = midi;
            for (auto& info : infos)
                status.rendered.stems.push_back (juce::File (info.file));
        });
    job.openSong (song, infos, folder);
}
} // namespace svtest::written
