// The pads' operations the audio callback and the pages share: pad hits for the pad editors and a
// track's note from the note grid.

#include "plugin/SkyvendaleProcessor.h"

#include <cmath>

void SkyvendaleProcessor::notePadHit (int pad, float velocity, int sampleOffset)
{
    const double tempo = songTransport.tempo();
    const double rate = preparedRate() > 0.0 ? preparedRate() : 48000.0;
    const double beat = songTransport.playPosition() / sv::StudioPlayer::stemRate * tempo / 60.0 + sampleOffset / rate * tempo / 60.0;
    const bool playing = songTransport.isRolling();

    // Also entered on the audio thread: the pad editors hold it only to swap the list out, and the
    // list never grows past what prepareToPlay reserved.
    const juce::SpinLock::ScopedLockType hold (padHitLock);
    if ((int) padHits.size() >= maxPadHits)
        return;
    padHits.push_back ({ pad, velocity, beat, playing });
}

std::vector<SkyvendaleProcessor::PadHit> SkyvendaleProcessor::takePadHits()
{
    std::vector<PadHit> taken;
    taken.reserve ((size_t) maxPadHits);
    {
        const juce::SpinLock::ScopedLockType hold (padHitLock);
        std::swap (taken, padHits);
    }
    return taken;
}

void SkyvendaleProcessor::trackNote (int track, int note, float velocity, double seconds)
{
    if (!sounds.trackSynthPlays (track))
    {
        drumPads.audition (note, velocity, seconds);
        return;
    }
    sounds.trackSynth().queueNote (note, velocity, true);
    if (seconds > 0.0)
    {
        std::weak_ptr<bool> life = alive;
        auto* synth = &sounds.trackSynth();
        juce::Timer::callAfterDelay ((int) std::trunc (seconds * 1000.0),
                                     [life, synth, note]
                                     {
                                         if (life.lock() != nullptr)
                                             synth->queueNote (note, 0.0f, false);
                                     });
    }
}
