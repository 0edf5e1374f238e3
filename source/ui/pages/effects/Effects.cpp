#include "ui/pages/effects/Effects.h"

namespace sv::fx
{
sv::ui::CallLog& addCalls()
{
    static sv::ui::CallLog log;
    return log;
}

void add (sv::ui::PageContext&, int track, const juce::String& effectId)
{
    addCalls().add ("add", track, effectId);
}

Browser::Browser (sv::ui::PageContext& c, const sv::ui::Theme*& t) : context (c), theme (t) {}

void Browser::pick (const juce::String& effectId)
{
    context.addEffectFromBrowser (effectId);
}

void Browser::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *theme, "Browser");
}

Rack::Rack (sv::ui::PageContext& c, const sv::ui::Theme*& t) : context (c), theme (t) {}

void Rack::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *theme, "Rack");
}

void Rack::more (int track)
{
    context.navigator().openVocalChain (track);
}

bool Rack::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString().startsWith ("fx:");
}

void Rack::itemDropped (const SourceDetails& details)
{
    dropHover = false;
    const auto id = details.description.toString().fromFirstOccurrenceOf ("fx:", false, false);
    calls.add ("itemDropped", id);
    add (context, track, id);
    repaint();
}

void Rack::itemDragEnter (const SourceDetails&)
{
    dropHover = true;
    repaint();
}

void Rack::itemDragExit (const SourceDetails&)
{
    dropHover = false;
    repaint();
}
} // namespace sv::fx
