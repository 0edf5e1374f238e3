#pragma once

// Reading the describe-the-song text: genre, tempo, key, mood, instruments, length and texture.

#include <juce_core/juce_core.h>

#include <vector>

namespace sv::song::inline compose
{
/** One genre the prompt knows, with its usual tempo and the words that name it. */
struct Genre
{
    const char* name;
    std::vector<const char*> words;
    int style; // Style
    double bpmLow, bpmHigh, bpmDefault;
    std::vector<const char*> tags; // handed to the library picker
    int mood;                      // -1, 0 or +1: the prompt's mood when the text names none
};

/** What the prompt asked for. */
struct Prompt
{
    bool any = false;             // a genre, tempo, key, mood or instrument was named
    const Genre* genre = nullptr; // a row of genres(), never owned
    double bpm = 0.0;             // 0 = none, else a whole number 50-200
    int key = -1;                 // pitch class, -1 = none
    bool minor = false;
    int mood = 0;                 // -1 dark, +1 bright
    std::vector<int> instruments; // LoopKind values, in the instrument table's order
    bool sketch = false;
    int dark = 0, plucky = 0, punchy = 0, lofi = 0, warm = 0, airy = 0; // texture leans
    juce::String summary;
};

/** The genre table, built once. Any thread. */
const std::vector<Genre>& genres();

/** Reads a prompt. Never fails; text without known words gives the defaults. Any thread. */
Prompt parsePrompt (const juce::String& text);
} // namespace sv::song::compose
