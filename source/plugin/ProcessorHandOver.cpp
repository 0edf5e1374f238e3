// A new song version reaches the audio side: the stems, the per-track mix rows, the studio mix the
// plug-in state kept for this song, the master, the tempo and make-up, the vocal flags, the thinning
// map and the pump's beats. Mix rows and master change only when the song's folder changed, so an
// edit or a rename keeps the user's mix.

#include "plugin/SongHandOver.h"

#include "base/SafeFile.h"
#include "plugin/SkyvendaleProcessor.h"
#include "song/files/AppFolder.h"
#include "song/render/StudioState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sv::plugin::handover
{
namespace
{
    constexpr float quietEnergy = 0.62f; // sections below this thin their accompaniment
    // Tracks past the player's slots have no mix row, so the scans below stop at this count.
    constexpr int numRows = sv::StudioPlayer::numSlots;

    bool namedPerc (const TrackInfo& track)
    {
        return track.name.toLowerCase().contains ("perc");
    }
} // namespace

// Gives the same default-constructed sends whatever the track is; setRow copies them into a row
// that has no stored mix.
TrackSends defaultSends (const TrackInfo&)
{
    return {};
}

// Takes the end of the last section in list order, so the sections are expected in song order: a
// last one at bar 8 with 4 bars gives 12. An empty list, or an end below 2, gives 1, so callers
// always get at least one bar.
int songLengthBars (const std::vector<Section>& sections)
{
    if (sections.empty())
        return 1;
    const auto& last = sections.back();
    // Added in 64 bits, since two large ints could overflow; the result is clamped to int on
    // return.
    const long long end = (long long) last.startBar + last.bars;
    return end >= 2 ? (int) std::min<long long> (end, std::numeric_limits<int>::max()) : 1;
}

bool isVocal (const TrackInfo& track)
{
    return sv::song::isVocalTrackName (track.name);
}

// A choir counts as a vocal but not as a lead, so a song whose only vocal is a choir gives false.
bool hasLeadVocal (const std::vector<TrackInfo>& tracks)
{
    const int count = std::min ((int) tracks.size(), numRows);
    for (int j = 0; j < count; ++j)
        if (isVocal (tracks[(size_t) j]) && !tracks[(size_t) j].name.toLowerCase().contains ("choir"))
            return true;
    return false;
}

// Whether the part sounds in bars start to end, end excluded. The first description that isn't
// empty decides alone: the per-bar sources, then the notes, then the loop placements. A part with
// none of them is silent.
bool soundsIn (const Part& part, int start, int end)
{
    // A negative entry is a silent bar. Bars past the end of the list count as silent too, and a
    // negative start is raised to 0 before it is used as an index.
    if (!part.barSrc.empty())
    {
        const int last = std::min ((int) part.barSrc.size(), end);
        for (int bar = std::max (start, 0); bar < last; ++bar)
            if (part.barSrc[(size_t) bar] >= 0)
                return true;
        return false;
    }
    if (!part.notes.empty())
    {
        // Note starts are in beats, four to a bar: bars 8 to 12 cover beats 32 up to but not
        // including 48. Only the start counts, so a note held over from an earlier bar doesn't
        // make the section sound.
        const double first = 4.0 * start, beyond = 4.0 * end;
        return std::any_of (part.notes.begin(), part.notes.end(), [&] (const auto& n) { return n.start >= first && n.start < beyond; });
    }
    // Each placement covers length bars from p, and any overlap counts. With 4-bar loops and bars
    // 8 to 12, a loop placed at 6 reaches bar 10 and sounds; one placed at 4 ends at 8 and
    // doesn't. A length below 1 is taken as 1.
    const int length = std::max (part.loopBars, 1);
    return std::any_of (part.loopStartBars.begin(), part.loopStartBars.end(),
                        [&] (int p) { return p < end && (long long) p + length > start; });
}

// Marks with 1 the bars in which a track is thinned out, one row per track and one entry per bar.
// In each quiet section the first sounding candidate not named as percussion stays, and the other
// sounding ones are marked. With candidates 1, 2 and a percussion track 3 all sounding in a quiet
// section at bars 8 to 12, track 1 stays and tracks 2 and 3 get 1 in bars 8 to 11.
std::vector<std::vector<std::uint8_t>> thinningMap (const std::vector<TrackInfo>& tracks, const std::vector<Section>& sections,
                                                    const std::vector<Part>& parts, int bars)
{
    // Every track gets a row, even those past the player's slots, so the map can be indexed by
    // track number.
    std::vector<std::vector<std::uint8_t>> map (tracks.size(), std::vector<std::uint8_t> ((size_t) std::max (bars, 0), 0));

    std::vector<int> candidates;
    const int count = std::min ((int) tracks.size(), numRows);
    for (int j = 0; j < count; ++j)
    {
        const auto& track = tracks[(size_t) j];
        // Vocals are never thinned, whatever their family.
        if (!isVocal (track) && (track.family == 1 || track.family == 2 || namedPerc (track)))
            candidates.push_back (j);
    }
    if (candidates.empty())
        return map;

    for (const auto& section : sections)
    {
        // Written as a negated less-than so that an energy that is not a number leaves the section
        // whole.
        if (!(section.energy < quietEnergy))
            continue;
        const int start = section.startBar;
        const int end = (int) std::min<long long> ((long long) start + section.bars, std::numeric_limits<int>::max());
        // Sections may run past the map's length; writes stop at bars.
        const int last = std::min (end, bars);
        bool kept = false;
        for (int t : candidates)
        {
            // The parts may be fewer than the tracks; a track without one is skipped. A silent
            // candidate is skipped as well, so it can't take the place of the layer that stays.
            if ((int) parts.size() <= t || !soundsIn (parts[(size_t) t], start, end))
                continue;
            // Percussion never counts as the kept layer: it is marked even when it is the only
            // candidate sounding.
            if (!namedPerc (tracks[(size_t) t]) && !kept)
            {
                kept = true; // the section keeps its first sounding layer
                continue;
            }
            for (int bar = std::max (start, 0); bar < last; ++bar)
                map[(size_t) t][(size_t) bar] = 1;
        }
    }
    return map;
}

} // namespace sv::plugin::handover

namespace
{
// A missing property reads as 0, and so does an infinite or not-a-number value, which would
// otherwise reach the mix.
float numberIn (const juce::ValueTree& tree, const char* name)
{
    const double v = tree.getProperty (name, 0.0);
    return std::isfinite (v) ? (float) v : 0.0f;
}

bool switchIn (const juce::ValueTree& tree, const char* name)
{
    return (bool) tree.getProperty (name, false);
}

// The stored mix of one track, or a fresh row with the track's own sends.
void setRow (sv::StudioPlayer::Mix& row, const juce::ValueTree& stored, const sv::song::TrackInfo& track)
{
    if (stored.isValid())
    {
        row.gain = numberIn (stored, "gain");
        row.pan = numberIn (stored, "pan");
        row.tone = numberIn (stored, "tone");
        row.space = numberIn (stored, "space");
        row.echo = numberIn (stored, "echo");
        row.warmth = numberIn (stored, "warmth");
        row.nostalgia = numberIn (stored, "nostalgia");
        row.chorus = numberIn (stored, "chorus");
        row.mute = switchIn (stored, "mute");
        row.solo = switchIn (stored, "solo");
        row.printFx = switchIn (stored, "printFx");
        row.dragDry = switchIn (stored, "dragDry");
        row.fxBypass = switchIn (stored, "fxBypass");
        return;
    }
    // Every field the stored branch sets is set here too, since the row still holds the previous
    // song's values.
    const auto sends = sv::plugin::handover::defaultSends (track);
    row.space = sends.space;
    row.echo = sends.echo;
    row.warmth = sends.warmth;
    row.nostalgia = sends.nostalgia;
    row.gain = 0.0f;
    row.pan = 0.0f;
    row.tone = 0.0f;
    row.chorus = 0.0f;
    row.mute = false;
    row.solo = false;
    row.printFx = false;
    row.dragDry = false;
    row.fxBypass = false;
}
} // namespace

// Runs in two tiers: stems, track flags, tempo and song state are renewed on each call, while the
// stored mix, chains and master are touched only when newSong is true. The mix rows and the song
// state are set before the stems are loaded.
void SkyvendaleProcessor::handOverSong (const SongJob::Status& status, const juce::String& folder)
{
    namespace handover = sv::plugin::handover;
    constexpr int numRows = sv::StudioPlayer::numSlots;

    songVersionSeen = status.songVersion;
    const auto& tracks = status.trackInfos;
    const int rows = std::min ((int) tracks.size(), numRows);

    // One entry per track, in track order, so a track without a usable path still holds its place
    // and the later stems keep their numbers.
    juce::Array<juce::File> stems;
    for (const auto& track : tracks)
        stems.add (juce::File::isAbsolutePath (track.file) ? juce::File (track.file) : juce::File()); // none: a silent track

    // Compared before lastSongPath is overwritten, and without regard to case.
    const bool newSong = !folder.equalsIgnoreCase (lastSongPath);
    lastSongPath = folder;
    if (newSong)
        sv::song::rememberLastSong (sv::song::appFolder(), juce::File (folder));

    // The studio mix a restored state kept applies once, and only to its own song.
    juce::ValueTree stored;
    // Clearing pendingText marks the stored mix as used, so an empty folder must be kept out: it
    // would match the cleared text.
    if (newSong && folder.isNotEmpty())
    {
        const juce::SpinLock::ScopedLockType hold (pendingLock);
        if (pendingText.equalsIgnoreCase (folder))
        {
            stored = pendingTree;
            pendingText.clear();
        }
    }

    for (int j = 0; j < rows; ++j)
    {
        auto& row = player.mixes[(size_t) j];
        row.fromLibrary = tracks[(size_t) j].fromLibrary;
        row.mixClass = tracks[(size_t) j].family;
        // getChild gives an invalid tree when the stored mix has fewer rows than the song, so the
        // extra tracks get a fresh row.
        if (newSong)
            setRow (row, stored.isValid() ? stored.getChild (j) : juce::ValueTree(), tracks[(size_t) j]);
    }

    if (newSong)
    {
        // A chain the host changed for the last song is never written into this one.
        automation.dropPendingChains();
        chainVersionSeen = -1;
        refreshTrackChains (status);

        masterPreset = -1;
        ++newSongCount;
        // The masterChain property decides for the whole master: without it the stored gain, pan
        // and bypass are ignored too.
        if (stored.isValid() && stored.hasProperty ("masterChain"))
        {
            masterMix.gain = numberIn (stored, "masterGain");
            masterMix.pan = numberIn (stored, "masterPan");
            masterChainOff = switchIn (stored, "masterBypass");
            setMasterChain (masterChainFromText (stored.getProperty ("masterChain").toString()));
        }
        else
        {
            masterMix.gain = 0.0f;
            masterMix.pan = 0.0f;
            masterChainOff = false;
            setMasterChain (defaultMasterChain());
        }

        // Library sounds carry their own character: the studio's send effects start at nothing.
        const bool fromLibrary = std::any_of (tracks.begin(), tracks.end(), [] (const auto& t) { return t.fromLibrary; });
        if (fromLibrary && !stored.isValid())
            for (auto* id : { "warmth", "echo", "space", "shimmer", "nostalgia", "atmos" })
                if (auto* parameter = parameters.getParameter (id))
                {
                    // The value is normalised, so 0 is the bottom of the parameter's range.
                    // setValue alone tells no listener, hence the message after it.
                    parameter->setValue (0.0f);
                    parameter->sendValueChangedMessageToListeners (0.0f);
                }
    }

    songBpm = status.song.bpm;
    limiterGainDb = status.song.playbackMakeupDb;

    // Built in full here and then moved to the player in one call, so no half-filled state is
    // handed over.
    sv::StudioPlayer::SongState state;
    state.leadVocal = handover::hasLeadVocal (tracks);
    for (int j = 0; j < rows; ++j)
        player.mixes[(size_t) j].isVocal = handover::isVocal (tracks[(size_t) j]);

    // The job's own song holds the parts; its lock is held only for the copy.
    const auto jobSong = song.openSongCopy();
    const int bars = handover::songLengthBars (status.song.sections);
    state.barMasks = handover::thinningMap (tracks, status.song.sections, jobSong.parts, bars);
    state.barMaskBpm = status.song.bpm;
    state.kickBeats = sv::song::kickBeatsOf (jobSong);
    state.kickBpm = status.song.bpm;
    player.publishSongState (std::move (state));

    player.load (stems, 0);
    // Read after load, so that it is the length of the new stems.
    songLength = player.getLengthFrames();
}
