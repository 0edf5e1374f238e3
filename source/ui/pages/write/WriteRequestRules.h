#pragma once

// The write button's request, as a pure function of what the panel reads when it is pressed: the
// describe-it text, the switches, the parameters, the host tempo, the reference, the weather and a
// random source. Any thread.

#include "base/Weather.h"
#include "song/job/WriteRequest.h"

#include <juce_core/juce_core.h>

namespace sv::ui::write
{
/** Everything a write reads, already taken from the widgets and parameters (choices as indices,
    switches as on or off). */
struct WriteInputs
{
    juce::String prompt;             // the box's text
    bool promptIsSuggestion = false; // the text is the untouched description of the reference
    bool threeTakes = false;
    bool fullSong = true; // the length switch is not on "Sketch"
    bool newKey = false;  // "New key (move away from the reference)"
    int styleChoice = 0;  // "songstyle": 0 auto
    int keyChoice = 0;    // "songkey": 0 Auto key, 1 C ... 12 B
    int modeChoice = 0;   // "songmode": 0 Auto, 1 Major, 2 Minor
    int soundChoice = 0;  // "sound": 0 Auto (weather picks), 1-17 the built-in sounds, 18 Your Sample
    bool dawTempo = false;
    double hostBpm = 0.0;
    float nostalgia = 0.2f, space = 0.6f, warmth = 0.4f, echo = 0.3f;
    bool useSamples = true, samplesOnly = false;
    bool referenceValid = false; // an analysed reference fills the boxes' Auto halves
    int referenceKey = 0;
    bool referenceMinor = false;
    sv::Weather weather;
};

/** The request the write button sends: the prompt read into the options, the key and mode boxes
    over it, a seed of 0 to 2^30 - 1 from random, rendering at 48 kHz. */
sv::song::WriteRequest writeRequest (const WriteInputs& in, juce::Random& random);

/** Whether the box's text is the reference description the editor wrote into it, untouched: the
    trimmed text equals it exactly (case counts); never for an empty description. */
bool isSuggestion (const juce::String& boxText, const juce::String& autoPrompt);

/** The host tempo a write follows: to 0.01 BPM while following is on and the host runs above 30
    BPM, else 0 (none). */
double followedTempo (bool follow, double hostBpm);

/** The options' sound for a "sound" choice: the built-in sounds 0-16, anything else automatic (18). */
int soundFor (int soundChoice);
} // namespace sv::ui::write
