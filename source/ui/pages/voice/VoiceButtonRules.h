#pragma once

// The voice page's controls as one pure function of its inputs: what the mode shows, whether a
// request can go out and, when not, the one hint that says what is missing, the record and create
// labels with the helper's time estimate, and Stop. Any thread.

#include <juce_core/juce_core.h>

namespace sv::ui::voicepage
{
/** The consent switch's label, which the hint quotes. */
inline constexpr const char* consentLabel = "this is my voice, or I have the singer's permission";

/** Everything the buttons depend on. */
struct ButtonInputs
{
    int mode = 1;           // 0 Write melody, 1 I sing it
    bool connected = false; // the helper answered
    bool busy = false;      // connected, and its first job is queued or running
    bool sending = false;   // the client uploads a request
    bool haveTake = false;  // a take is current for the chosen section
    bool recording = false;
    bool voiceChosen = false;
    bool consent = false;
    bool inputPresent = false; // the processor has a microphone input
    bool demo = false;
    bool noiseRemoval = true;
    juce::String words;         // trimmed
    int sectionItems = 0;       // entries the section chooser offers
    double chosenSeconds = 0.0; // the chosen stretch's length; 0 when none is chosen
    int lyricLines = 0;
    double bpm = 120.0;
    int versionCount = 1;
    juce::String helperMissing; // the platform's sentence for a helper that isn't connected
};

/** What the controls show. */
struct ButtonStates
{
    bool knobsShown = false; // tuning, runs and the noise switch
    bool versionsShown = false;
    bool recordShown = false;      // record and "Use a recording..."
    bool takeButtonsShown = false; // "hear it" and "Edit in Draw & sing"
    bool recordEnabled = false;
    juce::String recordText;
    bool canCreate = false;
    juce::String hint;
    juce::String createText;
    bool stopShown = false;
};

/** Whether the words fit the chosen stretch: a 4/4 bar per sung line, 50 ms of tolerance. */
bool wordsFit (double chosenSeconds, int lyricLines, double bpm);

/** The helper's minutes for a request, at least 1. */
int estimatedMinutes (int mode, double chosenSeconds, int lyricLines, int versionCount, bool noiseRemoval);

/** Every control's state from the inputs. */
ButtonStates buttonStates (const ButtonInputs& inputs);

/** Why the helper can't be used here: to be opened on an Apple Silicon Mac, else that it needs one
    (Windows builds name Windows). */
juce::String helperMissingSentence (bool appleSilicon);
} // namespace sv::ui::voicepage
