#include "ui/EditorControls.h"

#include "plugin/SkyvendaleProcessor.h"

EditorControls::EditorControls (SkyvendaleProcessor& p) : processor (p) {}

juce::AudioProcessorValueTreeState& EditorControls::parameters()
{
    return processor.parameters;
}

int EditorControls::themeIndex() const
{
    return processor.theme.load();
}

void EditorControls::setThemeIndex (int index)
{
    processor.theme.exchange (index);
}

bool EditorControls::songPlaying() const
{
    return processor.songPlaying.load();
}

bool EditorControls::livePlaying() const
{
    return processor.engine.shownState.playing.load();
}

void EditorControls::toggleSong()
{
    auto& p = processor;
    if (p.songLength.load() <= 0)
        return;
    if (p.songPlaying.load())
    {
        // stop, and the play head goes back to where it started
        p.songPlaying.exchange (false);
        const double back = p.returnPos.load();
        p.playFrom.exchange (back);
        p.playPosition.exchange (back);
        return;
    }
    double from = p.returnPos.load();
    const double start = p.songLoopStart.load(), end = p.songLoopEnd.load();
    if (p.songLoopOn.load() && end > start && (from < start || from >= end))
        from = start;
    // the audio thread sees the positions before the flag
    p.playFrom.exchange (from);
    p.playPosition.exchange (from);
    p.songPlaying.exchange (true);
}

int EditorControls::weatherSound() const
{
    return processor.engine.shownState.sound.load();
}

bool EditorControls::midiTakeOn() const
{
    return processor.midiTakeOn.load();
}

EditorControls::TakeStart EditorControls::startMidiTake()
{
    auto& p = processor;
    const int midiTrack = p.midiTakeTrack.load(), audioTrack = p.recordTrack.load();
    if (midiTrack < 0 && audioTrack < 0)
        return TakeStart::noTrackArmed;
    if (midiTrack < 0 && p.getTotalNumInputChannels() <= 0)
        return TakeStart::noAudioInput;

    // The message thread reads the take's queue and the audio callback writes it, so the queue is
    // emptied from the reading end; the flags follow once the lists are clear.
    p.takeEventRing.clear();
    p.takeEvents.clear();
    p.takeEventsTrack = midiTrack;
    p.midiTakeEnded = false;
    p.midiTakeOn = true;
    if (!p.songRolling.load() && p.songLength.load() > 0)
        p.songPlaying = true;
    return TakeStart::started;
}

void EditorControls::stopRecording()
{
    processor.stopRecording();
}

void EditorControls::copySamplePeaks (std::vector<float>& into) const
{
    // the loader swaps the vector under this lock: hold it only for the copy
    const juce::SpinLock::ScopedLockType lock (processor.samplePeaksLock);
    into.assign (processor.samplePeaks.begin(), processor.samplePeaks.end());
}

juce::String EditorControls::sampleInfo() const
{
    return processor.sampleInfo;
}

int EditorControls::recentNoteCount() const
{
    return processor.recentCount.load();
}

juce::File EditorControls::exportRecentNotes()
{
    return processor.exportRecentNotes();
}
