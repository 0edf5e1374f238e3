// MIDI input: every event of the block, the host's and the computer keyboard's, goes to one
// instrument chosen by what is on screen (the grains page, an open chop or drum pad panel, the armed
// track, else the live instrument); channels are ignored. Notes also feed the Draw & sing take and
// the armed track's MIDI take. Events are read from their raw bytes and nothing here allocates or
// waits: the lists are fixed or reserved, and pad hits go through the pads' audio-thread entry.

#include "plugin/SkyvendaleProcessor.h"

#include <algorithm>

namespace
{
constexpr unsigned padPanelLifeMs = 800; // the pad panel's timer ran this recently: it is on screen
constexpr int longestMessage = 8;        // longer messages (SysEx) are never routed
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

int SkyvendaleProcessor::drumNoteFor (int note) noexcept
{
    switch (note)
    {
        case 35:
        case 36:
            return 36;
        case 37:
            return 37;
        case 38:
        case 40:
            return 38;
        case 39:
            return 39;
        case 41:
        case 43:
        case 45:
        case 47:
        case 48:
        case 50:
            return 45;
        case 42:
        case 44:
            return 42;
        case 46:
            return 46;
        case 49:
        case 57:
            return 49;
        case 70:
            return 70;
        default:
            break;
    }
    static constexpr int order[] = { 36, 38, 39, 37, 42, 46, 45, 70 };
    return order[(((note + 4) % 8) + 8) % 8];
}

void SkyvendaleProcessor::routeMidi (const juce::MidiBuffer& midi, int n) noexcept
{
    MidiRoute route;
    route.chordMode = own (9) > 0.5f; // "keymode"
    liveNotes.clear();

    const int chop = chopTrack.load(), take = takes.midiTrack(), pads = padTrack.load();
    route.padPanel = chop < 0 && take < 0 && pads >= 0 && juce::Time::getMillisecondCounter() - padPanelTime.load() < padPanelLifeMs;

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
    for (int i = 0; i < keyRingSlots && keyRing.pop (key); ++i)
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

    const int chop = chopTrack.load();
    if (chop >= 0)
    {
        if (kind == noteOn)
        {
            const int pad = (note + 12) % 16; // notes 36-51 are pads 0-15, others wrap onto them
            chopPads.auditionFromAudio (pad, velocity, 0.0);
            notePadHit (pad, velocity, p);
        }
        return;
    }

    if (route.padPanel)
    {
        if (kind == noteOn)
        {
            const int drum = drumNoteFor (note);
            drumPads.auditionFromAudio (drum, velocity, 0.0);
            notePadHit (drum, velocity, p);
        }
        return;
    }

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
            drumPads.auditionFromAudio (note, velocity, 0.0);
        }
        takes.gatherEvent (p, note, velocity, kind == noteOn);
        return;
    }

    routeToLiveInstrument (kind, note, velocity, p, route.chordMode);
}

void SkyvendaleProcessor::routeToLiveInstrument (int kind, int note, float velocity, int p, bool chordMode) noexcept
{
    // liveNotes keeps to what prepareToPlay reserved: events past it are dropped, never grown into.
    auto add = [this] (sv::KeyEvent e)
    {
        if (liveNotes.size() < liveNotes.capacity())
            liveNotes.push_back (e);
    };

    if (kind != allNotesOff && (note < 0 || note > 127))
        return; // not a key of the held set

    if (kind == noteOn)
    {
        if (!soundPageShown.load())
            return;
        heldKeys.set ((size_t) note);
        if (!chordMode)
            add ({ p, note, velocity, true });
    }
    else if (kind == noteOff)
    {
        heldKeys.reset ((size_t) note);
        if (!chordMode)
            add ({ p, note, 0.0f, false });
    }
    else if (kind == allNotesOff)
    {
        if (!chordMode)
            for (int k = 0; k < 128; ++k)
                if (heldKeys.test ((size_t) k))
                    add ({ p, k, 0.0f, false });
        heldKeys.reset();
    }
}

void SkyvendaleProcessor::giveEngineKeys (sv::TransportInfo& transport) noexcept
{
    // In "play" mode the grains page or the sampler plays the keys instead of the engine.
    const bool chordMode = own (9) > 0.5f;
    if (!chordMode && (sounds.grainsPageOn() || sounds.samplerIsOn()))
        return;
    transport.keyEvents = liveNotes.data();
    transport.numKeyEvents = (int) liveNotes.size();
}
