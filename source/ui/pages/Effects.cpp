/*
 * Turns an effect dragged onto the rack into an add call for the rack's current track. Only
 * descriptions starting with "fx:" are accepted; the drop strips that prefix, logs the id on the
 * rack and passes it to add, which records it in one log shared by all callers.
 */
#include "ui/pages/Effects.h"

namespace sv::fx
{
sv::ui::CallLog& addCalls()
{
    static sv::ui::CallLog log;
    return log;
}

void add (SkyvendaleProcessor&, int track, const juce::String& effectId)
{
    addCalls().add ("add", track, effectId);
}

Browser::Browser (const sv::ui::Theme*& t) : theme (t) {}

void Browser::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *theme, "Browser");
}

Rack::Rack (SkyvendaleProcessor& p, const sv::ui::Theme*& t) : processor (p), theme (t) {}

void Rack::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *theme, "Rack");
}

bool Rack::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString().startsWith ("fx:");
}

void Rack::itemDropped (const SourceDetails& details)
{
    // The framework sends no itemDragExit after a drop, so the hover state must be cleared here
    // too.
    dropHover = false;
    // "fx:reverb" gives "reverb"; a bare "fx:" gives an empty id, which is still passed on.
    const auto id = details.description.toString().fromFirstOccurrenceOf ("fx:", false, false);
    calls.add ("itemDropped", id);
    add (processor, track, id);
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
