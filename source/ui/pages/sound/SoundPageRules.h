#pragma once

// The sound page's rules, as pure functions: its knobs, when the sample view shows, how long the
// page's sentence stays and what its status line says.

#include <juce_core/juce_core.h>

#include <span>

namespace sv::ui::sound
{
/** One knob: the parameter it moves, its caption and its diameter (read by the look and feel). */
struct KnobSpec
{
    const char* id;
    const char* label;
    int size;
};

/** The fourteen knobs in the order the page builds them. */
std::span<const KnobSpec> knobSpecs();

/** The "sound" parameter's choice that plays the user's own sample ("Your Sample"). */
constexpr int yourSampleChoice = 18;

/** Whether the sample view shows for a "sound" parameter value (its choice index). */
bool showsOwnSample (float soundValue);

/** text while now is before until on a wrapping millisecond counter, else empty. */
juce::String noteStillShown (const juce::String& text, juce::uint32 until, juce::uint32 now);

/** The "Chop my vocal" button's text: "● Stop  m:ss" while the voice recorder runs, from its sample
    count and rate (below 1 counts as 1), else "Chop my vocal". */
juce::String chopText (bool recording, int samples, double rate);

/** What the sound page's status line says, the first that applies. */
struct SoundStatus
{
    bool recordingVoice = false;
    juce::String soundNote;
    juce::uint32 now = 0, soundNoteUntil = 0;
    bool samplerOn = false;
    juce::String samplerName, samplerInfo;
    bool sampleLoaded = false;
    juce::String sampleName, sampleInfo;
};
juce::String soundStatusLine (const SoundStatus& s);
} // namespace sv::ui::sound
