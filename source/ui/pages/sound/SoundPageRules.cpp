/*
 * Answers what the sound page needs to know from plain values: its knobs, whether the sample view
 * shows, and which note, button text or status line to display. Nothing is remembered between
 * calls but constant data, so the caller passes the clock, recorder and sampler state in each
 * time.
 */
#include "ui/pages/sound/SoundPageRules.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::sound
{
namespace
{
    constexpr KnobSpec knobs[] = {
        { "pad", "chords", 52 },      { "drops", "melody", 52 },        { "bass", "bass", 52 },         { "grain", "grain", 84 },
        { "texture", "scatter", 56 }, { "sparkle", "sparkle", 56 },     { "position", "position", 56 }, { "warmth", "warmth", 50 },
        { "echo", "echo", 50 },       { "space", "space", 50 },         { "shimmer", "shimmer", 50 },   { "atmos", "atmos", 50 },
        { "gain", "output", 50 },     { "nostalgia", "nostalgia", 50 },
    };

    // Built once, on the first call, and returned by reference. The text holds bytes outside
    // ASCII, so it goes through fromUTF8.
    const juce::String& dot()
    {
        static const juce::String text = juce::String::fromUTF8 ("  \xc2\xb7  ");
        return text;
    }
} // namespace

std::span<const KnobSpec> knobSpecs()
{
    // The span points into a constant with static storage, so it stays valid for as long as the
    // program runs.
    return knobs;
}

bool showsOwnSample (float soundValue)
{
    // The fraction is dropped, not rounded: 18.7 still counts as 18, 17.9 does not.
    return (int) std::trunc (soundValue) == yourSampleChoice;
}

juce::String noteStillShown (const juce::String& text, juce::uint32 until, juce::uint32 now)
{
    // The counter wraps after 49 days: compare the distance, not the values.
    const auto left = (juce::int32) (until - now);
    // With until at 5 and now 10 ms before it, across the wrap, left is 10 and the text shows; at
    // until itself it is gone. The signed distance holds for gaps under about 24 days.
    return left > 0 ? text : juce::String();
}

juce::String chopText (bool recording, int samples, double rate)
{
    if (!recording)
        return "Chop my vocal";
    // Whole seconds only: 3600000 samples at 48000 are 75 seconds, shown as 1:15.
    const auto seconds = (long long) ((double) std::max (samples, 0) / std::max (rate, 1.0));
    return juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x8f Stop  ")) + juce::String (seconds / 60) + ":" +
           juce::String (seconds % 60).paddedLeft ('0', 2);
}

juce::String soundStatusLine (const SoundStatus& s)
{
    if (s.recordingVoice)
        return "recording your voice: sing with short gaps between words, then click Stop";
    // An expired note falls through to the sampler and sample lines below.
    if (s.soundNote.isNotEmpty() && (juce::int32) (s.soundNoteUntil - s.now) > 0) // the counter wraps
        return s.soundNote;
    if (s.samplerOn)
        return s.samplerName + dot() + s.samplerInfo;
    if (s.sampleLoaded)
        return s.sampleName + dot() + s.sampleInfo;
    return "or drop a sound here (a vocal from Ableton: drop it to chop it)";
}
} // namespace sv::ui::sound
