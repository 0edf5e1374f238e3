// The audio take's cost on the audio thread: one 512-sample block handed to the take's writer under
// a try of its lock, as the callback does while recording.

#include "plugin/HeadlessHost.h"
#include "song/model/SongFolder.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
struct ArmedHost
{
    ArmedHost() : host (juce::AudioProcessor::wrapperType_Standalone)
    {
        folder.createDirectory();
        host.prepare (48000.0, 512);
        auto& p = host.processor();
        sv::song::Song song;
        song.title = "bench";
        song.parts.resize (1);
        song.parts[0].name = "vocal (lead)";
        sv::song::TrackInfo info;
        info.name = "vocal (lead)";
        p.song.openSong (song, { info }, folder);
        juce::String message;
        armed = p.takes.armRecord (0, message);
        p.takes.setRecordingMode (true);
    }

    ~ArmedHost()
    {
        host.destroy();
        folder.deleteRecursively();
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-bench-" + juce::Uuid().toString());
    sv::plugin::HeadlessHost host;
    bool armed = false;
};

void BM_TakeBlockWrite (benchmark::State& state)
{
    ArmedHost rig;
    auto& p = rig.host.processor();
    std::vector<float> left (512, 0.1f), right (512, -0.1f);
    const float* channels[] = { left.data(), right.data() };
    std::int64_t dropped = 0;
    for (auto _ : state)
    {
        if (!p.takes.writeTakeBlock (channels, 512))
            ++dropped;
        if (p.takes.takeSamplesWaiting() > sv::plugin::TakeWriter::fifoSamples / 2)
        {
            // Faster than any sound card: let the record thread catch up, untimed, as it does in real time.
            state.PauseTiming();
            while (p.takes.takeSamplesWaiting() > 0)
                juce::Thread::sleep (1);
            state.ResumeTiming();
        }
    }
    state.counters["armed"] = rig.armed ? 1 : 0;
    state.counters["dropped"] = (double) dropped;
}
BENCHMARK (BM_TakeBlockWrite)->Unit (benchmark::kMicrosecond);
} // namespace
