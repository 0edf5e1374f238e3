// Draw & sing's state on the message thread, over a "draw-sing.json" of 64 sections with 200 notes
// each: restoring a section from the kept file and the tick's write decision, unchanged and after a
// change (target under 1 ms each; the file's first read, once per song, reported apart), and the
// note key of 500 notes that every tick builds (target under 0.2 ms).

#include "base/SafeFile.h"
#include "plugin/HeadlessHost.h"
#include "ui/look/Theme.h"
#include "ui/pages/common/FakePageContext.h"
#include "ui/pages/drawsing/DrawSing.h"
#include "ui/pages/drawsing/DrawSingVoiced.h"

#include <benchmark/benchmark.h>

namespace
{
namespace ds = sv::ui::drawsing;

std::vector<ds::Note> someNotes (int count, int seed)
{
    std::vector<ds::Note> notes;
    for (int i = 0; i < count; ++i)
    {
        ds::Note n;
        n.start = i * 0.5 + 0.25 * (seed % 2);
        n.length = 0.5 - (i % 3) * 0.125;
        n.pitch = 55 + (i * 7 + seed) % 24;
        n.word = juce::String ("word") + juce::String (i % 17);
        n.slur = i % 5 == 0;
        n.v = (float) (i % 2);
        n.id = i + 1;
        n.g = -0.5f * (float) (i % 7);
        n.st = i % 4 == 0 ? 0.5f : 0.0f;
        n.fm = i % 6 == 0 ? 1.25f : 0.0f;
        notes.push_back (std::move (n));
    }
    return notes;
}

struct StateRig
{
    static constexpr int sections = 64, notesEach = 200;

    StateRig()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-draw-sing-bench-" + juce::Uuid().toString());
        auto& s = context.shownStatus;
        s.songOpen = true;
        s.song.bpm = 120.0;
        auto* root = new juce::DynamicObject();
        for (int i = 0; i < sections; ++i)
        {
            const auto name = "section " + juce::String (i + 1);
            s.song.sections.push_back ({ name.toStdString(), i * 4, 4, 0.5f });
            page.sectionBox.addItem (name, i + 1);
            ds::SectionEntry entry;
            entry.notes = someNotes (notesEach, i);
            entry.lyrics = "the words of " + name;
            entry.nextId = notesEach + 1;
            entry.token = "0a1b2c3d4e" + juce::String (i).paddedLeft ('0', 2);
            entry.take = folder.getChildFile ("voice/" + name + ".wav").getFullPathName();
            entry.sung = entry.notes;
            root->setProperty (name, ds::entryToVar (entry));
        }
        sv::writeJsonFile (ds::stateFileIn (folder), juce::var (root));
        context.folderOf = [this] { return folder; };
        page.sectionBox.setSelectedItemIndex (0, juce::dontSendNotification);
        page.restoreSection(); // the first read
    }

    ~StateRig()
    {
        page.drawSingFile.flush (10000);
        folder.deleteRecursively();
    }

    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    const sv::ui::Theme* theme = sv::ui::theme (2);
    juce::File folder;
    DrawSing page{ context, theme };
};

void BM_DrawSingFirstRead (benchmark::State& state)
{
    StateRig rig;
    const auto file = ds::stateFileIn (rig.folder);
    for (auto _ : state)
    {
        ds::DrawSingFile kept ([] (std::function<void()>) { return false; });
        benchmark::DoNotOptimize (kept.entry (file, "section 1"));
    }
}
BENCHMARK (BM_DrawSingFirstRead)->Unit (benchmark::kMillisecond);

void BM_DrawSingRestoreKept (benchmark::State& state)
{
    StateRig rig;
    int section = 0;
    for (auto _ : state)
    {
        section = (section + 1) % StateRig::sections;
        rig.page.sectionBox.setSelectedItemIndex (section, juce::dontSendNotification);
        rig.page.notes.clear(); // as the section change leaves the page
        rig.page.jobToken.clear();
        rig.page.restoreSection();
    }
}
BENCHMARK (BM_DrawSingRestoreKept)->Unit (benchmark::kMicrosecond);

void BM_DrawSingWriteDecisionUnchanged (benchmark::State& state)
{
    StateRig rig;
    const auto now = juce::Time::getMillisecondCounter() + 10000;
    for (auto _ : state)
        rig.page.saveSection (now);
}
BENCHMARK (BM_DrawSingWriteDecisionUnchanged)->Unit (benchmark::kMicrosecond);

void BM_DrawSingWriteAfterAChange (benchmark::State& state)
{
    StateRig rig;
    const auto now = juce::Time::getMillisecondCounter() + 10000;
    int step = 0;
    for (auto _ : state)
    {
        rig.page.notes[0].pitch = 60 + (++step % 12);
        rig.page.saveSection (now); // the entry built and handed to the writer
    }
}
BENCHMARK (BM_DrawSingWriteAfterAChange)->Unit (benchmark::kMicrosecond);

void BM_DrawSingNoteKey500 (benchmark::State& state)
{
    const auto notes = someNotes (500, 3);
    for (auto _ : state)
        benchmark::DoNotOptimize (ds::noteKey (2, "Veskar", notes));
}
BENCHMARK (BM_DrawSingNoteKey500)->Unit (benchmark::kMicrosecond);

// Following and sending on a 500-note section: a tick with a sung take held and nothing changed
// (target under 0.5 ms: the note key built once, no guide or re-render asked for), and one sending
// of the section (target under 2 ms).
struct TakeRig
{
    TakeRig()
    {
        auto& s = context.shownStatus;
        s.songOpen = true;
        s.song.bpm = 120.0;
        s.song.sections = { { "verse", 0, 64, 0.5f } };
        context.helper = { true };
        context.helper.voices = { "Veskar" };
        context.helper.counter = 1;
        page.setVisible (true);
        page.consentToggle.setToggleState (true, juce::dontSendNotification);
        page.notes = someNotes (500, 1);
        page.refresh ({ s, 1000 }); // the section, the voices and the first key
        page.voiced = std::make_shared<DrawSing::Voiced>();
        page.voiced->heardNotes = page.notes;
        page.voiced->renderedKey = page.handledKey = page.lastKey;
        page.refresh ({ s, 2000 });
    }

    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    const sv::ui::Theme* theme = sv::ui::theme (2);
    DrawSing page{ context, theme };
};

void BM_DrawSingTickWithTake500 (benchmark::State& state)
{
    TakeRig rig;
    juce::uint32 now = 10000;
    for (auto _ : state)
        rig.page.refresh ({ rig.context.shownStatus, now += 33 });
    state.counters["guides"] = rig.context.guideHandovers;
}
BENCHMARK (BM_DrawSingTickWithTake500)->Unit (benchmark::kMicrosecond);

void BM_DrawSingSend500 (benchmark::State& state)
{
    TakeRig rig;
    rig.page.voiced->rendered = std::make_shared<juce::AudioBuffer<float>> (2, 480);
    rig.page.notes[250].word = "changed";
    rig.page.voiced->renderedKey = rig.page.noteKey();
    for (auto _ : state)
    {
        rig.page.singIt();
        state.PauseTiming();
        rig.context.creates.clear();
        rig.context.calls.clear();
        rig.context.drawnMerges.clear();
        rig.page.sungNotes.clear();
        rig.page.sungVoices.clear();
        rig.page.autoAdd.bends.clear();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_DrawSingSend500)->Unit (benchmark::kMicrosecond);
} // namespace
