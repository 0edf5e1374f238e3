#pragma once

#include <juce_core/juce_core.h>

namespace sv::song::inline model::arrange
{
/** One entry of a new section order: a value chosen by the song view and the section's name. */
struct Item
{
    int value = 0;
    juce::String name;

    bool operator== (const Item&) const = default;
};
} // namespace sv::song::model::arrange
