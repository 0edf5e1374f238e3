#pragma once

// Reading a weather from a JSON file (svtool's --weather): forgiving, so that a hand-written file
// needs to hold only the fields it wants to change.

#include "base/Weather.h"

#include <juce_core/juce_core.h>

namespace sv
{
/** A weather from a JSON object: each field given as a finite number (true, false or a whole number
    for the flags) replaces its default; missing fields and values of the wrong type keep the default.
    "temp" and "windDir" are read where "temperature" and "windDirection" are missing. Anything but an
    object gives the defaults. */
Weather weatherFromJson (const juce::var& json);

/** A weather as the JSON object weatherFromJson reads back: the record's twelve field names. */
juce::var weatherToJson (const Weather& weather);

/** Reads a weather file into weather. Fails with a message naming the problem when the file is
    missing, is not valid JSON or does not hold a JSON object; weather then keeps its defaults. */
juce::Result readWeatherFile (const juce::File& file, Weather& weather);
} // namespace sv
