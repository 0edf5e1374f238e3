/*
 * Nudges rendered audio towards a target tone with a cascade of second-order filters, one per band
 * and channel. setup turns the band gains into coefficients and clears the filter memory; process
 * then runs the bands that change anything and stores their memory back, so the next buffer
 * carries on where the last one ended. A band with next to no gain keeps identity coefficients,
 * and process recognises it by those alone. Until setup has found a band worth filtering, process
 * leaves the audio as it is.
 */
#include "song/render/MatchEq.h"

#include <cmath>

namespace sv::song::inline render
{
namespace
{
    constexpr double nominalHz[toneBands] = { 31.25, 62.5, 125, 250, 500, 1000, 2000, 4000, 8000, 11000 };
    constexpr float minimumGainDb = 0.05f; // below this a band is left out

    enum class Shape
    {
        lowShelf,
        peak,
        highShelf
    };

    Shape shapeOf (int band)
    {
        return band == 0 ? Shape::lowShelf : band == toneBands - 1 ? Shape::highShelf : Shape::peak;
    }
} // namespace

// The cap keeps every band below half the sample rate, where the filter formulas stop making
// sense: at 22050 Hz the top band moves from 11000 to 9261 Hz and the others stay. band is used as
// an index unchecked, so it must be 0 to toneBands - 1.
double MatchEq::bandFrequency (int band, double sampleRate)
{
    return std::min (nominalHz[band], 0.42 * sampleRate);
}

void MatchEq::setup (const std::array<float, toneBands>& gainsDb, double sampleRate)
{
    active = false;
    for (auto& channel : sections)
    {
        for (int band = 0; band < toneBands; ++band)
        {
            auto& s = channel[(size_t) band];
            // Identity coefficients and empty memory come first, so that a band skipped below
            // passes through and nothing of an earlier setup remains.
            s = {};
            const double gain = gainsDb[(size_t) band];
            if (std::abs (gain) < minimumGainDb)
                continue;

            active = true;
            const double w = 2.0 * juce::MathConstants<double>::pi * bandFrequency (band, sampleRate) / sampleRate;
            // The square root of the linear gain, as the formulas below expect: +6 dB gives 1.41,
            // and the centre of a peak is then raised by A x A, about 2.
            const double A = std::pow (10.0, gain / 40.0);
            const double alpha = std::sin (w) / 1.8; // Q 0.9
            const double cw = std::cos (w);
            const double rootA2alpha = 2.0 * std::sqrt (A) * alpha;
            double b0, b1, b2, a0, a1, a2;

            switch (shapeOf (band))
            {
                case Shape::peak:
                    a0 = 1 + alpha / A;
                    b0 = 1 + alpha * A;
                    b1 = -2 * cw;
                    b2 = 1 - alpha * A;
                    a1 = -2 * cw;
                    a2 = 1 - alpha / A;
                    break;
                case Shape::lowShelf:
                    a0 = (A + 1) + (A - 1) * cw + rootA2alpha;
                    b0 = A * ((A + 1) - (A - 1) * cw + rootA2alpha);
                    b1 = 2 * A * ((A - 1) - (A + 1) * cw);
                    b2 = A * ((A + 1) - (A - 1) * cw - rootA2alpha);
                    a1 = -2 * ((A - 1) + (A + 1) * cw);
                    a2 = (A + 1) + (A - 1) * cw - rootA2alpha;
                    break;
                case Shape::highShelf:
                default:
                    a0 = (A + 1) - (A - 1) * cw + rootA2alpha;
                    b0 = A * ((A + 1) + (A - 1) * cw + rootA2alpha);
                    b1 = -2 * A * ((A - 1) + (A + 1) * cw);
                    b2 = A * ((A + 1) + (A - 1) * cw - rootA2alpha);
                    a1 = 2 * ((A - 1) - (A + 1) * cw);
                    a2 = (A + 1) - (A - 1) * cw - rootA2alpha;
                    break;
            }
            s.b0 = (float) (b0 / a0);
            s.b1 = (float) (b1 / a0);
            s.b2 = (float) (b2 / a0);
            s.a1 = (float) (a1 / a0);
            s.a2 = (float) (a2 / a0);
        }
    }
}

void MatchEq::process (juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (!active || buffer.getNumChannels() == 0)
        return;
    numSamples = std::min (numSamples, buffer.getNumSamples());
    const int channels = std::min (2, buffer.getNumChannels());

    // Only the sections that do something, run as a per-sample cascade: the sections of
    // neighbouring samples overlap in the pipeline, which a section-by-section pass can't. Both
    // channels go through one loop, so that their two chains overlap as well.
    std::array<std::array<Section, toneBands>, 2> live;
    std::array<int, 2> count{};
    for (int ch = 0; ch < channels; ++ch)
        for (auto& s : sections[(size_t) ch])
            if (!s.passesThrough())
                live[(size_t) ch][(size_t) count[(size_t) ch]++] = s;

    // One sample through one section in transposed direct form II. z1 is updated from the old z2,
    // so it has to be written before z2.
    auto step = [] (Section& s, float x) noexcept
    {
        const float y = s.b0 * x + s.z1;
        s.z1 = s.b1 * x - s.a1 * y + s.z2;
        s.z2 = s.b2 * x - s.a2 * y;
        return y;
    };

    // setup gives both channels the same gains, so their counts match and stereo takes this
    // branch; the other one serves mono.
    if (channels == 2 && count[0] == count[1])
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);
        auto& liveL = live[0];
        auto& liveR = live[1];
        const int n = count[0];
        for (int i = 0; i < numSamples; ++i)
        {
            float l = left[i], r = right[i];
            for (int k = 0; k < n; ++k)
            {
                l = step (liveL[(size_t) k], l);
                r = step (liveR[(size_t) k], r);
            }
            left[i] = l;
            right[i] = r;
        }
    }
    else
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* samples = buffer.getWritePointer (ch);
            auto& chain = live[(size_t) ch];
            const int n = count[(size_t) ch];
            for (int i = 0; i < numSamples; ++i)
            {
                float x = samples[i];
                for (int k = 0; k < n; ++k)
                    x = step (chain[(size_t) k], x);
                samples[i] = x;
            }
        }
    }

    // The filters ran on copies, so their memory goes back by the walk that filled live. The test
    // reads only coefficients, which filtering doesn't change, so k stays in step.
    for (int ch = 0; ch < channels; ++ch)
    {
        int k = 0;
        for (auto& s : sections[(size_t) ch])
            if (!s.passesThrough())
                s = live[(size_t) ch][(size_t) k++];
    }
}
} // namespace sv::song::render
