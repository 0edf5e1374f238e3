#pragma once

// The JSON object svhost's reports are built from.

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

namespace svhost
{
/** An object with the fields in the order given. */
inline juce::var object (std::initializer_list<std::pair<const char*, juce::var>> fields)
{
    auto* o = new juce::DynamicObject();
    for (auto& f : fields)
        o->setProperty (f.first, f.second);
    return juce::var (o);
}
} // namespace svhost
