/*
 * Turns one recording into a set of mono voices that differ in pitch, formants and tone, and
 * writes them as WAV files. The path runs from makeFiles, which reads the recording and averages
 * it to one channel, through make, which shifts, colours and levels the take once per table row,
 * to an atomic write of each result. The level step comes last because both the shift and the
 * colouring can change loudness. A target that cannot be written is left out of the returned list
 * and the others are still tried.
 */
#include "song/render/VoiceVariants.h"

#include "base/AudioIn.h"
#include "base/SafeFile.h"
#include "song/files/WavFileWriter.h"
#include "song/render/TimeStretch.h"

#include <algorithm>
#include <cmath>

namespace sv::song::variants
{
namespace
{
    constexpr int baseLength = 40;
    // Level at or below which a voice counts as silent, -120 dB against full scale. It keeps
    // matchLevel from dividing by zero or lifting mere residue.
    constexpr float silentRms = 0.000001f;
    // Leaves a little room under full scale, so the 16-bit file is not clipped.
    constexpr float mostPeak = 0.98f;
    // About 0.707, the Q at which a second-order filter has no bump at its corner.
    const double butterworthQ = 1.0 / std::sqrt (2.0);

    // The table in all() holds these as plain numbers in its last column, so renumbering them here
    // changes how voices sound without a compile error.
    enum Tone
    {
        none = 0,
        airy = 1,
        raspy = 2,
        warm = 3
    };

    /** A biquad at hz, kept below the Nyquist frequency so that a low-rate recording (a phone memo
        at 8 kHz) still gets a valid filter. */
    double below (double hz, double rate)
    {
        // At 8 kHz the limit is 3600 Hz, so a 6000 Hz shelf moves down to 3600; at 44.1 kHz the
        // limit is 19845 Hz and the same shelf stays where it was asked for.
        return std::min (hz, 0.45 * rate);
    }

    // Works in place on n samples. The filters are local, so each call starts from silence and no
    // voice leaks into the next. A tone outside the three handled below leaves the samples as they
    // are.
    void colour (float* x, int n, double rate, int tone)
    {
        if (tone == airy)
        {
            juce::IIRFilter shelf, breathFilter;
            // The gain is a linear factor, so 2.4 lifts the highs by about 7.6 dB.
            shelf.setCoefficients (juce::IIRCoefficients::makeHighShelf (rate, below (6000.0, rate), 0.7, 2.4f));
            shelf.processSamples (x, n);
            // Breath: noise that follows the voice's own level, only above 5 kHz.
            breathFilter.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, below (5000.0, rate), butterworthQ));
            // The fixed seed gives the same noise on every run, so the same take makes the same
            // voice again.
            juce::Random random (7);
            float envelope = 0.0f;
            std::vector<float> breath ((size_t) n);
            for (int i = 0; i < n; ++i)
            {
                // Rises at once with a peak, then falls by 0.05 % per sample, halving in about
                // 1386 samples (31 ms at 44.1 kHz). Without the slow fall the noise would flutter
                // with every zero crossing.
                envelope = std::max (std::abs (x[i]), envelope * 0.9995f);
                // Maps the random 0 to 1 onto -1 to 1 and holds the noise at 6 % of the envelope,
                // so silence stays silent.
                breath[(size_t) i] = (2.0f * random.nextFloat() - 1.0f) * envelope * 0.06f;
            }
            // Filters the noise alone, before it is mixed in, so the voice keeps its lows.
            breathFilter.processSamples (breath.data(), n);
            for (int i = 0; i < n; ++i)
                x[i] += breath[(size_t) i];
        }
        else if (tone == raspy)
        {
            // Soft clipping: quiet samples gain about x2.2, while loud ones level off below 2.2 /
            // 3.2 = 0.6875. A full-scale 1.0 comes out near 0.685.
            for (int i = 0; i < n; ++i)
                x[i] = std::tanh (3.2f * x[i]) / 3.2f * 2.2f;
            juce::IIRFilter peak;
            // Runs after the saturation, so it also lifts the harmonics that the clipping added,
            // by about 4 dB around 2.5 kHz.
            peak.setCoefficients (juce::IIRCoefficients::makePeakFilter (rate, below (2500.0, rate), 0.9, 1.6f));
            peak.processSamples (x, n);
        }
        else if (tone == warm)
        {
            juce::IIRFilter lowPass, shelf;
            // Takes off the top above 7.5 kHz, then the shelf below adds about 3.5 dB under 250
            // Hz.
            lowPass.setCoefficients (juce::IIRCoefficients::makeLowPass (rate, below (7500.0, rate), butterworthQ));
            shelf.setCoefficients (juce::IIRCoefficients::makeLowShelf (rate, below (250.0, rate), 0.7, 1.5f));
            lowPass.processSamples (x, n);
            shelf.processSamples (x, n);
        }
    }

    // Reads channel 0 only, which is enough for the mono buffers used here. An empty buffer gives
    // 0 instead of a division by zero.
    float rmsOf (const juce::AudioBuffer<float>& b)
    {
        const int n = b.getNumSamples();
        if (n < 1 || b.getNumChannels() < 1)
            return 0.0f;
        double sum = 0.0;
        const float* x = b.getReadPointer (0);
        for (int i = 0; i < n; ++i)
            sum += (double) x[i] * x[i];
        return (float) std::sqrt (sum / n);
    }

    /** Writes mono samples as a 16-bit WAV through a temporary beside target, renamed over it only
        once complete: a failed write keeps what was there, and two runs never mix their samples. */
    bool writeVoice (const juce::File& target, const juce::AudioBuffer<float>& voice, double rate)
    {
        return sv::replaceFileAtomically (target,
                                          [&] (const juce::File& temporary)
                                          {
                                              files::WavFileWriter writer (temporary, rate, 1, 16);
                                              if (!writer.isOpen())
                                                  return false;
                                              const int n = voice.getNumSamples();
                                              // An empty voice has nothing to write and counts as
                                              // written, so it still gets a file.
                                              const bool wrote = n < 1 || writer.write (voice.getArrayOfReadPointers(), n);
                                              // finish comes first in the condition so that it
                                              // runs even after a failed write; the other way
                                              // round it would be skipped.
                                              return writer.finish() && wrote;
                                          });
    }

    // Equal paths match even when nothing exists there yet. Otherwise links are followed, so a
    // link in the voices folder that points at the recording is recognised too.
    bool sameFile (const juce::File& a, const juce::File& b)
    {
        return a == b || (a.exists() && a.getLinkedTarget() == b.getLinkedTarget());
    }
} // namespace

const std::vector<Variant>& all()
{
    // Columns follow Variant: name, description, formant, semitones, tone. Row order is also the
    // order of the made voices and files, and a name becomes part of a file name, so it must stay
    // legal there.
    static const std::vector<Variant> table{
        { "Deep", "low, full, baritone", 0.86f, -2.0f, 0 }, { "Warm", "soft, round, mellow", 0.95f, -1.0f, 3 },
        { "Raspy", "gritty, rock, rap", 0.97f, 0.0f, 2 },   { "Bright", "light, pop, forward", 1.10f, 2.0f, 0 },
        { "Airy", "high, breathy, r&b", 1.18f, 3.0f, 1 },
    };
    return table;
}

juce::AudioBuffer<float> monoTake (const juce::AudioBuffer<float>& recording, double sampleRate)
{
    const int channels = recording.getNumChannels();
    // Counted in 64 bits before the cut: 30 s at 44.1 kHz is 1,323,000 frames. A negative rate
    // gives an empty take.
    const auto most = (juce::int64) std::max (0.0, sampleRate * longestSeconds);
    const int n = channels > 0 ? (int) std::min ((juce::int64) recording.getNumSamples(), most) : 0;
    juce::AudioBuffer<float> take (1, n);
    take.clear();
    // Averages the channels: stereo adds each side at 0.5, so two equal sides keep their level and
    // two full-scale sides cannot exceed full scale.
    for (int ch = 0; ch < channels; ++ch)
        take.addFrom (0, 0, recording, ch, 0, n, 1.0f / (float) channels);
    return take;
}

void matchLevel (juce::AudioBuffer<float>& voice, float takeRms)
{
    const int n = voice.getNumSamples();
    if (n < 1 || voice.getNumChannels() < 1)
        return;
    // A take at 0.1 and a voice at 0.05 give x2; a voice at 0.01 would need x10 and gets x4.
    if (const float r = rmsOf (voice); r > silentRms)
        voice.applyGain (std::clamp (takeRms / r, 0.1f, 4.0f));
    // Must follow the loudness step, which can push peaks over the limit. The peak wins over
    // loudness: a peak of 1.2 scales the whole voice by about 0.82, leaving it quieter than the
    // take.
    if (const float peak = voice.getMagnitude (0, 0, n); peak > mostPeak)
        voice.applyGain (mostPeak / peak);
}

juce::AudioBuffer<float> make (const juce::AudioBuffer<float>& take, double sampleRate, const Variant& row)
{
    const int n = take.getNumSamples();
    juce::AudioBuffer<float> voice (1, n);
    // Cleared first because the shifted audio may be shorter than the take; the remainder then
    // stays silent.
    voice.clear();
    if (n < 1 || take.getNumChannels() < 1)
        return voice;

    const auto shifted = stretchAndPitch (take, n, row.semitones, sampleRate, false, true, StretchEngine::finerShort, row.formant);
    voice.copyFrom (0, 0, shifted, 0, 0, std::min (n, shifted.getNumSamples()));
    colour (voice.getWritePointer (0), n, sampleRate, row.tone);
    // Measured against the untouched take, after the colouring, so that the tone's own gain is
    // evened out as well.
    matchLevel (voice, rmsOf (take));
    return voice;
}

// Holds every voice in memory at once, whereas makeFiles renders and writes them one by one.
std::vector<juce::AudioBuffer<float>> make (const juce::AudioBuffer<float>& take, double sampleRate)
{
    std::vector<juce::AudioBuffer<float>> voices;
    voices.reserve (all().size());
    for (const auto& row : all())
        voices.push_back (make (take, sampleRate, row));
    return voices;
}

juce::String baseName (const juce::File& recording)
{
    const auto legal = juce::File::createLegalFileName (recording.getFileNameWithoutExtension()).substring (0, baseLength);
    return legal.isNotEmpty() ? legal : juce::String ("voice"); // ".wav" alone would be a hidden file
}

Made makeFiles (const juce::File& recording, const juce::File& folder)
{
    // The base name is set before the recording is opened, so a failed read still returns it, with
    // read false and no files.
    Made made;
    made.base = baseName (recording);
    const auto opened = sv::audioin::openChecked (recording);
    if (opened.reader == nullptr)
        return made;
    const double rate = opened.sampleRate;
    // Limits the read itself, so a long recording is not loaded whole only for monoTake to cut it.
    const auto frames = std::min ((juce::int64) (rate * longestSeconds), opened.frames);
    juce::AudioBuffer<float> recorded;
    // A recording with no frames skips the read and goes on as an empty take rather than failing.
    if (frames > 0 && !sv::audioin::read (*opened.reader, (int) frames, sv::audioin::Layout::everyChannel, recorded))
        return made;
    // From here on read stays true even if no file can be written; only the files list tells what
    // was.
    made.read = true;
    const auto take = monoTake (recorded, rate);
    // The take is all that is needed now, so the multichannel audio is let go before the voices
    // are rendered.
    recorded.setSize (0, 0);

    folder.createDirectory();
    // A recording picked from the voices folder itself is never written over by its own copy.
    const auto own = folder.getChildFile (made.base + ".wav");
    // The recording is listed in place of its own copy, in whatever format it already has.
    if (sameFile (own, recording))
        made.files.push_back (recording);
    else if (writeVoice (own, take, rate))
        made.files.push_back (own);

    for (const auto& row : all())
    {
        const auto target = folder.getChildFile (made.base + " - " + row.name + ".wav");
        // The name cut makes this possible: a recording called by forty characters plus " - Deep"
        // has those forty as its base, so its Deep target is the recording itself. That voice is
        // neither made nor listed.
        if (sameFile (target, recording))
            continue;
        if (writeVoice (target, make (take, rate, row), rate))
            made.files.push_back (target);
    }
    return made;
}
} // namespace sv::song::variants
