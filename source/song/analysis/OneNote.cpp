// The name is scanned token by token from the end, so a library's "Bass_Ebm_2" is decided by its
// last token that names a note. The audio is read with YIN on frames of a decimated mono mix,
// after the attack, and summarised by the median so octave slips and noisy frames count less.

#include "song/analysis/OneNote.h"
#include "song/analysis/Yin.h"
#include "song/files/LoopAudio.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace sv::song::inline analysis::onenote
{
namespace
{
    constexpr double targetAnalysisRate = 12000.0;
    constexpr double highestHz = 2000.0;
    // An estimate counts as pitched only when the normalised difference falls below this.
    constexpr double dipThreshold = 0.15;
    constexpr double readSeconds = 1.5;
    constexpr double lowestReadHz = 30.0;
    constexpr int fewestAnalysisSamples = 600; // 50 ms at 12 kHz

    /** The token's pitch class when it names a note; `octave` is set only from a short digit run. */
    int noteInToken (const juce::String& token, int& octave)
    {
        // Semitones above C, indexed from A, hence the order.
        static const int letterValues[] = { 9, 11, 0, 2, 4, 5, 7 }; // A B C D E F G
        const auto first = juce::CharacterFunctions::toUpperCase (token[0]);
        if (first < 'A' || first > 'G')
            return -1;
        int value = letterValues[first - 'A'];

        auto rest = token.substring (1).toLowerCase();
        if (rest.startsWithChar ('#'))
        {
            ++value;
            rest = rest.substring (1);
        }
        else if (rest.startsWithChar ('s') && !rest.startsWith ("sh"))
        {
            ++value;
            rest = rest.substring (1);
        }
        else if (rest.startsWithChar ('b') && rest.length() <= 4)
        {
            --value;
            rest = rest.substring (1);
        }

        // The three-letter forms go first; taking only the "m" of "min" would leave "in" and
        // reject the token.
        if (rest.startsWith ("maj") || rest.startsWith ("min"))
            rest = rest.substring (3);
        else if (rest.startsWithChar ('m'))
            rest = rest.substring (1);

        if (rest.isNotEmpty())
        {
            // Anything but digits left over means an ordinary word: "Clap" starts with C but
            // leaves "lap".
            if (!rest.containsOnly ("0123456789"))
                return -1;
            // Longer numbers are not octaves: "A808" still names A, but leaves octave as it was.
            if (rest.length() <= 2)
                octave = rest.getIntValue();
        }
        // Wraps both ways: C flat is -1 and becomes 11, B sharp is 12 and becomes 0.
        return (value + 12) % 12;
    }

    /** One YIN estimate over x[start ...]; the caller has checked that the window and lags fit. */
    double estimate (const float* x, int window, int largestLag, double rate, std::vector<double>& c, std::vector<double>& scratch)
    {
        // The lag is at least 2, so the value before the dip exists for the parabola.
        const int smallestLag = std::max (2, (int) (rate / highestHz));
        yin::normalisedDifference (x, window, largestLag + 1, c, scratch);

        // Takes the first lag under the threshold, not the deepest: multiples of the period dip as
        // well, and choosing one would read the note too low.
        int t = -1;
        for (int lag = smallestLag; lag < largestLag; ++lag)
            if (c[(size_t) lag] < dipThreshold)
            {
                t = lag;
                break;
            }
        if (t < 0)
            return 0.0;
        // The threshold is crossed on the slope, so walk down to the bottom of the dip. Stopping
        // below largestLag leaves a right-hand neighbour for the parabola.
        while (t + 1 < largestLag && c[(size_t) t] > c[(size_t) t + 1])
            ++t;

        const double offset = yin::parabolicOffset (c[(size_t) t - 1], c[(size_t) t], c[(size_t) t + 1], 1.0e-12);
        // At 12 kHz a lag of 120 is 100 Hz, which comes out as MIDI note 43.35.
        const double hz = rate / (t + offset);
        if (!(hz > 0.0) || !std::isfinite (hz))
            return 0.0;
        return 69.0 + 12.0 * std::log2 (hz / 440.0);
    }

    // Sums in 64 bits so that large starts and windows cannot overflow.
    bool windowFits (juce::int64 start, juce::int64 window, juce::int64 largestLag, size_t length)
    {
        return start >= 0 && window > 0 && start + window + largestLag + 2 < (juce::int64) length;
    }

    /** Share of the energy of V samples from `from` at f0 and its 2nd and 3rd harmonics. */
    float tonalShare (const std::vector<float>& x, int from, double rate, double note)
    {
        const int count = std::min ((int) x.size() - from, (int) (0.2 * rate));
        if (count < 1)
            return 0.0f;
        double energy = 0.0;
        for (int n = 0; n < count; ++n)
            energy += (double) x[(size_t) (from + n)] * x[(size_t) (from + n)];

        const double f0 = 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
        // Harmonics from 0.45 of the rate up are left out, to stay clear of the Nyquist limit.
        if (!(energy > 0.0) || f0 >= 0.45 * rate)
            return 0.0f;

        double harmonic = 0.0;
        for (int h = 1; h <= 3 && h * f0 < 0.45 * rate; ++h)
        {
            // The phasor turns by a fixed step; renormalised now and then against drift.
            const double w = -2.0 * juce::MathConstants<double>::pi * h * f0 / rate;
            const std::complex<double> step (std::cos (w), std::sin (w));
            std::complex<double> phasor (1.0, 0.0), sum (0.0, 0.0);
            for (int n = 0; n < count; ++n)
            {
                sum += (double) x[(size_t) (from + n)] * phasor;
                phasor *= step;
                if ((n & 1023) == 1023)
                    phasor /= std::abs (phasor);
            }
            // For a sine of amplitude A the sum has magnitude about A * count / 2, so this gives A
            // * A * count / 2, the sine's own energy. A pure tone therefore scores about 1.
            harmonic += 2.0 * std::norm (sum) / count;
        }
        return (float) std::min (1.0, harmonic / energy);
    }
} // namespace

// For "Bass_Ebm_2.wav" the scan rejects "2", then takes "Ebm": E is 4, the flat makes it 3, and
// octave stays -99 because the digit is in a token of its own.
int noteInName (const juce::String& fileName, int& octave)
{
    octave = -99;
    auto name = fileName.substring (fileName.lastIndexOfAnyOf ("/\\") + 1);
    // The extension goes before the split, or it would be scanned as a token.
    if (name.containsChar ('.'))
        name = name.upToLastOccurrenceOf (".", false, false);

    // The hyphen separates too, so "C-1" gives C without an octave.
    auto tokens = juce::StringArray::fromTokens (name.replaceCharacters ("-. ()[]", "_______"), "_", {});
    for (int i = tokens.size(); --i >= 0;)
    {
        if (tokens[i].trim().isEmpty())
            continue;
        int tokenOctave = -99;
        const int pitchClass = noteInToken (tokens[i], tokenOctave);
        if (pitchClass >= 0)
        {
            octave = tokenOctave;
            return pitchClass;
        }
    }
    return -1;
}

std::vector<float> prepare (const juce::AudioBuffer<float>& buffer, double sampleRate, int limit, double& analysisRate)
{
    analysisRate = 0.0;
    if (!(sampleRate > 0.0) || !std::isfinite (sampleRate))
        return {};
    // A whole factor keeps the blocks aligned: 44.1 kHz divides by 4 to 11025 Hz, and rates near
    // or below 12 kHz stay as they are. The clamp comes before the cast to int.
    const int factor = (int) std::max (1.0, std::min (1.0e6, roundHalfAway (sampleRate / targetAnalysisRate)));
    analysisRate = sampleRate / factor;
    if (buffer.getNumChannels() < 1)
        return {};

    const int used = std::max (0, std::min (buffer.getNumSamples(), limit));
    const float* left = buffer.getReadPointer (0);
    const float* right = channelOrLast (buffer, 1);
    // An incomplete last block is dropped, so the inner loop never reads past the used samples.
    std::vector<float> signal ((size_t) (used / factor));
    for (size_t k = 0; k < signal.size(); ++k)
    {
        const size_t first = k * (size_t) factor;
        float sum = 0.0f;
        for (size_t i = first; i < first + (size_t) factor; ++i)
            sum += (left[i] + right[i]) * 0.5f;
        signal[k] = sum / (float) factor;
    }
    return signal;
}

double yinAt (const std::vector<float>& signal, int start, int window, double analysisRate, double lowestHz)
{
    if (!(analysisRate > 0.0) || !(lowestHz > 0.0) || !std::isfinite (analysisRate / lowestHz))
        return 0.0;
    const double lags = analysisRate / lowestHz;
    // Compared as a double, because a tiny lowestHz could give a lag count too large for int.
    if (lags > (double) signal.size())
        return 0.0;
    const int largestLag = (int) lags;
    if (!windowFits (start, window, largestLag, signal.size()) || largestLag < 3)
        return 0.0;
    std::vector<double> c, scratch;
    return estimate (signal.data() + start, window, largestLag, analysisRate, c, scratch);
}

Reading read (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    if (!(sampleRate > 0.0) || !std::isfinite (sampleRate))
        return {};
    double r = 0.0;
    const auto x = prepare (buffer, sampleRate, (int) std::min (1.0e9, readSeconds * sampleRate), r);
    if ((int) x.size() < fewestAnalysisSamples)
        return {};
    float peak = 0.0f;
    for (const float v : x)
        peak = std::max (peak, std::abs (v));
    if (!(peak > 0.0f) || !std::isfinite (peak))
        return {};

    const int window = (int) (0.05 * r);
    const int firstFrame = (int) (0.06 * r); // the attack is skipped
    const int hop = (int) (0.02 * r);
    const int largestLag = (int) (r / lowestReadHz);
    // At 12 kHz the first frame needs 720 + 600 + 400 + 2 samples, so a sound of about 144 ms or
    // less gives no reading.
    if (window < 1 || hop < 1 || largestLag < 3 || !windowFits (firstFrame, window, largestLag, x.size()))
        return {};

    std::vector<double> estimates, c, scratch;
    int analysed = 0;
    for (int start = firstFrame; windowFits (start, window, largestLag, x.size()); start += hop)
    {
        float framePeak = 0.0f;
        for (int i = start; i < start + window; ++i)
            framePeak = std::max (framePeak, std::abs (x[(size_t) i]));
        // Quiet frames are skipped before they are counted, so a faded tail does not lower the
        // voiced share.
        if (framePeak < 0.1f * peak)
            continue;
        ++analysed;
        const double note = estimate (x.data() + start, window, largestLag, r, c, scratch);
        if (note > 0.0)
            estimates.push_back (note);
    }
    if (analysed == 0 || estimates.empty())
        return {};

    std::sort (estimates.begin(), estimates.end());
    Reading reading;
    // With 36.1, 36.2 and 48.1 the median is 36.2, unmoved by the octave slip.
    reading.note = estimates[estimates.size() / 2];
    const auto agreeing = std::count_if (estimates.begin(), estimates.end(),
                                         [&] (double e)
                                         {
                                             // Folds the distance into one octave, shifted by half
                                             // a semitone. A distance of 12.3 gives 0.8, which is
                                             // 0.3 from 0.5 and agrees; 11.4 gives 11.9, which
                                             // only the second test accepts.
                                             const double d = std::fmod (std::abs (e - reading.note) + 0.5, 12.0);
                                             return std::abs (d - 0.5) < 0.75 || std::abs (d - 12.5) < 0.75;
                                         });
    // Agreement is a share of the pitched frames, voiced a share of all the loud enough ones.
    reading.agreement = (float) agreeing / (float) estimates.size();
    reading.voiced = (float) estimates.size() / (float) analysed;
    reading.tonal = tonalShare (x, firstFrame, r, reading.note);
    return reading;
}
} // namespace sv::song::analysis::onenote
