#pragma once

// A processor built as the standalone application (it has the "Mic in" bus) with a small song open,
// and what its take and drop workers hand back: the messages and the edit pairs queued with them.

#include "PluginSong.h"

#include "plugin/ProcessorPeers.h"
#include "song/files/WavFileWriter.h"

#include <cmath>
#include <memory>
#include <vector>

namespace svtest
{
struct TakeRig
{
    using Pairs = std::vector<std::pair<int, sv::song::EditOp>>;

    explicit TakeRig (const std::vector<TrackSpec>& tracks = { { "vocal (lead)" }, { "layer (pad)" }, { "keys" } }, double rate = 48000.0,
                      double bpm = 120.0, double stemSeconds = 0.5,
                      juce::AudioProcessor::WrapperType kind = juce::AudioProcessor::wrapperType_Standalone)
        : host (kind)
    {
        folder = pluginTestFolder().getChildFile ("takes").getChildFile (juce::Uuid().toString());
        host.prepare (rate, 512);
        auto& p = host.processor();
        p.onMessage = [this] (const juce::String& m) { messages.add (m); };
        if (!tracks.empty())
        {
            song = makePluginSong (folder, tracks, { { "verse", 0, 2, 0.8f } }, bpm, stemSeconds);
            openIn (p, song);
        }
    }

    ~TakeRig()
    {
        host.destroy();
        folder.deleteRecursively();
    }

    SkyvendaleProcessor& p() { return host.processor(); }
    juce::File voice() const { return folder.getChildFile ("voice"); }

    /** The files in the "voice" folder, by name. */
    juce::StringArray voiceFiles() const
    {
        juce::StringArray names;
        for (const auto& f : voice().findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    /** Waits (turning the message loop) until count messages arrived and no worker runs, holding
        the song job's lock so the pairs the workers queued are still there to read. */
    Pairs waitForMessages (int count, int timeoutMs = 60000)
    {
        Pairs pairs;
        auto& p = this->p();
        // The take's worker reads the song under the job's lock: let it finish before holding it.
        const auto workersUntil = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (p.jobs.load() > 0 && juce::Time::getMillisecondCounter() < workersUntil)
            juce::Thread::sleep (5);
        p.song.withLock (
            [&] (sv::song::EditArgs&, sv::song::Status&)
            {
                const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
                while ((messages.size() < count || p.jobs.load() > 0) && juce::Time::getMillisecondCounter() < until)
                    sv::plugin::HeadlessHost::pumpMessages (5);
                sv::plugin::HeadlessHost::pumpMessages (20); // a step posted last
                pairs = p.song.queuedEdits();
            });
        return pairs;
    }

    /** Writes seconds of a sine (0 level: silence) at rate through the armed take's writer, as the
        audio callback does while the song plays, and hands the take on as a stop does. */
    void recordTake (double seconds, double rate, float level, double startSample = 4800.0)
    {
        auto& p = this->p();
        svtest::takesOf (p).takeStart = startSample;
        svtest::takesOf (p).recording = true;
        const int total = (int) (seconds * rate);
        std::vector<float> left (512), right (512);
        for (int done = 0; done < total; done += 512)
        {
            const int n = std::min (512, total - done);
            for (int i = 0; i < n; ++i)
            {
                left[(size_t) i] = level * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * (done + i) / rate);
                right[(size_t) i] = left[(size_t) i];
            }
            const float* channels[] = { left.data(), right.data() };
            const juce::SpinLock::ScopedTryLockType hold (svtest::takesOf (p).recordLock);
            while (hold.isLocked() && svtest::takesOf (p).recordWriter != nullptr && !svtest::takesOf (p).recordWriter->write (channels, n))
                juce::Thread::sleep (1); // the test outpaces the record thread; the callback would drop it
        }
        svtest::takesOf (p).recording = false;
        svtest::takesOf (p).recordKeep = true;
    }

    sv::plugin::HeadlessHost host;
    juce::File folder;
    PluginSong song;
    juce::StringArray messages;
};

/** A WAV file of a sine: seconds at rate, channels, 24 bits. */
inline juce::File writeTone (const juce::File& file, double seconds, double rate, int channels = 2, float level = 0.3f)
{
    file.getParentDirectory().createDirectory();
    const int frames = (int) std::llround (seconds * rate);
    std::vector<float> data ((size_t) std::min (frames, 65536));
    sv::song::WavFileWriter writer (file, rate, channels, 24);
    for (int done = 0; done < frames; done += (int) data.size())
    {
        const int n = std::min ((int) data.size(), frames - done);
        for (int i = 0; i < n; ++i)
            data[(size_t) i] = level * (float) std::sin (juce::MathConstants<double>::twoPi * 330.0 * (done + i) / rate);
        std::vector<const float*> pointers ((size_t) channels, data.data());
        writer.write (pointers.data(), n);
    }
    writer.finish();
    return file;
}
} // namespace svtest
