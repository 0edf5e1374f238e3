/*
 * Passes each request from the shared widgets on to the part of the processor that owns it: the
 * song transport, the engine's shown state, the takes, the sounds or the note hand-off. The only
 * member is the processor reference and no value is cached here, so asking again reads the present
 * state. The processor must therefore outlive this object.
 */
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
    return processor.songTransport.isPlaying();
}

bool EditorControls::livePlaying() const
{
    return processor.engine.shownState.playing.load();
}

void EditorControls::toggleSong()
{
    processor.songTransport.togglePlay();
}

int EditorControls::weatherSound() const
{
    return processor.engine.shownState.sound.load();
}

bool EditorControls::midiTakeOn() const
{
    return processor.takes.recordingMode();
}

EditorControls::TakeStart EditorControls::startMidiTake()
{
    // Translates the plugin's result into the widgets' own enum, so widgets need not know the
    // plugin's type. Only the two refusals return inside the switch; started breaks out to the
    // final return.
    switch (processor.takes.startRecording())
    {
        case sv::plugin::Takes::Start::nothingArmed:
            return TakeStart::noTrackArmed;
        case sv::plugin::Takes::Start::noAudioInput:
            return TakeStart::noAudioInput;
        case sv::plugin::Takes::Start::started:
            break;
    }
    return TakeStart::started;
}

void EditorControls::stopRecording()
{
    processor.takes.stopRecording();
}

void EditorControls::copySamplePeaks (std::vector<float>& into) const
{
    processor.sounds.copySampleOverview (into);
}

juce::String EditorControls::sampleInfo() const
{
    return processor.sounds.userSample().info;
}

int EditorControls::recentNoteCount() const
{
    return processor.handOff.notesHeld();
}

juce::File EditorControls::exportRecentNotes()
{
    return processor.handOff.exportRecentNotes();
}
