// The layer popup over a 1600 x 1000 editor with its blurred backdrop, in each mode (target under 8 ms a
// paint).

#include "plugin/HeadlessHost.h"
#include "ui/look/Theme.h"
#include "ui/pages/common/FakePageContext.h"
#include "ui/pages/write/LayerPopup.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_LayerPopupPaint (benchmark::State& state)
{
    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    const sv::ui::Theme* theme = sv::ui::theme (0);
    sv::ai::LayerPopup popup (context, theme, 0, 1, nullptr);
    popup.setSize (1600, 1000);
    popup.backdrop = juce::Image (juce::Image::ARGB, 400, 250, true);
    popup.setMode (state.range (0));
    juce::Image image (juce::Image::ARGB, 1600, 1000, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        popup.paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_LayerPopupPaint)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace
