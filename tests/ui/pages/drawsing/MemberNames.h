#pragma once

// What Draw & sing's file tests compare an object by: its member names in their order.

#include <juce_core/juce_core.h>

namespace svtest
{
/** The names of object's members in order, joined by spaces. */
inline juce::String keysOf (const juce::var& object)
{
    juce::StringArray names;
    if (auto* o = object.getDynamicObject())
        for (const auto& member : o->getProperties())
            names.add (member.name.toString());
    return names.joinIntoString (" ");
}
} // namespace svtest
