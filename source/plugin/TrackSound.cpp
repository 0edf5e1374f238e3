/*
 * Makes a playable buffer for each note out of one sound. A sample is read, given a root note and
 * brought to 48 kHz, then stepped through faster or slower for each note by linear interpolation.
 * When the sample yields nothing usable, a synthesised tone takes its place and goes through the
 * same pitching. No state is kept here between calls.
 */
#include "plugin/TrackSound.h"

#include "base/AudioIn.h"
#include "song/render/SamplerRoot.h"

#include <cmath>

namespace sv::plugin::tracksound
{
namespace
{
    // The sample at a fractional position; the neighbour past the last sample counts as 0.
    float at (const float* data, int length, double position) noexcept
    {
        const auto i = (int) position;
        if (i >= length)
            return 0.0f;
        const auto frac = (float) (position - i);
        const float next = i + 1 < length ? data[i + 1] : 0.0f;
        return data[i] + (next - data[i]) * frac;
    }

    juce::AudioBuffer<float> stretched (const juce::AudioBuffer<float>& sound, int length, double step, float gain)
    {
        juce::AudioBuffer<float> out (2, length);
        const int channels = sound.getNumChannels();
        for (int c = 0; c < 2; ++c)
        {
            // A mono sound feeds channel 0 to both sides. At least one channel is required, or the
            // index would be -1; resample and noteMap return early for a sound without channels.
            const float* in = sound.getReadPointer (std::min (c, channels - 1));
            float* o = out.getWritePointer (c);
            for (int j = 0; j < length; ++j)
                o[j] = at (in, sound.getNumSamples(), j * step) * gain;
        }
        return out;
    }
} // namespace

juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& sound, double soundRate)
{
    // Written as a negated comparison so that a NaN rate is turned away too.
    if (sound.getNumChannels() == 0 || sound.getNumSamples() == 0 || !(soundRate > 0.0))
        return {};
    // length / (rate / 48000), taken as length * 48000 / rate so whole seconds stay whole
    const double frames = (double) sound.getNumSamples() * rate / soundRate;
    // Capped while still a double, because converting a value beyond int's range is undefined.
    const auto length = (int) std::min (frames, (double) std::numeric_limits<int>::max() / 2);
    return length > 0 ? stretched (sound, length, soundRate / rate, 1.0f) : juce::AudioBuffer<float>();
}

juce::AudioBuffer<float> fallbackTone (double root, bool is808)
{
    const double k = is808 ? 0.3 : 0.15, d = is808 ? 1.5 : 3.0;
    const double w = juce::MathConstants<double>::twoPi * 440.0 * std::pow (2.0, (root - 69.0) / 12.0);
    juce::AudioBuffer<float> tone (2, toneLength);
    for (int i = 0; i < toneLength; ++i)
    {
        const double t = i / rate;
        // The peak stays below 0.5 * (1 + k), at most 0.65, so the tone can't clip.
        tone.setSample (0, i, (float) (0.5 * (std::sin (w * t) + k * std::sin (2.0 * w * t)) * std::exp (-d * t)));
    }
    tone.copyFrom (1, 0, tone, 0, 0, toneLength);
    return tone;
}

NoteMap noteMap (const juce::AudioBuffer<float>& sound, double root)
{
    NoteMap notes;
    const int n = sound.getNumSamples();
    if (sound.getNumChannels() == 0 || n == 0)
        return notes;
    for (int note = lowestNote; note <= highestNote; ++note)
    {
        // Source samples per output sample: an octave above root gives 2, so 72000 samples become
        // 36000.
        const double ratio = std::pow (2.0, (note - root) / 12.0);
        const auto pitched = (long long) (n / ratio);
        if (pitched <= shortestNote)
            continue;
        // Stopping 2 short keeps the last read at least three steps before the sound's end. Far
        // below root the cap decides: at ratio 1/16 the 144000 samples cover only the first 9000
        // of the sound.
        const int length = (int) std::min<long long> (pitched - 2, longestNote);
        notes[note] = std::make_shared<juce::AudioBuffer<float>> (stretched (sound, length, ratio, noteGain));
    }
    return notes;
}

NoteMap forSample (const juce::String& path, bool is808)
{
    const double fallbackRoot = is808 ? 36.0 : 60.0;
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
    {
        const auto audio = sv::audioin::read (juce::File (path), sv::audioin::Layout::stereo, readSeconds);
        if (audio.buffer.getNumSamples() > 0)
        {
            const double root = sv::song::sampleRoot (path, audio.buffer, audio.sampleRate, fallbackRoot);
            const auto sound = resample (audio.buffer, audio.sampleRate);
            if (sound.getNumSamples() > 0 && std::isfinite (root))
                return noteMap (sound, root);
        }
    }
    return noteMap (fallbackTone (fallbackRoot, is808), fallbackRoot);
}
} // namespace sv::plugin::tracksound
