// The pads' operations the audio callback and the pages share: pad hits for the pad editors, the
// panels' notes, the live keys and a track's note from the note grid.

#include "plugin/Pads.h"

#include "plugin/SkyvendaleProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr unsigned padPanelLifeMs = 800; // the pad panel's timer ran this recently: it is on screen
} // namespace

namespace sv::plugin
{
Pads::Pads (SkyvendaleProcessor& owner) : processor (owner) {}

void Pads::prepare()
{
    // A vector keeps its capacity when cleared, so this one reservation serves later blocks
    // without allocating on the audio thread.
    if (liveNotes.capacity() < 1024)
        liveNotes.reserve (1024);
}

void Pads::beginBlock() noexcept
{
    liveNotes.clear();
    PadHit hit;
    // The slot count bounds the loop, so an editor that keeps pushing cannot hold up the callback.
    // The beat stored with the hit is ignored; notePadHit stamps it afresh at the start of this
    // block.
    for (int i = 0; i < editorHitSlots && editorHits.pop (hit); ++i)
        notePadHit (hit.pad, hit.velocity, 0);
}

void Pads::panelTicked() noexcept
{
    padPanelTime = juce::Time::getMillisecondCounter();
}

int Pads::drumNoteFor (int note) noexcept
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
    // Notes the switch does not name cycle through eight pads, with note 52 on the first: (52 + 4)
    // % 8 is 0, giving 36, and 51 gives index 7, so 70. Adding 8 before the second modulo keeps
    // the index in range for negative notes too.
    static constexpr int order[] = { 36, 38, 39, 37, 42, 46, 45, 70 };
    return order[(((note + 4) % 8) + 8) % 8];
}

void Pads::hitPad (int pad, float velocity)
{
    chopPads.audition (pad, velocity, 0.0);
    keepEditorHit (pad, velocity);
}

void Pads::hitDrumPad (int note, float velocity)
{
    drumPads.audition (note, velocity, 0.0);
    keepEditorHit (note, velocity);
}

int Pads::claimPadPanel() noexcept
{
    padPanelOn = true;
    return ++padPanelClaim;
}

void Pads::releasePadPanel (int token) noexcept
{
    // With two panels open in turn, the first holds token 1 and the second 2; the first one's late
    // release no longer matches and changes nothing.
    if (token == padPanelClaim)
        padPanelOn = false;
}

int Pads::claimChopTrack (int track) noexcept
{
    chopTrackNow = track;
    return ++chopClaim;
}

void Pads::releaseChopTrack (int token)
{
    if (token != chopClaim)
        return;
    // The track goes first so that the callback stops routing new notes here before the sounds are
    // taken away.
    chopTrackNow = -1;
    chopPads.setSamples ({});
}

void Pads::notePadHit (int pad, float velocity, int sampleOffset) noexcept
{
    auto& transport = processor.songTransport;
    const double tempo = transport.tempo();
    const double rate = processor.preparedRate() > 0.0 ? processor.preparedRate() : 48000.0;
    // The two terms use different rates: the song position counts stem samples, the offset counts
    // device samples. At 120 bpm, position 96000 of 48 kHz stems is 4 beats, and an offset of 441
    // at 44.1 kHz adds 0.02.
    const double beat = transport.playPosition() / sv::StudioPlayer::stemRate * tempo / 60.0 + sampleOffset / rate * tempo / 60.0;
    padHits.push ({ pad, velocity, beat, transport.isRolling() }); // a full ring drops it
}

std::vector<Pads::PadHit> Pads::takePadHits()
{
    std::vector<PadHit> taken;
    taken.reserve ((size_t) maxPadHits);
    PadHit hit;
    for (int i = 0; i < maxPadHits && padHits.pop (hit); ++i)
        taken.push_back (hit);
    return taken;
}

bool Pads::panelTakesNotes (int armedTrack) const noexcept
{
    // The unsigned subtraction stays right when the millisecond counter wraps past zero between
    // the tick and this check.
    return chopTrackNow.load() < 0 && armedTrack < 0 && padTrackNow.load() >= 0 &&
           juce::Time::getMillisecondCounter() - padPanelTime.load() < padPanelLifeMs;
}

bool Pads::playPanels (LiveKey kind, int note, float velocity, int sampleOffset, bool panel) noexcept
{
    if (chopTrackNow.load() >= 0)
    {
        if (kind == LiveKey::on)
        {
            const int pad = (note + 12) % 16; // notes 36-51 are pads 0-15, others wrap onto them
            chopPads.auditionFromAudio (pad, velocity, 0.0);
            notePadHit (pad, velocity, sampleOffset);
        }
        // Note-offs are taken without action, so they do not go on to the live instrument.
        return true;
    }
    if (panel)
    {
        if (kind == LiveKey::on)
        {
            const int drum = drumNoteFor (note);
            drumPads.auditionFromAudio (drum, velocity, 0.0);
            notePadHit (drum, velocity, sampleOffset);
        }
        return true;
    }
    return false;
}

void Pads::playLiveKey (LiveKey kind, int note, float velocity, int p, bool chordMode) noexcept
{
    // liveNotes keeps to what prepare reserved: events past it are dropped, never grown into.
    auto add = [this] (sv::KeyEvent e)
    {
        if (liveNotes.size() < liveNotes.capacity())
            liveNotes.push_back (e);
    };

    if (kind != LiveKey::allOff && (note < 0 || note > 127))
        return; // not a key of the held set

    if (kind == LiveKey::on)
    {
        if (!soundPageOn.load())
            return;
        held.set ((size_t) note);
        if (!chordMode)
            add ({ p, note, velocity, true });
    }
    else if (kind == LiveKey::off)
    {
        // Unlike a note-on, a release is handled with the sound page hidden, so a key held while
        // the page closes still ends.
        held.reset ((size_t) note);
        if (!chordMode)
            add ({ p, note, 0.0f, false });
    }
    else
    {
        // The offs are sent before the held set is cleared, because that set is the only record of
        // which keys need one.
        if (!chordMode)
            for (int k = 0; k < 128; ++k)
                if (held.test ((size_t) k))
                    add ({ p, k, 0.0f, false });
        held.reset();
    }
}

// Call once per block, after its keys are in, since each call advances the count. With blocks of
// 512 and a limit of 48000, the answer stays true for 93 quiet blocks (47616) and turns false at
// the 94th (48128). The cap stops the count from overflowing.
bool Pads::keysPlayedWithin (int n, double quietSamples) noexcept
{
    if (held.any() || !liveNotes.empty())
        keysIdle = 0;
    else
        keysIdle = std::min (keysIdle + n, keysIdleCap);
    return (double) keysIdle < quietSamples;
}

void Pads::trackNote (int track, int note, float velocity, double seconds)
{
    if (!processor.sounds.trackSynthPlays (track))
    {
        drumPads.audition (note, velocity, seconds);
        return;
    }
    processor.sounds.trackSynth().queueNote (note, velocity, true);
    if (seconds > 0.0)
    {
        // The delayed call can come after the processor is gone, and the synth belongs to the
        // processor. The weak pointer lets the callback find that out before it touches the raw
        // synth pointer.
        std::weak_ptr<bool> life = processor.alive;
        auto* synth = &processor.sounds.trackSynth();
        juce::Timer::callAfterDelay ((int) std::trunc (seconds * 1000.0),
                                     [life, synth, note]
                                     {
                                         if (life.lock() != nullptr)
                                             synth->queueNote (note, 0.0f, false);
                                     });
    }
}
} // namespace sv::plugin
