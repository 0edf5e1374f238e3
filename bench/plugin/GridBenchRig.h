#pragma once

// A grid of the track editor on a real editor's page context, over a song of one part of the given kind
// opened in the processor's song job; the song's folder is temporary and removed with the rig.

#include "plugin/HeadlessHost.h"
#include "ui/SkyvendaleEditor.h"

#include <memory>

namespace svbench
{
template <typename Grid> struct GridBenchRig
{
    explicit GridBenchRig (sv::song::PartKind kind)
    {
        folder.createDirectory();
        auto& p = host.processor();
        sv::song::Song song;
        song.title = "bench";
        sv::song::Part part;
        part.name = "part";
        part.kind = kind;
        song.parts.push_back (part);
        sv::song::TrackInfo info;
        info.name = "part";
        p.song.openSong (song, { info }, folder);
        editor = std::make_unique<SkyvendaleEditor> (p);
        grid = std::make_unique<Grid> (editor->pageContext, theme);
        grid->setSize (1600, 1000);
        grid->track = 0;
        grid->bars = 200;
        for (int s = 0; s < 40; ++s)
            grid->sections.push_back ({ (s % 2 == 0 ? "verse " : "chorus ") + std::to_string (s / 2 + 1), s * 5, 5, 0.5f });
    }

    ~GridBenchRig()
    {
        grid.reset();
        editor.reset();
        HeadlessHost::pumpMessages (20);
        host.destroy();
        folder.deleteRecursively();
    }

    void paint()
    {
        juce::Graphics g (image);
        grid->paintEntireComponent (g, false);
    }

    using HeadlessHost = sv::plugin::HeadlessHost;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-bench-" + juce::Uuid().toString());
    HeadlessHost host;
    std::unique_ptr<SkyvendaleEditor> editor;
    const sv::ui::Theme* theme = sv::ui::theme (0);
    std::unique_ptr<Grid> grid;
    juce::Image image{ juce::Image::ARGB, 1600, 1000, true };
};
} // namespace svbench
