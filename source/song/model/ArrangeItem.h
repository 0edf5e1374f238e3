#pragma once

#include <string>

namespace sv::song::inline model::arrange
{
/** One section of a new section order, in song order. */
struct Item
{
    int sectionIndex = 0; // the current section whose bars it plays
    int bars = 0;         // its length in bars
    std::string name;     // its base name ("verse"); numbers are added when it repeats

    bool operator== (const Item&) const = default;
};
} // namespace sv::song::model::arrange
