/*
 * Turns an audio file into a mono sound that the instrument can play, with a root pitch and a
 * waveform overview. prepareUserSample opens and checks the file, mixes its channels down, has
 * shapeUserSample level and fade the result, and then measures pitch and peaks on the shaped
 * samples. The sound is handed over as the last step, so an early return leaves it null.
 */
#include "song/library/UserSampleLoad.h"

#include "base/AudioIn.h"
#include "base/NoteNames.h"
#include "song/analysis/SamplePitch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace sv::song::inline library
{
int shapeUserSample (std::vector<float>& samples, double rate)
{
    const auto length = (int) samples.size();
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max (peak, std::abs (s));
    // Silence is left as it is, since there is no peak to divide by.
    if (peak > 0.0f)
        for (auto& s : samples)
            s *= 0.9f / peak;

    // The mean is taken after scaling, so it is in the same units as the samples it is subtracted
    // from. It has to go before the fade is applied, or the faded ends would settle at the offset
    // instead of near zero.
    double sum = 0.0;
    for (float s : samples)
        sum += s;
    const auto mean = length > 0 ? (float) (sum / length) : 0.0f;
    // At 44100 Hz this is 441 samples; a sound of 1000 samples gets 250. The quarter limit keeps
    // the two fades apart. Below four samples the fade is 0, and neither branch that divides by it
    // is reached.
    const int fade = std::min ((int) (0.01 * rate), length / 4);
    for (int i = 0; i < length; ++i)
    {
        float gain = 1.0f;
        if (i < fade)
            gain = (float) i / (float) fade;
        else if (i > length - fade)
            gain = (float) (length - i) / (float) fade;
        samples[(size_t) i] = (samples[(size_t) i] - mean) * gain;
    }
    return fade;
}

PreparedSample prepareUserSample (const juce::File& file)
{
    PreparedSample prepared;
    try
    {
        const auto reader = audioin::open (file);
        if (reader == nullptr)
            return prepared;
        const double rate = reader->sampleRate;
        // in 64 bits: a damaged header may claim a rate whose 30 s overflow an int
        const auto longest = (juce::int64) (rate * userSampleSeconds);
        const auto length = std::min<juce::int64> (reader->lengthInSamples, longest);
        if (length < shortestUserSample || length > std::numeric_limits<int>::max())
            return prepared;
        juce::AudioBuffer<float> buffer;
        if (!audioin::read (*reader, (int) length, audioin::Layout::everyChannel, buffer) || buffer.getNumChannels() < 1)
            return prepared;

        auto sound = std::make_shared<SourceSound>();
        sound->name = file.getFileNameWithoutExtension();
        sound->sampleRate = rate;
        const int n = buffer.getNumSamples();
        const int channels = buffer.getNumChannels();
        sound->samples.assign ((size_t) n, 0.0f);
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* from = buffer.getReadPointer (ch);
            for (int i = 0; i < n; ++i)
                sound->samples[(size_t) i] += from[i];
        }
        // Dividing by the channel count makes the mix an average, so identical channels keep their
        // level.
        for (auto& s : sound->samples)
            s /= (float) channels;
        // Frees the file's channels before the pitch search, as the mono copy is all that is
        // needed now.
        buffer.setSize (0, 0);

        prepared.fadeLength = shapeUserSample (sound->samples, rate);
        prepared.channels = channels;

        const double hz = detectPitch (sound->samples, rate);
        if (hz > 0.0)
        {
            sound->rootHz = hz;
            sound->foldSemis = 8.0f;
            // MIDI numbering, with 440 Hz as 69 and 12 steps to the octave: 220 Hz gives 57.
            const int note = (int) std::round (12.0 * std::log2 (hz / 440.0) + 69.0);
            prepared.info = "pitch " + noteWithOctave (note);
        }
        else
        {
            sound->rootHz = middleCHz;
            sound->foldSemis = 6.0f;
            prepared.info = "texture (no clear pitch)";
        }

        prepared.peaks.assign ((size_t) userSamplePeakBins, 0.0f);
        // Counted in 64 bits, because j times 400 passes an int's range after about 5.4 million
        // samples, which 30 seconds at 192 kHz exceeds.
        for (juce::int64 j = 0; j < n; ++j)
        {
            const auto bin = (size_t) std::min<juce::int64> (j * userSamplePeakBins / n, userSamplePeakBins - 1);
            prepared.peaks[bin] = std::max (prepared.peaks[bin], std::abs (sound->samples[(size_t) j]));
        }
        prepared.sound = std::move (sound);
    }
    catch (const std::bad_alloc&)
    {
        // too large to hold: handled as an unreadable file
        prepared = PreparedSample{};
    }
    return prepared;
}
} // namespace sv::song::library
