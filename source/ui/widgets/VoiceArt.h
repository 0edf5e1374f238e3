#pragma once

// The picture of a singing voice: the built-in portrait for the built-in voices, the user's own
// picture from the app folder's "voice pictures", else a portrait generated from the name.
// Message thread.

#include <juce_graphics/juce_graphics.h>

#include <utility>

namespace sv::ai
{
/** True when the name's key (the text before the first " - ", trimmed) is "Veskar_Sing" or
    "Veskar_Rap", ignoring case. */
bool isOfficial (const juce::String& name);

/** The user's picture for a voice: the first existing file (folders skipped) among the legal file
    names of the whole name, then of its key, each with ".jpg", ".png", ".jpeg", in "voice pictures"
    of the app folder; an empty File when there is none. */
juce::File pictureFileFor (const juce::String& name);

/** The built-in voices' portrait, decoded once per process. */
const juce::Image& officialPicture();

/** The image cache key of a picture file: a hash of its full path XOR its modification time in ms,
    so a replaced file gets a new key. */
juce::int64 pictureCacheKey (const juce::File& file);

/** The size a decoded picture is kept at: shorter side at most 600, proportions kept. */
juce::Point<int> cachedPictureSize (int width, int height);

/** The user's decoded picture for a file, through the image cache; invalid when the file does not
    decode. A file version that failed is remembered and not read again. */
juce::Image userPicture (const juce::File& file);

/** Paints the voice's art cover-fit into r, clipped to rounded corners; leaves g as it found it. */
void drawVoiceArt (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& name);

/** The portrait generated from the name alone: two palette colours, a sheen and a silhouette. */
void drawGeneratedArt (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& name);

/** The generated portrait's drawing in two colours, unclipped (the built-in portrait was made with it). */
void paintPortrait (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour c1, juce::Colour c2);

/** The two palette colours the generated portrait of a name uses. */
std::pair<juce::Colour, juce::Colour> generatedColours (const juce::String& name);
} // namespace sv::ai
