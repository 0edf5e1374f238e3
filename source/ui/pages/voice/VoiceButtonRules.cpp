/*
 * Turns one set of inputs into the state of the voice page's controls, holding no state of its
 * own. buttonStates decides what shows and whether a request may go out, using wordsFit as a
 * condition in the melody mode and estimatedMinutes for the create label.
 */
#include "ui/pages/voice/VoiceButtonRules.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::voicepage
{
bool wordsFit (double chosenSeconds, int lyricLines, double bpm)
{
    // Four lines at 120 bpm need 4 x 240 / 120 = 8 s, so 7.95 s is enough. A tempo under 40 counts
    // as 40, which also keeps a zero from dividing.
    return chosenSeconds >= lyricLines * 240.0 / std::max (bpm, 40.0) - 0.05;
}

int estimatedMinutes (int mode, double chosenSeconds, int lyricLines, int versionCount, bool noiseRemoval)
{
    const double s = chosenSeconds > 0.0 ? chosenSeconds : 20.0; // no stretch chosen: a typical one
    // With 20 s, lyrics and two versions, mode 0 gives 2 x (24 + 35) + 100 = 218 s, shown as 4
    // minutes. Mode 1 with noise removal gives 30 + 120 + 35 + 30 + 40 = 255 s, shown as 5.
    const double seconds = mode == 0 ? versionCount * (1.2 * s + 35.0) + (lyricLines > 0 ? 100.0 : 70.0)
                                     : 1.5 * s + (noiseRemoval ? 120.0 : 0.0) + 35.0 + (lyricLines > 0 ? 30.0 : 0.0) + 40.0;
    return std::max (1, (int) std::ceil (seconds / 60.0));
}

ButtonStates buttonStates (const ButtonInputs& in)
{
    ButtonStates out;
    const bool singing = in.mode == 1;
    out.knobsShown = singing;
    out.versionsShown = !singing;
    out.recordShown = singing;
    out.takeButtonsShown = singing && in.haveTake;

    out.recordEnabled = in.inputPresent;
    out.recordText = in.recording ? "Stop" : in.inputPresent ? "Record my take" : "Record (in the app)";

    // The demo flag waives the length check only; the words must still be there.
    const bool modeReady = singing ? in.haveTake : in.words.isNotEmpty() && (in.demo || wordsFit (in.chosenSeconds, in.lyricLines, in.bpm));
    out.canCreate = in.connected && in.consent && !in.busy && !in.sending && in.voiceChosen && in.sectionItems > 0 && modeReady;

    // The order of the branches is the order of the hints: the first match wins, so a missing
    // helper hides every later reason.
    if (out.canCreate || in.busy || in.sending)
        out.hint = {};
    else if (!in.connected)
        out.hint = in.helperMissing;
    else if (singing && !in.haveTake)
        out.hint = "Record your take in the app, or drop / pick a recording of you over this section";
    else if (!singing && in.words.isEmpty())
        out.hint = "Type your words first";
    else if (!in.voiceChosen)
        out.hint = "Pick a voice";
    else if (!in.consent)
        out.hint = juce::String ("Switch on \"") + consentLabel + "\" to create";

    if (in.sending)
        out.createText = "Sending your section...";
    else
        out.createText =
            juce::String (singing ? "Create from my take" : "Write & sing") + juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  about ")) +
            juce::String (estimatedMinutes (in.mode, in.chosenSeconds, in.lyricLines, in.versionCount, in.noiseRemoval)) + " min";

    out.stopShown = in.busy;
    return out;
}

juce::String helperMissingSentence (bool appleSilicon)
{
#if JUCE_WINDOWS
    juce::ignoreUnused (appleSilicon);
    return "The voice helper is for Macs with Apple Silicon only (not Windows).";
#else
    return appleSilicon ? "Open Brakkensol Voice (the voice helper) on this Mac to create"
                        : "The voice helper needs a Mac with Apple Silicon (M1 or later).";
#endif
}
} // namespace sv::ui::voicepage
