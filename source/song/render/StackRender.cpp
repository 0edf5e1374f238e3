/*
 * Renders a stack of voices sung from one vocal recording and writes it as a stereo WAV file. The
 * sounding region is cut out of the vocal, each voice in the table for the chosen kind is sung
 * from that region on a few threads, and the results are summed into an output as long as the
 * vocal, at the region's own position. Choir kinds then get filtering, a level match and soft
 * clipping. The voices share one pitch track, made before any helper thread starts and only read
 * after that. A failure inside a thread becomes a flag, then an exception, and finally a result
 * that is not ok.
 */
#include "song/render/StackRender.h"

#include "base/AudioIn.h"
#include "song/files/LoopAudio.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

namespace sv::song::inline render::stack
{
namespace
{
    /** Sums the voices in table order while up to `threads` of them render at once: a finished voice
        waits for the ones before it, so each running voice holds one buffer and the sum is always the
        same. */
    class VoiceSum
    {
    public:
        // Keeps references only, so the region, tuning, voice list and output must outlive the
        // call to run. `at` is the output sample where the region starts.
        VoiceSum (const juce::AudioBuffer<float>& region, double rate, const tune::Settings& tuning, const std::vector<Voice>& voices,
                  juce::AudioBuffer<float>& output, int at)
            : region (region), rate (rate), tuning (tuning), voices (voices), output (output), at (at)
        {
        }

        /** False when a voice failed (memory, most likely); the output is then incomplete. */
        bool run (int threads)
        {
            // The pitch is tracked only when some voice has steps or a spread; otherwise `pitch`
            // stays default-made and is passed on like that.
            const bool tracked =
                std::any_of (voices.begin(), voices.end(), [] (const Voice& v) { return v.steps != 0 || v.spreadMs > 0.0f; });
            if (tracked)
                pitch = trackPitch (region, rate, tuning);
            // The caller's thread counts as one, so 4 threads and 3 voices give count 3 and two
            // helpers. The voice list must not be empty, as clamp needs an upper bound of at least
            // 1.
            const int count = std::clamp (threads, 1, (int) voices.size());
            std::vector<std::thread> helpers;
            for (int i = 1; i < count; ++i)
            {
                try
                {
                    helpers.emplace_back ([this] { work(); });
                }
                catch (...)
                {
                    break; // fewer helpers: the voices still all render
                }
            }
            work();
            for (auto& helper : helpers)
                helper.join();
            return !failed;
        }

    private:
        void work()
        {
            // Voices are claimed in rising order, so the lowest one not yet added is always held
            // by a running thread and the waits below can't deadlock.
            for (size_t v = next++; v < voices.size(); v = next++)
            {
                juce::AudioBuffer<float> sung;
                try
                {
                    if (!failed)
                        sung = sing (region, rate, tuning, voices[v], pitch);
                }
                catch (...)
                {
                    // The thread must still take its turn below after a failure: leaving here
                    // would keep `added` short and block the later voices for good.
                    failed = true;
                }
                std::unique_lock held (lock);
                // With two threads, if voice 1 is ready before voice 0, it waits here with its
                // buffer until `added` is 1. A fixed order matters because float sums depend on
                // it.
                turn.wait (held, [this, v] { return added == v; });
                // A voice skipped after a failure leaves `sung` with no channels, so there is
                // nothing to add.
                if (!failed && sung.getNumChannels() == 2)
                    for (int c = 0; c < 2; ++c)
                        output.addFrom (c, at, sung, c, 0, sung.getNumSamples());
                ++added;
                // Wakes all waiters, since each waits for a different number and a single wake-up
                // could reach the wrong one.
                turn.notify_all();
            }
        }

        const juce::AudioBuffer<float>& region;
        const double rate;
        const tune::Settings& tuning;
        const std::vector<Voice>& voices;
        juce::AudioBuffer<float>& output;
        const int at;
        Pitch pitch; // shared by every voice: one pitch track per stack
        std::atomic<size_t> next{ 0 };
        // Atomic because it is read outside the lock, to skip singing once a voice has failed.
        std::atomic<bool> failed{ false };
        std::mutex lock;
        std::condition_variable turn;
        size_t added = 0; // voices summed so far, under lock
    };

    double energy (const juce::AudioBuffer<float>& audio, int start, int count)
    {
        double sum = 0.0;
        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            const auto* x = audio.getReadPointer (c, start);
            for (int i = 0; i < count; ++i)
                sum += (double) x[i] * x[i];
        }
        return sum;
    }

    /** The choir's finish: low cut, presence and air per channel, the level brought back to twice the
        vocal's (at most 8 times up), and the peaks bent under 0.97. */
    void finishChoir (juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& region, double rate, int at, int kind)
    {
        // Linear gains for the high shelf: about 1.58 (4 dB) for kind 5, about 2.51 (8 dB) for the
        // others.
        const double air = kind == 5 ? std::pow (10.0, 0.2) : std::pow (10.0, 0.4);
        // Keeps the filter frequencies below half the sample rate: at 8000 Hz the shelf moves from
        // 3800 to 3600 Hz.
        const double top = 0.45 * rate;
        for (int c = 0; c < output.getNumChannels(); ++c)
        {
            juce::IIRFilter low, presence, shelf;
            low.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, std::min (110.0, top), 0.7));
            presence.setCoefficients (juce::IIRCoefficients::makePeakFilter (rate, std::min (2600.0, top), 0.9, 1.3335));
            shelf.setCoefficients (juce::IIRCoefficients::makeHighShelf (rate, std::min (3800.0, top), 0.7, air));
            auto* x = output.getWritePointer (c);
            low.processSamples (x, output.getNumSamples());
            presence.processSamples (x, output.getNumSamples());
            shelf.processSamples (x, output.getNumSamples());
        }
        // Measured after the filters and over the region's span alone, so both energies cover the
        // same number of samples.
        const double energyOut = energy (output, at, region.getNumSamples());
        if (energyOut > 1e-9)
            output.applyGain ((float) choirLevel (energy (region, 0, region.getNumSamples()), energyOut));
        for (int c = 0; c < output.getNumChannels(); ++c)
        {
            auto* x = output.getWritePointer (c);
            // Clipping comes last because the gain above can raise the peaks.
            for (int i = 0; i < output.getNumSamples(); ++i)
                x[i] = softClip (x[i]);
        }
    }
} // namespace

juce::AudioBuffer<float> renderStack (const juce::AudioBuffer<float>& audio, double rate, int kind, const tune::Settings& tuning,
                                      int threads, Region* regionOut)
{
    const int n = audio.getNumSamples();
    juce::AudioBuffer<float> output (2, n);
    output.clear();
    const auto region = soundRegion (audio, rate);
    // Set before the early return, so the caller also learns that the region was empty.
    if (regionOut != nullptr)
        *regionOut = region;
    if (region.empty() || audio.getNumChannels() == 0)
        return output;

    // The region alone is sung: the silence around it costs nothing.
    const int length = region.end - region.start;
    juce::AudioBuffer<float> sung (2, length);
    sung.copyFrom (0, 0, audio, 0, region.start, length);
    // A mono vocal has its one channel copied to both sides.
    sung.copyFrom (1, 0, audio, std::min (1, audio.getNumChannels() - 1), region.start, length);

    // Built and run in one expression, so a voice list returned by value would live until the
    // threads are joined. The original exception is not kept; whatever failed, the caller gets
    // std::bad_alloc.
    if (!VoiceSum (sung, rate, tuning, voices (kind), output, region.start).run (threads))
        throw std::bad_alloc();
    if (isChoir (kind))
        finishChoir (output, sung, rate, region.start, kind);
    return output;
}

StackResult makeStackFile (const juce::File& vocal, const juce::File& target, int kind, const tune::Settings& tuning, int threads)
{
    StackResult result;
    try
    {
        const auto audio = audioin::read (vocal, audioin::Layout::everyChannel, std::numeric_limits<double>::infinity());
        result.length = audio.buffer.getNumSamples();
        result.sampleRate = audio.sampleRate;
        // Written as a negation so that a NaN rate is turned away too.
        if (result.length < 1 || audio.buffer.getNumChannels() < 1 || !(audio.sampleRate > 0.0))
            return result;

        const auto output = renderStack (audio.buffer, audio.sampleRate, kind, tuning, threads, &result.region);
        // A vocal with no sounding region reports no voices, yet its silent output is still
        // written.
        result.voiceCount = result.region.empty() ? 0 : (int) voices (kind).size();
        for (int c = 0; c < output.getNumChannels(); ++c)
            result.peak = std::max (result.peak, output.getMagnitude (c, 0, output.getNumSamples()));

        // The name carries a clock that can repeat: a taken one is never written over.
        if (!target.getParentDirectory().createDirectory())
            return result;
        result.file = target.exists() ? target.getNonexistentSibling (true) : target;
        result.ok = writeWav (result.file, output, audio.sampleRate, 24);
    }
    catch (...)
    {
        result.ok = false;
    }
    return result;
}

int stackThreads()
{
    // hardware_concurrency may return 0 when the count is unknown, which becomes 1 here; 16
    // becomes 4.
    return std::clamp ((int) std::thread::hardware_concurrency(), 1, 4);
}
} // namespace sv::song::render::stack
