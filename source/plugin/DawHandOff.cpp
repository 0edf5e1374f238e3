// What the processor hands to a DAW as files: the Ableton helper and the recent-notes MIDI file.
#include "plugin/DawHandOff.h"

#include "plugin/SkyvendaleProcessor.h"

#include "song/files/AppFolder.h"
#include "song/files/RecentNotesFile.h"
#include "song/work/SongHelperFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int exportTestTick = 20; // about 10 s after the first held notes
} // namespace

namespace sv::plugin
{
DawHandOff::DawHandOff (SkyvendaleProcessor& owner) : processor (owner) {}

void DawHandOff::prepare()
{
    const juce::SpinLock::ScopedLockType hold (recentLock);
    if (recentNotes.capacity() < (size_t) maxRecentNotes)
        recentNotes.reserve ((size_t) maxRecentNotes);
}

juce::File DawHandOff::installSongHelper (const sv::song::Song&, const sv::song::Rendered&)
{
    return sv::song::installSongHelperFiles (sv::song::appFolder(), sv::song::documentsFolder()).device;
}

juce::File DawHandOff::exportRecentNotes()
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

    const auto place = processor.sky.city();
    const auto& shown = processor.engine.shownState;
    return sv::song::writeRecentNotes (notes, place, shown.keyRoot.load(), shown.mode.load(), sv::song::recentNotesFolder());
}

void DawHandOff::runExportTest()
{
    if (exportTestDone || std::getenv ("SV_EXPORT_TEST") == nullptr || recentCount.load() <= 0)
        return;
    if (exportTestTicks++ < exportTestTick)
        return;
    exportTestDone = true;
    const auto file = exportRecentNotes();
    const auto path = file.getFullPathName();
    const int size = path.isNotEmpty() && file.existsAsFile() ? (int) file.getSize() : 0;
    std::printf ("SV_EXPORT_TEST %s %d\n", path.toRawUTF8(), size);
    std::fflush (stdout);
}

void DawHandOff::keepRecentNotes (const sv::MidiOut& midiOut) noexcept
{
    const juce::SpinLock::ScopedTryLockType hold (recentLock);
    if (!hold.isLocked())
        return; // this block's notes are not kept

    const bool on = midiOut.playing;
    if (on && !recentWasOn)
    {
        recentNotes.clear();
        recentCount = 0;
    }
    recentWasOn = on;
    if (!on)
        return;

    for (int i = 0; i < midiOut.count; ++i)
    {
        if ((int) recentNotes.size() >= maxRecentNotes)
        {
            // The oldest half goes; the count keeps matching the note-ons left in the list.
            const auto cut = recentNotes.begin() + maxRecentNotes / 2;
            const auto ons = (int) std::count_if (recentNotes.begin(), cut, [] (const RecNote& r) { return r.on; });
            recentNotes.erase (recentNotes.begin(), cut);
            recentCount -= ons;
        }
        const auto& e = midiOut.events[i];
        recentNotes.push_back ({ e.time * midiOut.beatsPerSample + midiOut.ppq, e.channel, e.note, e.velocity, e.on });
        if (e.on)
            ++recentCount;
    }
}
} // namespace sv::plugin
