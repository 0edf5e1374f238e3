// The shared widgets' paint cost, headless: all ten at their editor sizes painted into one image,
// as a full repaint of the SOUND page and the header would (target: under 1 ms). The file pill's
// provider answers from a cached list, as every owner's must: paints do no file or network I/O.

#include "plugin/HeadlessHost.h"
#include "ui/EditorControls.h"
#include "ui/look/SkyvendaleLookAndFeel.h"
#include "ui/widgets/ChoiceChips.h"
#include "ui/widgets/FilePill.h"
#include "ui/widgets/PresetBrowser.h"
#include "ui/widgets/Segmented.h"
#include "ui/widgets/Stepper.h"
#include "ui/widgets/processor/DragNotes.h"
#include "ui/widgets/processor/PlayButton.h"
#include "ui/widgets/processor/RecordButton.h"
#include "ui/widgets/processor/SoundKeys.h"
#include "ui/widgets/processor/ThemeDots.h"

#include <benchmark/benchmark.h>

namespace
{
struct Widgets
{
    sv::plugin::HeadlessHost host;
    SkyvendaleLookAndFeel look;
    SkyvendaleProcessor& p = host.processor();
    juce::StringArray cachedFiles{ "/tmp/stems/01 drums.wav", "/tmp/stems/02 bass.wav" };
    Segmented keyMode{ { "Play", "Chord" }, [] { return 0; }, [] (int) {}, look.theme };
    Stepper keyStepper{ p.parameters.getParameter ("key"), look.theme };
    ChoiceChips style{ p.parameters.getParameter ("songstyle"), look.theme };
    EditorControls keysControls{ p };
    SoundKeys keys{ keysControls, look.theme };
    EditorControls dotsControls{ p };
    ThemeDots dots{ dotsControls, {} };
    PresetBrowser programs{ p, look.theme };
    EditorControls playControls{ p };
    PlayButton play{ [] { return true; }, playControls };
    EditorControls recordControls{ p };
    RecordButton record{ {}, recordControls };
    EditorControls notesControls{ p };
    DragNotes notes{ notesControls };
    FilePill pill{ "stems", [this] { return cachedFiles; } };
    std::vector<juce::Component*> all{ &keyMode, &keyStepper, &style, &keys, &dots, &programs, &play, &record, &notes, &pill };

    Widgets()
    {
        keyMode.setBounds (360, 484, 146, 32);
        keyStepper.setBounds (50, 484, 145, 32);
        style.setBounds (40, 700, 720, 30);
        keys.setBounds (50, 202, 456, 190);
        dots.setBounds (900, 20, 92, 22);
        programs.setBounds (50, 154, 456, 34);
        play.setBounds (560, 20, 44, 44);
        record.setBounds (612, 20, 44, 44);
        notes.setBounds (296, 674, 210, 36);
        pill.setBounds (560, 600, 160, 36);
        p.takes.setRecordingMode (true);              // the pulsing halo, the record button's dearest look
        auto notes = std::make_unique<sv::MidiOut>(); // twelve notes played, as the audio side keeps them
        notes->playing = true;
        for (int i = 0; i < 12; ++i)
            notes->add (i, 1, 60 + i, 0.8f, true);
        p.handOff.keepRecentNotes (*notes);
    }
};

void BM_PaintAllWidgets (benchmark::State& state)
{
    Widgets w;
    juce::Image image (juce::Image::ARGB, 1120, 760, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        for (auto* c : w.all)
        {
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (c->getPosition());
            g.reduceClipRegion (c->getLocalBounds());
            c->paint (g);
        }
    }
}
BENCHMARK (BM_PaintAllWidgets)->Unit (benchmark::kMicrosecond);

// One widget at a time, in the order of Widgets::all, to see which one a slow total comes from.
void BM_PaintOneWidget (benchmark::State& state)
{
    Widgets w;
    auto* c = w.all[(size_t) state.range (0)];
    juce::Image image (juce::Image::ARGB, c->getWidth(), c->getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        c->paint (g);
    }
}
BENCHMARK (BM_PaintOneWidget)->DenseRange (0, 9)->Unit (benchmark::kMicrosecond);
} // namespace
