// MIDI input: every event of the block, the host's and the computer keyboard's, goes to one
// instrument chosen by what is on screen (the grains page, an open chop or drum pad panel, the armed
// track, else the live instrument); channels are ignored. Notes also feed the Draw & sing take and
// the armed track's MIDI take. Events are read from their raw bytes and nothing here allocates or
// waits: the lists are fixed or reserved, and pad hits go into the pads' ring.

#include "plugin/SkyvendaleProcessor.h"

#include <algorithm>

namespace
{
constexpr int longestMessage = 8; // longer messages (SysEx) are never routed
constexpr juce::uint8 keyboardVelocity = 100;

enum Kind
{
    other,
    noteOn,
    noteOff,
    allNotesOff
};

Kind kindOf (const juce::uint8* data, int size) noexcept
{
    if (size < 3)
        return other;
    const int status = data[0] & 0xF0;
    if (status == 0x90)
        return data[2] > 0 ? noteOn : noteOff;
    if (status == 0x80)
        return noteOff;
    if (status == 0xB0 && (data[1] == 123 || data[1] == 120)) // all notes off, all sound off
        return allNotesOff;
    return other;
}
} // namespace

void SkyvendaleProcessor::routeMidi (const juce::MidiBuffer& midi, int n) noexcept
{
    MidiRoute route;
    route.chordMode = own (9) > 0.5f; // "keymode"
    pads.beginBlock();
    route.padPanel = pads.panelTakesNotes (takes.midiTrack());

    takes.beginNoteBlock();

    // The keyboard's notes are sample-0 events after the host's own sample-0 events, where adding
    // them to the buffer would have put them; routing them in place leaves the host's buffer alone.
    bool keyboardDone = false;
    for (const auto event : midi)
    {
        if (!keyboardDone && event.samplePosition > 0)
        {
            routeKeyboard (route);
            keyboardDone = true;
        }
        if (event.numBytes <= longestMessage)
            routeEvent (event.data, event.numBytes, event.samplePosition, route);
    }
    if (!keyboardDone)
        routeKeyboard (route);

    takes.endNoteBlock (n);
}

void SkyvendaleProcessor::routeKeyboard (const MidiRoute& route) noexcept
{
    // Bounded by the ring's size, even while the editor keeps typing.
    KeyPress key;
    for (int i = 0; i < sv::plugin::Pads::keyRingSlots && pads.popKey (key); ++i)
    {
        const juce::uint8 bytes[3] = { (juce::uint8) (key.on ? 0x90 : 0x80), (juce::uint8) (key.note & 0x7F),
                                       key.on ? keyboardVelocity : (juce::uint8) 0 };
        routeEvent (bytes, 3, 0, route);
    }
}

void SkyvendaleProcessor::routeEvent (const juce::uint8* data, int size, int p, const MidiRoute& route) noexcept
{
    const auto kind = kindOf (data, size);
    if (kind == other)
        return;
    const int note = data[1];
    const float velocity = kind == allNotesOff ? 0.0f : data[2] / 127.0f;
    const bool isNote = kind == noteOn || kind == noteOff;

    if (isNote)
        takes.keepTakeNote (p, note, velocity, kind == noteOn);

    if (sounds.grainsPageOn())
    {
        auto& grains = sounds.grainSynth();
        if (kind == noteOn)
            grains.noteOn (note, velocity);
        else if (kind == noteOff)
            grains.noteOff (note);
        else
            for (int k = 0; k < 128; ++k)
                grains.noteOff (k);
        return;
    }

    using LiveKey = sv::plugin::Pads::LiveKey;
    const auto key = kind == noteOn ? LiveKey::on : kind == noteOff ? LiveKey::off : LiveKey::allOff;
    if (pads.playPanels (key, note, velocity, p, route.padPanel))
        return;

    const int armed = takes.midiTrack();
    if (armed >= 0 && isNote)
    {
        if (sounds.trackSynthPlays (armed))
        {
            if (kind == noteOn)
                sounds.trackSynth().noteOn (note, velocity);
            else
                sounds.trackSynth().noteOff (note);
        }
        else if (kind == noteOn)
        {
            pads.drums().auditionFromAudio (note, velocity, 0.0);
        }
        takes.gatherEvent (p, note, velocity, kind == noteOn);
        return;
    }

    pads.playLiveKey (key, note, velocity, p, route.chordMode);
}

void SkyvendaleProcessor::giveEngineKeys (sv::TransportInfo& transport) noexcept
{
    // In "play" mode the grains page or the sampler plays the keys instead of the engine.
    const bool chordMode = own (9) > 0.5f;
    if (!chordMode && (sounds.grainsPageOn() || sounds.samplerIsOn()))
        return;
    const auto keys = pads.liveKeys();
    transport.keyEvents = keys.data();
    transport.numKeyEvents = (int) keys.size();
}
