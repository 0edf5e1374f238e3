#pragma once

// What the shared widgets have in common: the fixed colours of a selected item, the one way a widget
// writes a host parameter, and the hand-off of files to other programs (drag-out and reveal), which
// tests replace so no window system or file browser is needed. Message thread.

#include "ui/look/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace sv::ui
{
/** The face and text of a selected item, the same in every theme. */
inline const juce::Colour selectedFace{ 0xFFE9E9EC };
inline const juce::Colour selectedText{ 0xFF141416 };

/** Writes a normalised value as one change gesture (begin, set notifying the host, end); nothing
    when param is null. Message thread. */
void writeParameter (juce::RangedAudioParameter* param, float value);

/** A rectangle shrunk by d on every side, its width and height never below 0. */
juce::Rectangle<float> insetBy (juce::Rectangle<float> r, float d);

/** The switch and stepper background: r filled in the theme's inset colour with its line around. */
void drawWell (juce::Graphics& g, juce::Rectangle<float> r, const Theme& theme);

/** The widgets' route for files leaving the program. Message thread. */
struct FileHandOff
{
    /** Drags absolute paths out of the program from source (files not movable, no callback). */
    std::function<void (const juce::StringArray& paths, juce::Component& source)> drag;
    /** Shows a file in the system's file browser. */
    std::function<void (const juce::File& file)> reveal;
};

/** The process's hand-off, the framework's external drag and reveal until a test swaps them. */
FileHandOff& fileHandOff();

/** A drag-out starts once the pointer is this many pixels (rounded) from where it went down. */
inline constexpr int dragOutDistance = 6;

/** Whether this drag event is far enough from its press for a drag-out. */
bool farEnoughToDrag (const juce::MouseEvent& e);
} // namespace sv::ui
