/*
 * Reduces what a paint would draw to 64-bit keys and plain values, so that two moments can be
 * compared without keeping copies of the song. DrawKey folds values one after another into one
 * running hash, so the order of the add calls is part of the key. The resulting fields go into a
 * Drawn record, and needsPaint compares two of those.
 */
#include "ui/pages/studio/StudioTickRules.h"

#include <cstring>

namespace sv::ui::studio
{
DrawKey& DrawKey::add (double value)
{
    // The two zeros compare equal but differ in their sign bit, and addBytes hashes raw bytes.
    if (value == 0.0)
        value = 0.0; // -0 and 0 draw alike
    addBytes (&value, sizeof (value));
    return *this;
}

DrawKey& DrawKey::add (const juce::String& text)
{
    addBytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    // the length ends the text, so "ab" + "c" and "a" + "bc" differ
    return add ((double) text.getNumBytesAsUTF8());
}

void DrawKey::addBytes (const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
}

std::uint64_t songKey (const sv::song::job::Status& status)
{
    DrawKey key;
    key.add (status.songOpen).add (status.songVersion).add (status.editsPending).add (status.song.bpm);
    // Each list's size goes in before its items, so an item can't pass for part of the list that
    // follows.
    key.add ((double) status.song.sections.size());
    for (const auto& section : status.song.sections)
        key.add (section.startBar).add (section.bars);
    key.add ((double) status.trackInfos.size());
    for (const auto& info : status.trackInfos)
    {
        key.add (info.name).add (info.source).add (info.file).add (info.group);
        key.add (info.colour).add (info.midi).add (info.locked).add (info.reversed).add (info.pitchSemis);
        key.add ((double) info.silent.ranges.size());
        for (const auto& [first, end] : info.silent.ranges)
            key.add (first).add (end);
        key.add ((double) info.splits.size());
        for (const int split : info.splits)
            key.add (split);
    }
    return key.value();
}

bool needsPaint (const Drawn& painted, const Drawn& now)
{
    return now.animating || !(painted == now);
}

void addMeter (DrawKey& key, const sv::ui::MeterBallistics& meter)
{
    // the same tests as drawMeterBar's: a peak line above .001, red from 1
    key.add (sv::ui::meterFraction (meter.level));
    key.add (meter.peak > 0.001f ? sv::ui::meterFraction (meter.peak) : -1.0f).add (meter.peak >= 1.0f);
}

double playheadBar (bool playing, double playPosition, std::int64_t songLength, double tempo, double playBar)
{
    // Written as !(tempo > 0.0) so that a NaN tempo is refused too.
    if (songLength < 1 || !(tempo > 0.0) || !(playing || playBar >= 0.0))
        return -1.0;
    // 240 / tempo is the seconds in a four-beat bar: at 120 a bar lasts 2 s, so position 96000 is
    // 2 s in and gives bar 1.0.
    return playPosition / 48000.0 / (240.0 / tempo);
}
} // namespace sv::ui::studio
