#pragma once

// A song opened in a job as a write leaves it: its folder, a stem per part on disk rendered by the
// given stand-in (whatever the job itself renders with), and the session's seed and edit counter. For the tests of edits that add tracks.

#include "song/files/StemFile.h"
#include "song/job/SessionFile.h"
#include "song/work/SongJobWork.h"

#include <gtest/gtest.h>

namespace svtest
{
inline void openAsWritten (sv::song::SongJobWork& work, sv::song::SongJob& job, const juce::File& folder, const sv::song::Song& song,
                           const sv::song::SongJobWork::RenderPart& render, juce::uint32 seed)
{
    using namespace sv::song;
    ASSERT_TRUE (folder.createDirectory());
    std::vector<SongJob::TrackInfo> infos;
    const auto settings = work.session (job).render;
    for (size_t i = 0; i < song.parts.size(); ++i)
    {
        juce::AudioBuffer<float> audio;
        ASSERT_TRUE (render (song, song.parts[i], settings, audio, [] { return false; }));
        const auto stem =
            folder.getChildFile ("stems").getChildFile (job::stemFileName ((int) i, song.parts[i].name, "added", (int) i + 1));
        ASSERT_TRUE (writeStem (stem, audio, settings.sampleRate));
        infos.push_back (work.info (job, song.parts[i], stem, song));
    }
    auto session = work.session (job);
    session.seed = seed;
    session.editCounter = (int) song.parts.size();
    work.setSession (job, session);
    job.openSong (song, infos, folder);
}
} // namespace svtest
