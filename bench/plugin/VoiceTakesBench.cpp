// The voice page's buttons and guide takes: refreshButtons with everything ready (target under
// 0.05 ms), the message thread's share of ending a 60 s capture (the copy out of the recorder and
// the worker's hand-off; target under 5 ms), and a take cut from a dropped 3-minute bounce (read,
// levelled and written).

#include "plugin/HeadlessHost.h"
#include "song/files/LoopAudio.h"
#include "ui/pages/common/FakePageContext.h"
#include "ui/pages/voice/VoicePage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
struct TakesBench
{
    // Sets up a page with an open song of twelve sections and refreshes it once, so the timed
    // loops start from a filled page and not from its first build.
    TakesBench()
    {
        auto& status = context.shownStatus;
        status.songOpen = true;
        status.songVersion = 1;
        status.song.bpm = 120.0;
        for (int s = 0; s < 12; ++s)
            status.song.sections.push_back ({ "part " + std::to_string (s), s * 8, 8, 0.5f });
        // Files left by a run that was cut short are cleared first, because the folder has a fixed
        // name in the temp directory.
        folder.deleteRecursively();
        folder.createDirectory();
        // The lambda holds this object's address, so a TakesBench must stay where it was built and
        // not be copied or moved.
        context.folderOf = [this] { return folder; };
        context.capture.rate = 48000.0;
        page = std::make_unique<VoicePage> (context, theme);
        page->setSize (1120, 760);
        page->refresh ({ context.status(), 0 });
    }
    ~TakesBench()
    {
        // The page goes first, while the folder and the context it was built with still exist.
        page.reset();
        folder.deleteRecursively();
    }

    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    const sv::ui::Theme* theme = sv::ui::theme (2);
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-voice-takes-bench");
    std::unique_ptr<VoicePage> page;
};

void VoicePageRefreshButtons (benchmark::State& state)
{
    TakesBench bench;
    sv::voice::Snapshot s;
    s.connected = true;
    s.voices = { "Ada" };
    bench.page->setSnapshot (s);
    bench.page->wordsBox.setText ("[Verse]\none\ntwo\nthree\n", juce::dontSendNotification);
    bench.page->consentToggle.setToggleState (true, juce::dontSendNotification);
    for (auto _ : state)
        bench.page->refreshButtons();
}
BENCHMARK (VoicePageRefreshButtons);

void VoicePageEndSixtySecondCapture (benchmark::State& state)
{
    TakesBench bench;
    const int samples = 60 * 48000;
    bench.context.recorded = std::make_shared<juce::AudioBuffer<float>> (2, samples);
    bench.context.recorded->clear();
    // A single sample of 0.5 halfway through keeps the take from being pure silence.
    bench.context.recorded->setSample (0, samples / 2, 0.5f);
    bench.context.launcher = [] (std::function<void()>) { return false; }; // the worker's part is not the message thread's
    for (auto _ : state)
    {
        // The state of a running capture is put back before each call, so each pass ends a full 60
        // s take of 2,880,000 samples per channel.
        bench.page->recording = true;
        bench.page->takeSection = 0;
        bench.context.capture = { true, samples, 48000.0 };
        bench.page->finishTakeRecording();
    }
}
BENCHMARK (VoicePageEndSixtySecondCapture)->Unit (benchmark::kMillisecond);

void VoicePageTakeFromThreeMinuteBounce (benchmark::State& state)
{
    TakesBench bench;
    const auto bounce = bench.folder.getChildFile ("bounce.wav");
    juce::AudioBuffer<float> song (2, 180 * 48000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < song.getNumSamples(); ++i)
            song.setSample (c, i, 0.3f * std::sin ((float) i * 0.01f));
    // The bounce lies in the bench's own folder, so the destructor removes it too.
    sv::song::writeWav (bounce, song, 48000.0);
    bench.page->sectionBox.setSelectedItemIndex (6, juce::dontSendNotification); // well into the song
    // The work runs right here on the calling thread, which brings it into the measured time;
    // returning true reports the job as taken.
    bench.context.launcher = [] (std::function<void()> work)
    {
        work();
        return true;
    };
    for (auto _ : state)
    {
        bench.page->useTakeFile (bounce);
        // Messages the work has posted are handled in the same pass, so they don't pile up over
        // the iterations.
        sv::plugin::HeadlessHost::pumpMessages (0);
    }
}
BENCHMARK (VoicePageTakeFromThreeMinuteBounce)->Unit (benchmark::kMillisecond);
} // namespace
