#include "song/render/SongRender.h"

#include "audio/dsp/HugePages.h"
#include "audio/dsp/Limiter.h"
#include "base/AudioIn.h"
#include "base/NoteNames.h"
#include "base/SafeFile.h"
#include "song/analysis/ToneMeasure.h"
#include "song/files/LoopAudio.h"
#include "song/files/WavFileWriter.h"
#include "song/model/SongMidi.h"
#include "song/render/MatchEq.h"
#include "song/render/PartRenderer.h"
#include "song/render/Treatments.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#if JUCE_LINUX
#include <sched.h>
#endif

namespace sv::song::inline render
{
namespace
{

    /** The "[timing]" lines on standard error, only when SV_TIMING is set. */
    class Timing
    {
    public:
        Timing() : on (std::getenv ("SV_TIMING") != nullptr), last (now()) {}

        void part (const std::string& name, double seconds) const
        {
            if (on)
                std::fprintf (stderr, "[timing]   part %-14s %.1f s\n", name.c_str(), seconds);
        }

        void stage (const char* name)
        {
            const auto t = now();
            if (on)
                std::fprintf (stderr, "[timing]   render: %-22s %.1f s\n", name, t - last);
            last = t;
        }

        static double now() { return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count(); }

    private:
        bool on;
        double last;
    };

    float gainOf (float db)
    {
        return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
    }

    constexpr int retoneBlock = 1 << 16;
    constexpr int mostPartRenderers = 4; // each holds a whole track: memory, not cores, sets the cap

    /** A rough rank of what a track costs to render: the built-in instrument, grains and
        stretched loops most, then drums and sample players, then bass and effect hits. */
    int renderCost (const Part& p)
    {
        if (p.kind == PartKind::transitions || p.kind == PartKind::bass)
            return 0;
        if (p.kind == PartKind::drums || (p.samplePath.isNotEmpty() && p.grains.isEmpty() && p.kind != PartKind::libraryLoop))
            return 1;
        return 2;
    }

    /** Logical processors this process may run on (a container or CPU mask can allow fewer than the machine has). */
    int processorsAvailable()
    {
        int n = juce::SystemStats::getNumCpus();
#if JUCE_LINUX
        cpu_set_t set;
        CPU_ZERO (&set);
        if (sched_getaffinity (0, sizeof set, &set) == 0)
            n = std::min (n, CPU_COUNT (&set));
#endif
        return std::max (1, n);
    }

    /** Renders a song's tracks on a few threads and hands them back in track order, so that the
        caller mixes and writes them exactly as a one-track-at-a-time render would. Each renderer
        reuses its buffers; at most renderers + 1 tracks are held at once. The cancel callback is
        asked from the renderers, one call at a time. */
    class PartQueue
    {
    public:
        PartQueue (const Song& song, const RenderSettings& settings, int renderers, const std::function<bool()>& cancel)
            : song (song), settings (settings), cancel (cancel), slots (song.parts.size()), mostBuffers (renderers + 1)
        {
            // Costly tracks start first, so that the last to finish is a short one.
            for (size_t i = 0; i < slots.size(); ++i)
                order.push_back (i);
            std::stable_sort (order.begin(), order.end(),
                              [&] (size_t a, size_t b) { return renderCost (song.parts[a]) > renderCost (song.parts[b]); });
            taken.assign (slots.size(), false);
            try
            {
                for (int t = 0; t < renderers && renderers > 1; ++t)
                    threads.emplace_back ([this] { work(); });
            }
            catch (const std::system_error&)
            {
                // go on with the renderers that did start (none: the caller renders)
            }

            if (threads.empty()) // one thread renders in track order
                std::sort (order.begin(), order.end());
        }

        ~PartQueue()
        {
            stop();
            for (auto& t : threads)
                t.join();
        }

        /** Waits for track i (rendering it here when no renderer thread runs). Null when it was
            cancelled or anything stopped the render; rethrows a renderer's std::bad_alloc. */
        const juce::AudioBuffer<float>* wait (int i, double& seconds)
        {
            if (threads.empty())
                renderOne();
            std::unique_lock lock (mutex);
            changed.wait (lock, [&] { return slots[(size_t) i].done || (stopped && inFlight == 0); });
            if (failure != nullptr)
                std::rethrow_exception (failure);
            auto& slot = slots[(size_t) i];
            seconds = slot.seconds;
            return slot.done && slot.ok ? slot.audio.get() : nullptr;
        }

        /** Gives track i's buffer back for the next track. */
        void release (int i)
        {
            const std::lock_guard lock (mutex);
            if (auto& audio = slots[(size_t) i].audio)
                spare.push_back (std::move (audio));
            changed.notify_all();
        }

        /** Asks the cancel callback (serialised with the renderers' asks) and stops on true. */
        bool cancelled()
        {
            if (askCancel())
                stop();
            return stopped;
        }

        void stop()
        {
            const std::lock_guard lock (mutex);
            stopped = true;
            changed.notify_all();
        }

    private:
        struct Slot
        {
            std::unique_ptr<juce::AudioBuffer<float>> audio;
            bool done = false, ok = false;
            double seconds = 0.0;
        };

        const Song& song;
        const RenderSettings& settings;
        const std::function<bool()>& cancel;
        std::vector<Slot> slots;
        const size_t mostBuffers;
        std::vector<std::thread> threads;

        std::mutex mutex; // guards everything below and the slots
        std::condition_variable changed;
        std::vector<std::unique_ptr<juce::AudioBuffer<float>>> spare;
        size_t buffersMade = 0;
        std::vector<size_t> order; // the tracks in the order they are started
        std::vector<bool> taken;
        size_t takenCount = 0, cursor = 0, earliest = 0;
        int inFlight = 0;
        std::atomic<bool> stopped{ false }; // also read by the renderers' cancel checks
        std::exception_ptr failure;

        std::mutex cancelMutex;

        bool askCancel()
        {
            if (!cancel)
                return false;
            const std::lock_guard lock (cancelMutex);
            return cancel();
        }

        void work()
        {
            const juce::ScopedNoDenormals noDenormals;
            while (renderOne())
            {
            }
        }

        /** Takes the next track and renders it; false when there is none to take. */
        bool renderOne()
        {
            size_t i = 0;
            std::unique_ptr<juce::AudioBuffer<float>> audio;
            {
                std::unique_lock lock (mutex);
                changed.wait (lock, [&] { return stopped || takenCount >= slots.size() || !spare.empty() || buffersMade < mostBuffers; });
                if (stopped || takenCount >= slots.size())
                    return false;
                // The last free buffer goes to the earliest track not taken yet: the caller mixes
                // in track order and frees buffers only then, so it must never wait for a track
                // that no renderer has a buffer to start.
                const auto freeBuffers = spare.size() + (mostBuffers - buffersMade);
                while (taken[earliest])
                    ++earliest;
                while (taken[order[cursor]])
                    ++cursor;
                i = freeBuffers <= 1 ? earliest : order[cursor];
                taken[i] = true;
                ++takenCount;
                ++inFlight;
                if (!spare.empty())
                {
                    audio = std::move (spare.back());
                    spare.pop_back();
                }
                else
                {
                    ++buffersMade;
                }
            }

            bool ok = false;
            const double started = Timing::now();
            try
            {
                if (audio == nullptr)
                    audio = std::make_unique<juce::AudioBuffer<float>>();
                ok = renderPart (song, song.parts[i], settings, *audio, [this] { return stopped || cancelled(); });
            }
            catch (...) // std::bad_alloc above all: it goes to the caller, never out of a thread
            {
                const std::lock_guard lock (mutex);
                failure = std::current_exception();
                stopped = true;
            }

            const std::lock_guard lock (mutex);
            auto& slot = slots[i];
            slot.audio = std::move (audio);
            slot.ok = ok;
            slot.done = true;
            slot.seconds = Timing::now() - started;
            if (!ok)
                stopped = true;
            --inFlight;
            changed.notify_all();
            return true;
        }
    };

    bool retoneOne (const juce::File& stem, const std::array<float, toneBands>& gainsDb, float gainDb, double sampleRate)
    {
        // Buffered: the WAV reader asks for a few kilobytes at a time.
        auto input = audioin::openRegularFile (stem);
        if (input == nullptr)
            return true; // an unreadable stem stays as it was written
        const auto reader = audioin::open (std::make_unique<juce::BufferedInputStream> (input.release(), 1 << 20, true));
        if (reader == nullptr)
            return true; // an unreadable stem stays as it was written
        const int length = (int) reader->lengthInSamples;
        if (length < 1)
            return false;
        MatchEq eq;
        eq.setup (gainsDb, sampleRate);
        const float gain = gainOf (gainDb);

        // Block by block from the stem into its replacement: the equaliser's state runs on across
        // blocks, so the result is the same as over the whole stem at once.
        return replaceFileAtomically (stem,
                                      [&] (const juce::File& temporary)
                                      {
                                          WavFileWriter writer (temporary, sampleRate, 2, 24);
                                          juce::AudioBuffer<float> block (2, std::min (retoneBlock, length));
                                          for (int start = 0; start < length; start += retoneBlock)
                                          {
                                              const int count = std::min (retoneBlock, length - start);
                                              block.clear();
                                              reader->read (&block, 0, count, start, true, true);
                                              eq.process (block, count);
                                              block.applyGain (0, count, gain);
                                              if (!writer.write (block.getArrayOfReadPointers(), count))
                                                  return false;
                                          }
                                          return writer.finish();
                                      });
    }
} // namespace

juce::String songFileName (const juce::String& text, const juce::String& fallback)
{
    return sv::safeFileName (text.replaceCharacters ("/\\:", "---"), fallback);
}

std::array<float, toneBands> matchGains (const Tone& reference, const Tone& mix, double sampleRate)
{
    std::array<float, toneBands> d{}, g{};
    for (int k = 0; k < toneBands; ++k)
        d[(size_t) k] = reference.bands[(size_t) k] - mix.bands[(size_t) k];
    for (int k = 0; k < toneBands; ++k)
    {
        const float below = d[(size_t) std::max (0, k - 1)], above = d[(size_t) std::min (toneBands - 1, k + 1)];
        g[(size_t) k] = juce::jlimit (-6.0f, 6.0f, 0.5f * (0.25f * below + 0.5f * d[(size_t) k] + 0.25f * above));
        if (!std::isfinite (g[(size_t) k]))
            g[(size_t) k] = 0.0f;
    }
    if (sampleRate < 36000.0)
        g[toneBands - 1] = 0.0f;
    return g;
}

int retoneExtraWorkers (int logicalProcessors)
{
    return logicalProcessors >= 3 ? std::min (logicalProcessors, 5) - 2 : 0;
}

bool retoneStems (const std::vector<juce::File>& stems, const std::array<float, toneBands>& gainsDb, float gainDb, double sampleRate,
                  int extraWorkers)
{
    std::atomic<int> nextStem{ 0 };
    std::atomic<bool> failed{ false };
    auto work = [&]
    {
        const juce::ScopedNoDenormals noDenormals;
        while (!failed.load())
        {
            const int i = nextStem.fetch_add (1);
            if (i >= (int) stems.size())
                break;
            try
            {
                if (!retoneOne (stems[(size_t) i], gainsDb, gainDb, sampleRate))
                    failed = true;
            }
            catch (const std::bad_alloc&)
            {
                failed = true; // nothing throws out of a worker; the stem stays as written
            }
        }
    };

    std::vector<std::thread> threads;
    try
    {
        for (int t = 0; t < extraWorkers; ++t)
            threads.emplace_back (work);
    }
    catch (const std::system_error&)
    {
        // go on with the workers that did start
    }
    work();
    for (auto& t : threads)
        t.join();
    return !failed.load();
}

bool renderSong (const Song& song, const RenderSettings& settings, const juce::File& folder, Rendered& out,
                 std::function<void (float)> progress, std::function<bool()> cancel)
{
    const juce::ScopedNoDenormals noDenormals;
    Timing timing;
    auto report = [&] (float fraction)
    {
        if (progress)
            progress (fraction);
    };
    auto cancelled = [&] { return cancel && cancel(); };

    folder.createDirectory();
    const auto stemFolder = folder.getChildFile ("stems");
    stemFolder.createDirectory();
    out = Rendered();
    out.folder = folder;

    const double sampleRate = settings.sampleRate;
    const auto length64 = renderLength (song, sampleRate);
    if (length64 < 0)
        return false;
    if (length64 > INT_MAX)
        throw std::bad_alloc();
    const int length = (int) length64;

    auto mix = std::make_shared<juce::AudioBuffer<float>>();
    mix->setSize (2, length, false, true); // zeroed by calloc: its pages are first touched by the mixing
    sv::adviseHugePages (*mix);

    Song plain = song;
    plain.mixShaped = false; // the tone match is worked out afresh below

    // The tracks render on a few threads; they are mixed, written and reported here in track order.
    const int n = (int) song.parts.size();
    const int renderers = std::clamp (processorsAvailable(), 1, std::clamp (n, 1, mostPartRenderers));
    PartQueue queue (plain, settings, renderers, cancel);
    for (int i = 0; i < n; ++i)
    {
        const auto& part = song.parts[(size_t) i];
        double seconds = 0.0;
        const auto* rendered = queue.wait (i, seconds);
        if (rendered == nullptr)
            return false;
        const auto& track = *rendered;
        timing.part (part.name, seconds);

        if (length >= 1 && !track.hasBeenCleared())
            for (int ch = 0; ch < 2; ++ch)
                mix->addFrom (ch, 0, track, std::min (ch, track.getNumChannels() - 1), 0, std::min (length, track.getNumSamples()), 1.6f);
        timing.stage ("part rendered+mixed");

        const auto name =
            juce::String (i + 1).paddedLeft ('0', 2) + " " + songFileName (juce::String::fromUTF8 (part.name.c_str()), "track") + ".wav";
        const auto stem = stemFolder.getChildFile (name);
        if (!writeWav (stem, track, sampleRate))
            return false;
        queue.release (i);
        out.stems.push_back (stem);
        timing.stage ("stem written");
        report ((float) (i + 1) / (float) (n + 1));
        if (queue.cancelled())
            return false;
    }
    queue.stop();

    // Tone match of the mix against the reference.
    if (song.refTone.valid && length > 0)
    {
        std::vector<float> mono ((size_t) length);
        const float* l = mix->getReadPointer (0);
        const float* r = mix->getReadPointer (1);
        for (int i = 0; i < length; ++i)
            mono[(size_t) i] = (l[i] + r[i]) * 0.5f;
        const auto tone = measureTone (mono.data(), length, sampleRate);
        if (tone.valid)
        {
            out.matchEqDb = matchGains (song.refTone, tone, sampleRate);
            MatchEq eq;
            eq.setup (out.matchEqDb, sampleRate);
            eq.process (*mix, length);
        }
    }
    timing.stage ("match eq");

    // Loudness: the stems' plain sum becomes the tone-matched mix at its target level, its peaks at 0.79.
    double sum = 0.0;
    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* x = mix->getReadPointer (ch);
        for (int i = 0; i < length; ++i)
        {
            sum += (double) x[i] * x[i];
            peak = std::max (peak, std::abs (x[i]));
        }
    }
    const double rms = length > 0 ? std::sqrt (sum / (2.0 * length)) : 0.0;
    const double mixLevel = rms > 0.0 ? std::max (-100.0, 20.0 * std::log10 (rms)) : -100.0;
    const double target = song.refTone.valid ? juce::jlimit (-20.0, -10.0, (double) song.refTone.rms) : -16.0;
    const double gain = std::max (-24.0, std::min (18.0, target - mixLevel));
    const double linearGain = gain <= -100.0 ? 0.0 : std::pow (10.0, gain / 20.0);
    double headroom = 0.0;
    if (peak * linearGain > 0.79)
        headroom = std::max (-100.0, 20.0 * std::log10 (0.79 / (peak * linearGain)));
    out.matchGainDb = (float) (4.0824 + gain + headroom); // 4.0824 dB is the x 1.6 of the summing
    out.playbackMakeupDb = (float) -headroom;

    // The mix is limited and written while the stems are re-toned: neither needs the other.
    const auto title = songFileName (song.title, "untitled");
    out.mix = folder.getChildFile (title + " - full mix.wav");
    bool mixWritten = false;
    std::exception_ptr mixFailure;
    auto finishMix = [&]
    {
        const juce::ScopedNoDenormals noDenormals;
        try
        {
            // Limited and shifted earlier by the lookahead, so the mix lines up with the stems.
            sv::limitInPlace (mix->getWritePointer (0), mix->getWritePointer (1), length, sampleRate, -1.0f, (float) gain);
            mixWritten = writeWav (out.mix, *mix, sampleRate);
        }
        catch (...)
        {
            mixFailure = std::current_exception();
        }
    };

    bool retoned = false;
    {
        std::jthread mixer; // joined at the end of this block, however it is left
        try
        {
            mixer = std::jthread (finishMix);
        }
        catch (const std::system_error&)
        {
            finishMix(); // no thread to be had: one after the other
        }
        const int extra = retoneExtraWorkers (processorsAvailable());
        retoned = retoneStems (out.stems, out.matchEqDb, out.matchGainDb, sampleRate, extra);
    }
    if (mixFailure != nullptr)
        std::rethrow_exception (mixFailure);
    if (!retoned || cancelled())
        return false;
    timing.stage ("stems re-toned");
    if (!mixWritten)
        return false;
    out.mixAudio = std::move (mix);
    timing.stage ("mix written");

    out.midi = folder.getChildFile (title + ".mid");
    writeMidi (song, out.midi); // a MIDI file that can't be written doesn't fail the render

    auto* plan = new juce::DynamicObject();
    plan->setProperty ("title", song.title);
    plan->setProperty ("bpm", song.bpm);
    plan->setProperty ("key", juce::String (noteNameOf (song.key)) + (song.minor ? " minor" : " major"));
    juce::Array<juce::var> sections;
    for (const auto& s : song.sections)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("name", juce::String::fromUTF8 (s.name.c_str()));
        o->setProperty ("beat", s.startBar * 4);
        o->setProperty ("bars", s.bars);
        sections.add (juce::var (o));
    }
    plan->setProperty ("sections", sections);
    juce::Array<juce::var> stems;
    for (const auto& s : out.stems)
        stems.add (s.getFullPathName());
    plan->setProperty ("stems", stems);
    plan->setProperty ("midi", out.midi.getFullPathName());
    plan->setProperty ("mix", out.mix.getFullPathName());
    out.plan = folder.getChildFile ("plan.json");
    if (!sv::writeJsonFile (out.plan, juce::var (plan)))
        return false;

    report (1.0f);
    return true;
}
} // namespace sv::song::render
