// The editor's 33 ms poll: it carries the processor's atomics, the song job's status and the voice
// client into the pages. Nothing here touches the disk or the network or waits on a lock held
// across either: one status copy a tick (in polled), take writers closed on a worker, settings from
// the in-memory copy. Each step runs behind its own guard, so a step that throws leaves the others
// running and nothing reaches the host.

#include "ui/Guarded.h"
#include "ui/PollRules.h"
#include "ui/SkyvendaleEditor.h"

#include <algorithm>
#include <cmath>

namespace
{
template <typename F> void step (const char* where, F&& f) noexcept
{
    sv::ui::guarded (where, std::forward<F> (f));
}

void setVisibleIfChanged (juce::Component& c, bool visible)
{
    if (c.isVisible() != visible)
        c.setVisible (visible);
}
} // namespace

void SkyvendaleEditor::timerCallback()
{
    using sv::ui::Page;
    const int w = getWidth(), h = getHeight();

    step ("the poll's automation step",
          [&]
          {
              const int count = processor.automation.changeCount.load();
              if (count != automationSeen)
              {
                  automationSeen = count;
                  dock.rack.repaint();
              }
          });
    step ("the poll's recording step", [&] { pollRecording(); });
    step ("the poll's status copy",
          [&]
          {
              polled = processor.song.getStatus();
              polledAt = juce::Time::getMillisecondCounter();
              if (polled.undoLabel != undoChip.label)
                  repaint (0, 0, w, std::min (h, 76));
          });
    if (page == Page::sound)
        step ("the poll's input meter", [&] { soundPage.refreshInput(); });
    step ("the poll's take buttons", [&] { studioHeader.refreshTakes (page, { polled, polledAt }); });
    if (page == Page::studio)
        step ("the poll's master section", [&] { refreshStudioMaster(); });
    step ("the poll's now-playing line",
          [&]
          {
              const auto& shown = processor.engine.shownState;
              sv::ui::poll::Shown state;
              state.sound = shown.sound.load();
              state.keyRoot = shown.keyRoot.load();
              state.mode = shown.mode.load();
              state.chordRoot = shown.chordRoot.load();
              state.chordKind = shown.chordKind.load();
              state.bpm = shown.bpm.load();
              soundPage.nowPlayingLine = sv::ui::poll::nowPlayingLine (state);
          });
    step ("the poll's play button", [&] { playButton.repaint(); });
    if (page == Page::studio)
        step ("the poll's studio", [&] { setVisibleIfChanged (studio, polled.songOpen); });
    if (page == Page::write || page == Page::studio)
        step ("the poll's write suggestion", [&] { write.refresh ({ polled, polledAt }); });

    refreshPages();

    if (page == Page::write || page == Page::studio)
        step ("the poll's pills", [&] { handOff.refresh ({ polled, polledAt }); });
    step ("the poll's sound page",
          [&]
          {
              soundPage.poll (page == Page::sound);
              if (page == Page::sound)
                  grainView.repaint();
          });
    if (page == Page::studio && polled.songOpen)
        step ("the poll's dock", [&] { refreshDock(); });
    step ("the poll's voice features", [&] { refreshVoiceFeatures(); });
    step ("the poll's AI layer button", [&] { refreshAiLayerButton(); });
    step ("the poll's header", [&] { repaint (0, 0, w, std::min (h, 70)); });
}

void SkyvendaleEditor::refreshPages()
{
    // A refresh may switch the page or the vocal tab: visibility is read again before each.
    const sv::ui::Tick tick{ polled, polledAt };
    for (auto* shown : std::initializer_list<sv::ui::pages::Page*>{ &studio, &write.songView, &voicePage, &drawSing, &vocals.hub })
        if (shown->isVisible())
            step ("the poll's page refresh", [&] { shown->refresh (tick); });
}

void SkyvendaleEditor::pollRecording()
{
    if (processor.takes.poll())
        recordButton.repaint();
    soundPage.checkVocalCapture(); // a capture from "Record now" whose buffer filled ends as Stop ends it
}
