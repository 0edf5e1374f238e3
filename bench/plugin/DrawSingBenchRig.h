#pragma once

// A Draw & sing page over a fake context showing a 64-bar section of 500 notes, half a beat apart
// across twelve pitches, for the page's benchmarks.

#include "plugin/HeadlessHost.h"
#include "ui/look/Theme.h"
#include "ui/pages/common/FakePageContext.h"
#include "ui/pages/drawsing/DrawSing.h"

namespace svbench
{
struct DrawSingBenchRig
{
    static constexpr int noteCount = 500;

    DrawSingBenchRig()
    {
        auto& s = context.shownStatus;
        s.songOpen = true;
        s.song.bpm = 120.0;
        s.song.sections.push_back ({ "long", 0, 64, 0.5f });
        page.sectionBox.addItem ("long", 1);
        page.sectionBox.setSelectedItemIndex (0, juce::dontSendNotification);
        page.setBounds (0, 0, 1060, 638);
        for (int i = 0; i < noteCount; ++i)
        {
            DrawSing::Note n;
            n.start = i * 0.5;
            n.length = 0.375;
            n.pitch = 60 + i % 12;
            n.id = i + 1;
            page.notes.push_back (n);
        }
        page.nextId = noteCount + 1;
    }

    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    const sv::ui::Theme* theme = sv::ui::theme (2);
    DrawSing page{ context, theme };
};
} // namespace svbench
