// The locked views of the song job: copies made under the job lock for the pages and the processor.

#include "song/job/SongJob.h"

namespace sv::song::inline job
{
namespace
{
    // Taken from the last section alone, so sections must be in playing order: a last section that
    // starts at bar 24 and runs 8 bars gives 32. A song without sections has 0 bars.
    int songBarsOf (const Song& s)
    {
        return s.sections.empty() ? 0 : s.sections.back().startBar + s.sections.back().bars;
    }

    // Builds the text whose change tells a reader that the sound differs: variant, pitch shift,
    // each drum voice with its sample path, then each voice's effects. Both maps iterate in key
    // order, so equal settings give equal text. Notes are not part of it, so comparing keys does
    // not reveal a note edit.
    juce::String changeKeyOf (const Part& p, const std::map<int, juce::String>& drumSamples)
    {
        juce::String key;
        key << p.variant << "|" << p.pitchSemis;
        for (auto& [voice, path] : drumSamples)
            key << "|" << voice << path;
        for (auto& [voice, fx] : p.voiceFx)
        {
            key << "|fx" << voice << ":";
            // The position in this list is what tells one effect from another in the key, as the
            // values are written without names. An effect left out here could change without
            // changing the key.
            const float values[] = { fx.volume, fx.pan, fx.tone, fx.space, fx.echo, fx.warmth, fx.nostalgia, fx.chorus };
            for (size_t i = 0; i < std::size (values); ++i)
                key << (i > 0 ? "," : "") << juce::String (values[i]);
        }
        return key;
    }
} // namespace

// The lock is held until the copy is complete, so the fields of one returned status belong
// together.
SongJob::Status SongJob::getStatus() const
{
    const juce::ScopedLock sl (lock);
    return job::lightCopy (status);
}

// An index out of range or a closed song gives a default view with valid false, so callers must
// test valid before they use the rest.
SongJob::PartView SongJob::partView (int track) const
{
    const juce::ScopedLock sl (lock);
    PartView view;
    if (track < 0 || !status.songOpen || track >= (int) song.parts.size())
        return view;

    auto& p = song.parts[(size_t) track];
    view.valid = true;
    view.kind = p.kind;
    view.notes = p.notes;
    view.sections = song.sections;
    // A kit replaces the song's samples as a whole; the two are not merged voice by voice.
    view.drumSamples = p.kit.empty() ? song.drumSamples : p.kit;
    view.title = song.title;
    view.songBars = songBarsOf (song);
    // Must come after drumSamples is chosen: the key covers the samples in effect, so swapping a
    // shared sample changes it for parts without a kit, while a part with its own kit keeps its
    // key.
    view.changeKey = changeKeyOf (p, view.drumSamples);
    view.name = p.name;
    view.samplePath = p.samplePath;
    view.key = song.key;
    view.minor = song.minor;
    view.midi = p.midi;
    return view;
}

std::optional<PartKind> SongJob::partKind (int track) const
{
    const juce::ScopedLock sl (lock);
    if (track < 0 || !status.songOpen || track >= (int) song.parts.size())
        return std::nullopt;
    return song.parts[(size_t) track].kind;
}

SongJob::ChopView SongJob::chopView (int track) const
{
    const juce::ScopedLock sl (lock);
    ChopView view;
    if (track < 0 || track >= (int) song.parts.size())
        return view;
    auto& p = song.parts[(size_t) track];
    // Only a lead part that plays a sample has chops to show; anything else gets the invalid view.
    if (p.samplePath.isEmpty() || p.kind != PartKind::lead)
        return view;

    view.valid = true;
    view.file = p.samplePath;
    view.name = p.name;
    view.slices = p.chops;
    view.notes = p.notes;
    view.tempo = song.bpm;
    view.edits = status.songVersion;
    return view;
}

// There is no valid flag here: a bad index gives the default view, and a real track whose source
// file is gone still gets its tune, with sourceExists false. The file check runs with the job lock
// held.
SongJob::TuneView SongJob::tuneView (int track) const
{
    const juce::ScopedLock sl (lock);
    TuneView view;
    if (track < 0 || track >= (int) song.parts.size())
        return view;
    auto& p = song.parts[(size_t) track];
    // a relative or empty path names no file of ours
    view.sourceExists = juce::File::isAbsolutePath (p.tune.source) && juce::File (p.tune.source).existsAsFile();
    view.tune = p.tune;
    view.name = p.name;
    view.tempo = song.bpm;
    view.edits = status.songVersion;
    return view;
}

SongJob::DrumView SongJob::drumView (int track) const
{
    const juce::ScopedLock sl (lock);
    DrumView view;
    // Set before the early returns, so the swap name and count are reported even with no song open
    // or no such track.
    view.swappedIn = lastDrumName;
    view.swapCount = drumSwapCount;
    if (!status.songOpen)
        return view;
    const auto& s = status.song;
    const bool valid = track >= 0 && track < (int) s.parts.size();
    // With no valid track, only the song's shared samples decide. A track with its own kit cannot
    // swap, because it does not play the shared samples.
    view.canSwap = (!valid || s.parts[(size_t) track].kit.empty()) && !s.drumSamples.empty();
    if (!valid)
        return view;
    for (const auto& [voice, fx] : s.parts[(size_t) track].voiceFx)
        if (!fx.isDefault())
            view.voicesWithFx.insert (voice);
    // Queued effects override the written ones voice by voice. If the song has effects on voices 1
    // and 2 and the queue sets voice 2 back to default and voice 3 to something else, the result
    // is 1 and 3.
    if (const auto pending = args.voiceFx.find (track); pending != args.voiceFx.end())
        for (const auto& [voice, fx] : pending->second)
        {
            if (fx.isDefault())
                view.voicesWithFx.erase (voice);
            else
                view.voicesWithFx.insert (voice);
        }
    return view;
}

std::optional<std::pair<Song, juce::File>> SongJob::songWithStem (int track) const
{
    const juce::ScopedLock sl (lock);
    if (!status.songOpen || track < 0 || track >= (int) status.song.parts.size())
        return std::nullopt;
    // The track records can be fewer than the parts; such a track gets an empty file while the
    // song is still returned.
    const auto stem = track < (int) status.trackInfos.size()
                          ? juce::File::createFileWithoutCheckingPath (status.trackInfos[(size_t) track].file)
                          : juce::File();
    return std::make_pair (status.song, stem);
}

VocalChain SongJob::vocalChainOf (int track) const
{
    const juce::ScopedLock sl (lock);
    if (track < 0 || !status.songOpen || track >= (int) song.parts.size())
        return {};
    return song.parts[(size_t) track].vocal;
}

int SongJob::ratingOf (int track) const
{
    juce::String key;
    {
        const juce::ScopedLock sl (lock);
        if (track < 0 || track >= (int) song.parts.size())
            return 0;
        // The key is built as a string under the job lock, so the part is no longer needed once
        // that lock is released.
        key = trackKey (song.parts[(size_t) track], song);
    }
    // the two locks are never held together
    const juce::ScopedLock sl (tasteLock);
    // A lookup with find leaves the map unchanged for unknown keys. A result of 0 therefore covers
    // an unrated track as well as a bad index.
    auto found = trackRatings.find (key);
    return found != trackRatings.end() ? found->second : 0;
}

// A sample's path identifies its track by itself. Otherwise the name is extended with the sounds
// used, so a drum part named "Drums" with two samples becomes "Drums|a.wav|b.wav" and gets another
// key when either is swapped. It takes no lock; ratingOf calls it with the job lock held.
juce::String SongJob::trackKey (const Part& part, const Song& s)
{
    if (part.samplePath.isNotEmpty())
        return part.samplePath;
    juce::String key (part.name);
    if (part.kind == PartKind::drums)
        for (auto& [voice, path] : s.drumSamples)
            key << "|" << path;
    for (auto& hit : part.fxHits)
        key << "|" << hit.path;
    return key;
}
} // namespace sv::song::job
