#pragma once

// A small song opened in a processor's own song job, as a write or an open leaves it: a folder with
// a sine stem per track and "song.json", the track descriptions naming the stems.

#include "PluginTestEnvironment.h"
#include "StemFiles.h"

#include "song/files/AppFolder.h"

#include <vector>

namespace svtest
{
struct TrackSpec
{
    const char* name = "keys";
    int family = 1; // 1 harmony, 2 other melodic, 3 bass, 4 drums and percussion
    bool fromLibrary = false;
    sv::song::PartKind kind = sv::song::PartKind::chords;
};

struct PluginSong
{
    juce::File folder;
    sv::song::Song song;
    std::vector<sv::song::TrackInfo> infos;
};

inline PluginSong makePluginSong (const juce::File& folder, const std::vector<TrackSpec>& tracks,
                                  std::vector<sv::song::Section> sections = { { "verse", 0, 2, 0.8f } }, double bpm = 120.0,
                                  double stemSeconds = 0.5)
{
    PluginSong s;
    s.folder = folder;
    s.song.title = folder.getFileName();
    s.song.bpm = bpm;
    s.song.sections = std::move (sections);
    s.song.playbackMakeupDb = -1.5f;
    const auto stems = writeStems (folder.getChildFile ("stems"), (int) tracks.size(), stemSeconds);
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        sv::song::Part part;
        part.name = tracks[i].name;
        part.kind = tracks[i].kind;
        s.song.parts.push_back (part);
        sv::song::TrackInfo info;
        info.name = tracks[i].name;
        info.file = stems[(int) i].getFullPathName();
        info.family = tracks[i].family;
        info.fromLibrary = tracks[i].fromLibrary;
        s.infos.push_back (info);
    }
    return s;
}

inline void openIn (SkyvendaleProcessor& p, const PluginSong& s)
{
    p.song.openSong (s.song, s.infos, s.folder);
}

inline juce::String lastSongText()
{
    return sv::song::appFolder().getChildFile ("last-song.txt").loadFileAsString();
}
} // namespace svtest
