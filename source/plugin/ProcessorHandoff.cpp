// What the processor hands to a DAW as files: the Ableton helper and the recent-notes MIDI file.
#include "plugin/SkyvendaleProcessor.h"

#include "song/files/AppFolder.h"
#include "song/files/RecentNotesFile.h"
#include "song/work/SongHelperFiles.h"

juce::File SkyvendaleProcessor::installSongHelper (const sv::song::Song&, const sv::song::Rendered&)
{
    return sv::song::installSongHelperFiles (sv::song::appFolder(), sv::song::documentsFolder()).device;
}

juce::File SkyvendaleProcessor::exportRecentNotes()
{
    std::vector<sv::song::RecentNote> notes;
    notes.reserve (maxRecentNotes); // before the lock: the audio thread's try-lock skips notes while it is held
    {
        const juce::SpinLock::ScopedLockType hold (recentLock);
        for (const auto& n : recentNotes)
            notes.push_back ({ n.time, n.channel, n.note, n.velocity, n.on });
    }
    if (notes.empty())
        return {};

    juce::String place;
    {
        const juce::SpinLock::ScopedLockType hold (placeLock);
        place = city;
    }
    return sv::song::writeRecentNotes (notes, place, engine.shownState.keyRoot.load(), engine.shownState.mode.load(),
                                       sv::song::recentNotesFolder());
}
