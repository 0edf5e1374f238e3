/*
 * Mixes one-shot drum samples into a stereo block from a fixed pool of voices. Control calls
 * change the queues, pattern and sample map under one spin lock, which process only tries to take.
 * Once it has the lock, process starts the queued hits, applies the releases, starts the pattern
 * hits that fall in the block's beat window, and then mixes the active voices. Voices hold raw
 * pointers into the sample map, so both must change under the same lock.
 */
#include "audio/instruments/LiveDrums.h"

#include "base/DrumNotes.h"

#include <algorithm>

LiveDrums::LiveDrums()
{
    releases.reserve (maxReleases);
    pending.reserve (maxPending);
}

void LiveDrums::audition (int note, float velocity, double lengthSeconds)
{
    const juce::SpinLock::ScopedLockType hold (lock);
    if ((int) pending.size() < maxPending)
        pending.push_back ({ 0.0, note, velocity, lengthSeconds });
}

void LiveDrums::auditionFromAudio (int note, float velocity, double lengthSeconds) noexcept
{
    if (audioPendingCount < maxPending)
        audioPending[(size_t) audioPendingCount++] = { 0.0, note, velocity, lengthSeconds };
}

void LiveDrums::setSamples (std::map<int, std::shared_ptr<juce::AudioBuffer<float>>> newSamples)
{
    {
        const juce::SpinLock::ScopedLockType hold (lock);
        std::swap (samples, newSamples);
        // Voices point straight into the old buffers, so they must stop before the lock opens and
        // the old set can be freed.
        for (auto& v : voices)
            v.active = false;
    }
    // newSamples now holds the old set: it is freed here, on this thread
}

void LiveDrums::setPattern (std::vector<Hit> newPattern, double newLoopStart, double newLoopLength)
{
    const juce::SpinLock::ScopedLockType hold (lock);
    // The parameter outlives the lock guard, so the old pattern's memory is freed after the lock
    // is released.
    std::swap (pattern, newPattern);
    loopStart = newLoopStart;
    loopLength = newLoopLength;
}

void LiveDrums::release (int note)
{
    const juce::SpinLock::ScopedLockType hold (lock);
    if ((int) releases.size() < maxReleases)
        releases.push_back (note);
}

std::array<LiveDrums::Voice, LiveDrums::numVoices> LiveDrums::voicesSnapshot() const
{
    const juce::SpinLock::ScopedLockType hold (lock);
    return voices;
}

std::map<int, int> LiveDrums::sampleLengths() const
{
    std::vector<std::pair<int, int>> lengths;
    lengths.reserve (128); // every MIDI note: nothing is allocated under the lock
    {
        const juce::SpinLock::ScopedLockType hold (lock);
        for (const auto& [note, sample] : samples)
            if (lengths.size() < lengths.capacity())
                lengths.emplace_back (note, sample != nullptr ? sample->getNumSamples() : 0);
    }
    // The map allocates a node per entry, so it is built only after the lock is released.
    return { lengths.begin(), lengths.end() };
}

// The caller must hold the lock. A note with a missing or empty sample returns before the choke
// and before a voice is taken, so it leaves the pool unchanged.
void LiveDrums::start (int note, float velocity, int offset, float gain, int lengthSamples) noexcept
{
    auto found = samples.find (note);
    if (found == samples.end() || found->second == nullptr || found->second->getNumSamples() == 0)
        return;

    if (note == sv::drum::closedHat) // a closed hat chokes the open one
        for (auto& v : voices)
            if (v.active && v.note == sv::drum::openHat)
                v.active = false;

    Voice* voice = nullptr;
    for (auto& v : voices)
        if (!v.active)
        {
            voice = &v;
            break;
        }
    // With all voices busy, slots are taken in rotation, whatever their age: the first steal cuts
    // slot 0, the next slot 1.
    if (voice == nullptr)
        voice = &voices[(size_t) (stealCounter++ % numVoices)];

    voice->sample = found->second.get();
    voice->position = 0.0;
    voice->gain = std::clamp (velocity, 0.0f, 1.0f) * gain;
    voice->offset = offset;
    voice->note = note;
    voice->active = true;
    // A value of -1 means play to the sample's end; 0 starts the fade on the first sample.
    voice->releaseAt = lengthSamples >= 0 ? lengthSamples : -1;
    voice->age = 0;
    voice->env = 1.0f;

    // Age counts output samples, so a voice already sounding at age 1000 when a hit lands at
    // offset 64 gets a release point of 1064 at the latest.
    if (lengthSamples >= 0) // a held hit ends every other held voice where it begins
        for (auto& v : voices)
            if (&v != voice && v.active && v.releaseAt >= 0)
                v.releaseAt = std::min (v.releaseAt, v.age + std::max (offset, 0));
}

void LiveDrums::process (float* left, float* right, int numSamples, double sampleRate, bool playPattern, double fromBeat, double toBeat,
                         float patternGain) noexcept
{
    const juce::SpinLock::ScopedTryLockType hold (lock);
    if (!hold.isLocked())
        return;

    auto startHit = [this, sampleRate] (const Hit& hit)
    { start (hit.note, hit.velocity, 0, 1.0f, hit.length > 0.0 ? (int) (hit.length * sampleRate) : -1); };
    for (auto& hit : pending)
        startHit (hit);
    pending.clear();
    for (int i = 0; i < audioPendingCount; ++i)
        startHit (audioPending[(size_t) i]);
    audioPendingCount = 0;

    // Releases come after the queued hits, so a hit and its release queued for the same block
    // still sound, as a 12 ms fade.
    for (int note : releases)
        for (auto& v : voices)
            if (v.active && v.note == note && !(v.releaseAt >= 0 && v.releaseAt < v.age))
                v.releaseAt = v.age;
    releases.clear();

    if (playPattern && toBeat > fromBeat && !pattern.empty() && numSamples > 0)
    {
        const double beatsPerSample = (toBeat - fromBeat) / numSamples;
        const double loopEnd = loopStart + loopLength;
        // Dividing by the window's beats per sample makes lengths follow the tempo: one beat at
        // 120 bpm and 48 kHz gives about 24000 samples.
        auto lengthOf = [beatsPerSample] (const Hit& h) { return h.length > 0.0 ? (int) (h.length / beatsPerSample) : -1; };
        for (auto& hit : pattern)
        {
            // The window is half-open, so a hit exactly on toBeat is left to a block that starts
            // there and is not played twice.
            if (fromBeat <= hit.time && hit.time < toBeat)
                start (hit.note, hit.velocity, (int) ((hit.time - fromBeat) / beatsPerSample), patternGain, lengthOf (hit));
            // the part of the window past the loop's end plays the top of the loop
            if (toBeat > loopEnd && loopStart <= hit.time && hit.time < loopStart + (toBeat - loopEnd))
                start (hit.note, hit.velocity, (int) ((hit.time + (loopEnd - fromBeat) - loopStart) / beatsPerSample), patternGain,
                       lengthOf (hit));
        }
    }

    const auto step = 48000.0 / sampleRate;
    // Takes the envelope from 1 to 0 in 12 ms, about 576 samples at 48 kHz.
    const float fadeStep = (float) (1.0 / (0.012 * sampleRate));
    for (auto& v : voices)
    {
        if (!v.active)
            continue;
        const int first = std::max (v.offset, 0);
        if (first >= numSamples)
        {
            v.offset = 0;
            continue;
        }
        const auto& buffer = *v.sample;
        const float* srcL = buffer.getReadPointer (0);
        const float* srcR = buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0);
        const int length = buffer.getNumSamples();

        for (int j = first; j < numSamples; ++j)
        {
            const int i = (int) v.position;
            // Interpolation reads sample i + 1, so the voice ends before that index leaves the
            // buffer.
            if (i + 1 >= length)
            {
                v.active = false;
                break;
            }
            if (v.releaseAt >= 0 && v.age >= v.releaseAt)
            {
                v.env -= fadeStep;
                if (v.env <= 0.0f)
                {
                    v.active = false;
                    break;
                }
            }
            ++v.age;
            const float frac = (float) (v.position - i);
            const float g = v.gain * v.env;
            left[j] += (srcL[i] + (srcL[i + 1] - srcL[i]) * frac) * g;
            right[j] += (srcR[i] + (srcR[i + 1] - srcR[i]) * frac) * g;
            v.position += step;
        }
        // The offset applies only to the block the voice starts in; later blocks play from their
        // first sample.
        v.offset = 0;
    }
}
