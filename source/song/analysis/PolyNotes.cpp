// Polyphonic note reading: a harmonic-sum salience per semitone on large spectra, averaged per
// sixteenth, up to maxNotes peaks picked per sixteenth, held sixteenths joined into notes.

#include "song/analysis/PolyNotes.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace sv::song::inline analysis::transcribe
{
namespace
{
    constexpr int fftOrder = 13;
    constexpr int frameSize = 1 << fftOrder; // 8192
    constexpr int frameHop = 1024;
    constexpr int bins = frameSize / 2; // magnitudes 0 .. 4095 are used
    constexpr int harmonics = 6;
    constexpr double harmonicWeight = 0.75; // each harmonic counts 3/4 of the one below
    constexpr double quietSlot = 0.04;      // slots below this share of the loudest get no notes
    // These two shares set how far a semitone's salience must rise from the sixteenth's mean
    // towards its maximum. With a mean of 2 and a maximum of 4, the bar is 2 + 0.45 * 2 = 2.9 in
    // key and 2 + 0.7 * 2 = 3.4 out of key.
    constexpr double inKeyShare = 0.45, outOfKeyShare = 0.7;
    constexpr double overtoneMargin = 1.05;
    constexpr double attackRise = 1.18, attackEnergyRise = 1.4;
    // Harmonics 2 to 6 of a tone lie this many semitones above it, rounded: harmonic 3 is 12 *
    // log2(3) = 19.02, so 19.
    constexpr std::array<int, 5> overtoneIntervals{ 12, 19, 24, 28, 31 };

    /** Magnitude spectra of 8192-sample Hann frames every 1024 samples. */
    class FrameSpectra
    {
    public:
        // The work buffer is twice the frame because JUCE's frequency-only transform runs in place
        // and needs that room.
        FrameSpectra() : fft (fftOrder), window ((size_t) frameSize), work ((size_t) frameSize * 2)
        {
            for (int i = 0; i < frameSize; ++i)
                window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / frameSize));
        }

        // The result points into the shared work buffer and lasts until the next call, so a caller
        // must finish with one frame before asking for another. Where fewer than 8192 samples
        // remain after start, the rest of the frame stays zero.
        const float* magnitudes (const float* samples, int n, int start)
        {
            std::fill (work.begin(), work.end(), 0.0f);
            const int count = std::min (frameSize, n - start);
            for (int i = 0; i < count; ++i)
                work[(size_t) i] = samples[start + i] * window[(size_t) i];
            fft.performFrequencyOnlyForwardTransform (work.data(), true);
            return work.data();
        }

    private:
        juce::dsp::FFT fft;
        std::vector<float> window, work;
    };

    // The spectrum bins and weights of one semitone's harmonics; entries from count onwards are
    // unused.
    struct Candidate
    {
        std::array<int, harmonics> bin{};
        std::array<double, harmonics> weight{};
        int count = 0;
    };

    // Bins and weights depend on pitch and rate alone, so they are worked out once here and reused
    // for every frame. Index q stands for the semitone o.lowest + q.
    std::vector<Candidate> candidates (const Options& o, int range, double rate)
    {
        std::vector<Candidate> out ((size_t) range);
        for (int q = 0; q < range; ++q)
        {
            const double f0 = 440.0 * std::exp2 ((o.lowest + q - 69) / 12.0);
            auto& c = out[(size_t) q];
            // Harmonics above 0.45 of the rate are left out, so high semitones may hold fewer than
            // six. At 44100 Hz, semitone 69 (440 Hz) gets bin 440 * 8192 / 44100 = 81.7, rounded
            // to 82, for its first harmonic and 163 for its second.
            for (int h = 1; h <= harmonics && h * f0 <= 0.45 * rate; ++h)
            {
                c.bin[(size_t) c.count] = (int) std::round (h * f0 * frameSize / rate);
                c.weight[(size_t) c.count] = std::pow (harmonicWeight, h - 1);
                ++c.count;
            }
        }
        return out;
    }

    double salience (const Candidate& c, const float* mag)
    {
        double sum = 0.0;
        for (int i = 0; i < c.count; ++i)
        {
            const int b = c.bin[(size_t) i];
            // A neighbouring bin counts at 0.6, which still catches a partial that is slightly
            // detuned or falls between two bins. The range test keeps b - 1 and b + 1 inside the
            // used magnitudes; a harmonic outside it adds nothing.
            const double v = b >= 1 && b <= bins - 2 ? std::max ({ (double) mag[b], 0.6 * mag[b - 1], 0.6 * mag[b + 1] }) : 0.0;
            // The logarithm keeps one very loud partial from outweighing several moderate ones
            // that line up.
            sum += c.weight[(size_t) i] * std::log1p (v);
        }
        return sum;
    }
} // namespace

std::vector<Note> notesOf (const float* samples, int n, double rate, const Options& options)
{
    const int range = options.highest - options.lowest + 1;
    // The negated comparisons also turn away NaN for the rate and the tempo.
    if (samples == nullptr || n < 4096 || !(rate >= 1000.0) || !(options.bpm > 0.0) || range <= 0)
        return {};

    // Only whole windows are analysed: under one window there is nothing to read.
    if (n < frameSize)
        return {};
    // The last frame still ends inside the input: 44100 samples give 35908 / 1024 + 1 = 36 frames.
    const int frames = (n - frameSize) / frameHop + 1;

    // Salience of every candidate in every frame, and each frame's energy.
    const auto cands = candidates (options, range, rate);
    // One row of range values per frame; the tables per sixteenth below use the same layout.
    std::vector<float> frameSal ((size_t) frames * (size_t) range);
    std::vector<double> frameEnergy ((size_t) frames);
    FrameSpectra spectra;
    for (int f = 0; f < frames; ++f)
    {
        const float* mag = spectra.magnitudes (samples, n, f * frameHop);
        double energy = 0.0;
        for (int k = 1; k < bins; ++k)
            energy += mag[k];
        frameEnergy[(size_t) f] = energy;
        for (int q = 0; q < range; ++q)
            frameSal[(size_t) f * (size_t) range + (size_t) q] = (float) salience (cands[(size_t) q], mag);
    }

    // Averages per sixteenth.
    const double slotSeconds = 60.0 / options.bpm / 4.0;
    // Rounding up keeps a started sixteenth at the end. At 120 BPM a sixteenth lasts 0.125 s, so
    // 10 s give 80 slots.
    const auto slots = (size_t) std::ceil (n / rate / slotSeconds);
    std::vector<float> slotSal (slots * (size_t) range, 0.0f);
    std::vector<double> slotEnergy (slots, 0.0);
    for (size_t k = 0; k < slots; ++k)
    {
        // Frames belong to a sixteenth by their start, and both ends are inclusive, so neighbours
        // can share a frame. At 44100 Hz and 120 BPM a sixteenth is 5.38 frames long: slot 0
        // averages frames 0 to 5 and slot 1 frames 5 to 10. Slots past the last whole frame stay
        // at zero.
        const int from = (int) (k * slotSeconds * rate / frameHop);
        const int to = std::min (frames - 1, (int) ((k + 1) * slotSeconds * rate / frameHop));
        if (from > to)
            continue;
        auto* row = &slotSal[k * (size_t) range];
        for (int f = from; f <= to; ++f)
        {
            slotEnergy[k] += frameEnergy[(size_t) f];
            for (int q = 0; q < range; ++q)
                row[q] += frameSal[(size_t) f * (size_t) range + (size_t) q];
        }
        const float count = (float) (to - from + 1);
        slotEnergy[k] /= count;
        for (int q = 0; q < range; ++q)
            row[q] /= count;
    }

    const double maxEnergy = slots == 0 ? 0.0 : *std::max_element (slotEnergy.begin(), slotEnergy.end());
    // Silence ends here, which also keeps the velocity formula from dividing by zero.
    if (!(maxEnergy > 0.0))
        return {};

    constexpr std::array<int, 7> major{ 0, 2, 4, 5, 7, 9, 11 }, naturalMinor{ 0, 2, 3, 5, 7, 8, 10 };
    const auto& steps = options.scale == 1 ? naturalMinor : major;
    std::array<bool, 12> inKey{};
    // The double modulo brings a negative sum into 0 to 11 as well.
    for (int s : steps)
        inKey[(size_t) (((options.key + s) % 12 + 12) % 12)] = true;

    // Peak picking per sixteenth.
    std::vector<char> held (slots * (size_t) range, 0);
    std::vector<int> order ((size_t) range), picked;
    for (size_t k = 0; k < slots; ++k)
    {
        // The bar for picking is relative to the slot's own maximum, so without this test faint
        // noise would yield notes too. Slots without frames have zero energy and drop out here.
        if (slotEnergy[k] < quietSlot * maxEnergy)
            continue;
        const float* a = &slotSal[k * (size_t) range];
        const double mx = *std::max_element (a, a + range);
        const double mean = std::accumulate (a, a + range, 0.0) / range;

        std::iota (order.begin(), order.end(), 0);
        // Strongest first, so the limit of maxNotes keeps the strongest peaks; on equal salience
        // the lower semitone comes first.
        std::stable_sort (order.begin(), order.end(), [a] (int x, int y) { return a[x] > a[y]; });
        picked.clear();
        for (int q : order)
        {
            if ((int) picked.size() >= options.maxNotes)
                break;
            const int pc = ((options.lowest + q) % 12 + 12) % 12;
            if (a[q] < mean + (inKey[(size_t) pc] ? inKeyShare : outOfKeyShare) * (mx - mean))
                break;
            // A leak into the semitone beside a stronger one is not a peak. The search goes on,
            // since a weaker semitone further down the order may still be one.
            if ((q > 0 && a[q] < a[q - 1]) || (q < range - 1 && a[q] < a[q + 1]))
                continue;
            // The order guarantees that a picked p is at least as strong as q, so q a listed
            // interval above p is taken for p's overtone. The intervals are positive, so a
            // semitone below a picked one is not tested against it.
            const bool overtone =
                std::any_of (picked.begin(), picked.end(),
                             [&] (int p)
                             {
                                 return std::find (overtoneIntervals.begin(), overtoneIntervals.end(), q - p) != overtoneIntervals.end() &&
                                        a[q] < overtoneMargin * a[p];
                             });
            if (overtone)
                continue;
            picked.push_back (q);
            held[k * (size_t) range + (size_t) q] = 1;
        }
    }

    // Held sixteenths of one candidate join into notes; a new attack starts a new note.
    auto isHeld = [&] (size_t k, int q) { return held[k * (size_t) range + (size_t) q] != 0; };
    auto sal = [&] (size_t k, int q) { return slotSal[k * (size_t) range + (size_t) q]; };
    std::vector<Note> notes;
    for (int q = 0; q < range; ++q)
    {
        size_t k = 0;
        while (k < slots)
        {
            if (!isHeld (k, q))
            {
                ++k;
                continue;
            }
            size_t j = k + 1;
            // A held sixteenth starts a new note when its salience rises by more than 18 % and the
            // slot's energy by more than 40 %. Either rise alone leaves the note running, such as
            // when another voice enters over a held chord.
            while (j < slots && isHeld (j, q) &&
                   !(sal (j, q) > attackRise * sal (j - 1, q) && slotEnergy[j] > attackEnergyRise * slotEnergy[j - 1]))
                ++j;

            Note note;
            // Times are in beats of four sixteenths: slots 4 to 6 give k = 4 and j = 7, so start
            // 1.0 and length 0.75.
            note.start = (double) k / 4.0;
            note.length = (double) (j - k) / 4.0;
            note.pitch = options.lowest + q;
            // Energy covers the whole spectrum of the first sixteenth, so notes starting together
            // share a velocity. A quarter of the maximum gives 0.4 + 0.6 * 0.5 = 0.7.
            note.velocity = (float) juce::jlimit (0.35, 1.0, 0.4 + 0.6 * std::sqrt (slotEnergy[k] / maxEnergy));
            notes.push_back (note);
            // Slot j is looked at again: if it was a new attack, the next note starts there
            // without a gap.
            k = j;
        }
    }

    std::sort (notes.begin(), notes.end(),
               [] (const Note& x, const Note& y) { return x.start != y.start ? x.start < y.start : x.pitch < y.pitch; });
    return notes;
}
} // namespace sv::song::analysis::transcribe
