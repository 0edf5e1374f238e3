// The drum grid's kit worker: rendering a 12-voice kit of the song's own drum sounds, scaling it to the
// track's stem and handing it over, as the worker does off the message thread after a sound swap.

#include "ui/pages/track/DrumKitLoad.h"

#include <benchmark/benchmark.h>

namespace
{
/** The processor's side as the worker reaches it: a song of one drum track over 12 voices, no stem. */
class KitJobs : public sv::ui::ProcessorJobs
{
public:
    KitJobs()
    {
        source.song.title = "bench";
        source.song.bpm = 120.0;
        sv::song::Part drums;
        drums.name = "drums";
        drums.kind = sv::song::PartKind::drums;
        const int voices[] = { 36, 37, 38, 39, 42, 45, 46, 49, 51, 57, 60, 70 };
        for (int i = 0; i < 96; ++i)
            drums.notes.push_back ({ i * 0.5, 0.25, voices[i % 12], 0.8f, false, -1 });
        source.song.parts.push_back (drums);
    }

    juce::File songFolder() override { return {}; }
    juce::File fileToDrag (int) override { return {}; }
    void postToProcessor (std::function<void (ProcessorJobs&)>) override {}
    void placeAudio (const juce::File&, int, int) override {}
    void setMute (int, bool) override {}
    std::optional<sv::ui::DrumKitSource> drumKitSource (int) override { return source; }
    void storeKitGain (int, float) override {}
    void setDrumKit (sv::ui::DrumKit kit) override { voices = kit.size(); }
    juce::File mixNowFile() override { return {}; }
    sv::song::job::Status songStatus() override { return {}; }
    bool masterOn() override { return false; }
    juce::File masteredFile() override { return {}; }
    juce::File allMidi() override { return {}; }
    void addSungVocal (const juce::File&, const juce::String&, const juce::String&, bool, const juce::String&, bool) override {}
    // The drag-out row's.
    juce::File locatorsMidi() override { return {}; }
    juce::File flpMarkers() override { return {}; }
    juce::File cueWav (double) override { return {}; }
    juce::File chordsAndBassMidi() override { return {}; }
    double preparedRate() override { return 0.0; }
    // Draw & sing's re-render.
    void playNotePreview (std::shared_ptr<juce::AudioBuffer<float>>, int) override {}
    void setDrawTakeFile (const juce::String&, const juce::String&) override {}
    void addVoice (const juce::File&) override {}

    sv::ui::DrumKitSource source;
    size_t voices = 0;
};

void BM_DrumKitRenderTwelveVoices (benchmark::State& state)
{
    KitJobs jobs;
    std::atomic<int> generation{ 0 };
    for (auto _ : state)
        sv::ui::drums::loadKit (jobs, 0, generation);
    state.counters["voices"] = (double) jobs.voices;
}
BENCHMARK (BM_DrumKitRenderTwelveVoices)->Unit (benchmark::kMillisecond);
} // namespace
