// The voice page's controls from their inputs: what each mode shows, when Create may be pressed and
// the one hint that says what is missing, the record and create labels, the estimate and Stop.

#include "ui/pages/voice/VoiceButtonRules.h"

#include <gtest/gtest.h>

namespace vp = sv::ui::voicepage;

namespace
{
// The escaped bytes are UTF-8 for the middle dot, so they go through CharPointer_UTF8;
// juce::String reads a plain char literal as ASCII. Joined up, a label reads "Create from my
// take", the dot, then "about 4 min".
const juce::String dot = juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  about "));

// Everything ready for "I sing it".
vp::ButtonInputs ready()
{
    // Tests change a copy of this state, so a result can be put down to the fields they touch. bpm
    // keeps its default, which the 16 s limit of the words test counts as 120.
    vp::ButtonInputs in;
    in.mode = 1;
    in.connected = true;
    in.haveTake = true;
    in.voiceChosen = true;
    in.consent = true;
    in.inputPresent = true;
    in.words = "la la";
    in.sectionItems = 3;
    in.chosenSeconds = 16.0;
    in.lyricLines = 1;
    in.helperMissing = "helper missing";
    return in;
}

// Checks the order of the hints: the helper first, then the take (mode 1) or the words (mode 0),
// then the voice, then consent. Rows with several things missing show which one wins, and a busy
// or sending page gives no hint at all.
TEST (VoiceButtonRules, TheHintNamesTheFirstThingMissing)
{
    using Change = void (*) (vp::ButtonInputs&);
    const struct
    {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, so a row can change
        // nothing but the inputs it is handed.
        Change change;
        const char* hint;
    } cases[] = {
        { "ready", [] (vp::ButtonInputs&) {}, "" },
        { "not connected, nothing else either",
          [] (vp::ButtonInputs& in) { in.connected = in.haveTake = in.voiceChosen = in.consent = false; }, "helper missing" },
        { "no take, no voice", [] (vp::ButtonInputs& in) { in.haveTake = in.voiceChosen = false; },
          "Record your take in the app, or drop / pick a recording of you over this section" },
        { "no words to write", [] (vp::ButtonInputs& in) { in.mode = 0, in.words = {}, in.voiceChosen = false; }, "Type your words first" },
        { "no voice", [] (vp::ButtonInputs& in) { in.voiceChosen = in.consent = false; }, "Pick a voice" },
        { "no consent", [] (vp::ButtonInputs& in) { in.consent = false; },
          "Switch on \"this is my voice, or I have the singer's permission\" to create" },
        { "no sections", [] (vp::ButtonInputs& in) { in.sectionItems = 0; }, "" },
        { "busy, nothing else ready", [] (vp::ButtonInputs& in) { in.busy = true, in.consent = in.voiceChosen = false; }, "" },
        { "sending", [] (vp::ButtonInputs& in) { in.sending = true, in.haveTake = false; }, "" },
    };
    for (const auto& c : cases)
    {
        // A fresh copy for each row, otherwise the gaps made by earlier rows would pile up.
        auto in = ready();
        c.change (in);
        const auto out = vp::buttonStates (in);
        EXPECT_EQ (out.hint, c.hint) << c.what;
        // Just the row named "ready" may create, so that name is part of the check. "no sections"
        // blocks Create although its hint is empty. Wrapping in juce::String compares the text
        // rather than two pointers.
        EXPECT_EQ (out.canCreate, juce::String (c.what) == "ready") << c.what;
    }
}

// Eight lines need eight bars, 8 x 2 s = 16 s. 15.95 s passes and 15.9 s does not, so a shortfall
// of 0.05 s is forgiven and one of 0.1 s is not. Demo lifts the limit, even for 0 s.
TEST (VoiceButtonRules, WrittenWordsMustFitABarALine)
{
    auto in = ready();
    in.mode = 0;
    in.lyricLines = 8; // 16 s at 120 BPM
    const struct
    {
        double seconds;
        bool demo, create;
    } cases[] = { { 15.95, false, true }, { 15.9, false, false }, { 15.9, true, true }, { 0.0, true, true } };
    for (const auto& c : cases)
    {
        in.chosenSeconds = c.seconds;
        in.demo = c.demo;
        const auto out = vp::buttonStates (in);
        EXPECT_EQ (out.canCreate, c.create) << c.seconds << (c.demo ? " demo" : "");
        EXPECT_EQ (out.hint, "") << "the page draws its own words-fit line";
    }
    // Eight bars then need 48 s, and 47.95 s passes within the same margin. Taken literally, 20
    // BPM would ask for 96 s and refuse it.
    in.bpm = 20.0; // taken as 40: 6 s a bar
    in.demo = false;
    in.chosenSeconds = 47.95;
    EXPECT_TRUE (vp::buttonStates (in).canCreate);
    in.words = {};
    // With demo on, the length cannot be what blocks Create, which leaves the empty words.
    in.demo = true;
    EXPECT_FALSE (vp::buttonStates (in).canCreate) << "demo or not, words are needed";
}

// The estimate in seconds is rounded up to whole minutes: 208.4 s is 3.47 minutes and shows as 4,
// 70 s shows as 2, and exactly 120 s stays 2.
TEST (VoiceButtonRules, TheCreateLabelCarriesTheHelpersMinutes)
{
    auto in = ready();
    in.mode = 0;
    in.versionCount = 2;
    in.chosenSeconds = 16.0;
    in.lyricLines = 4; // 2 x (19.2 + 35) + 100 = 208.4 s
    EXPECT_EQ (vp::buttonStates (in).createText, "Write & sing" + dot + "4 min");

    in = ready();
    in.chosenSeconds = 0.0; // none chosen: 20 s
    in.lyricLines = 0;
    in.noiseRemoval = true; // 30 + 120 + 35 + 0 + 40 = 225 s
    EXPECT_EQ (vp::buttonStates (in).createText, "Create from my take" + dot + "4 min");
    in.noiseRemoval = false; // 105 s
    EXPECT_EQ (vp::estimatedMinutes (1, 0.0, 0, 1, false), 2);
    EXPECT_EQ (vp::estimatedMinutes (0, 0.0, 0, 0, false), 2) << "70 s";
    EXPECT_EQ (vp::estimatedMinutes (1, 10.0, 1, 1, false), 2) << "exactly 120 s is 2";
    EXPECT_GE (vp::estimatedMinutes (0, -5.0, 0, -3, false), 1) << "never below 1";

    // The take, voice and consent are still there, so sending alone swaps the label, blocks Create
    // and keeps the hint empty.
    in.sending = true;
    const auto sending = vp::buttonStates (in);
    EXPECT_EQ (sending.createText, "Sending your section...");
    EXPECT_FALSE (sending.canCreate);
    EXPECT_EQ (sending.hint, "");
}

TEST (VoiceButtonRules, TheModeDecidesWhatShowsAndTheInputTheRecordButton)
{
    auto in = ready();
    auto out = vp::buttonStates (in);
    EXPECT_TRUE (out.knobsShown);
    EXPECT_FALSE (out.versionsShown);
    EXPECT_TRUE (out.recordShown);
    EXPECT_TRUE (out.takeButtonsShown);
    EXPECT_TRUE (out.recordEnabled);
    EXPECT_EQ (out.recordText, "Record my take");
    EXPECT_FALSE (out.stopShown);

    in.recording = true;
    in.haveTake = false; // a take being recorded is no take yet
    out = vp::buttonStates (in);
    EXPECT_EQ (out.recordText, "Stop");
    EXPECT_FALSE (out.takeButtonsShown);

    in.recording = false;
    in.inputPresent = false; // a plug-in
    out = vp::buttonStates (in);
    EXPECT_FALSE (out.recordEnabled);
    EXPECT_EQ (out.recordText, "Record (in the app)");

    in.mode = 0;
    // The take is back, so the take buttons hidden below are the mode's doing and not a missing
    // take's.
    in.haveTake = true;
    out = vp::buttonStates (in);
    EXPECT_FALSE (out.knobsShown);
    EXPECT_TRUE (out.versionsShown);
    EXPECT_FALSE (out.recordShown);
    EXPECT_FALSE (out.takeButtonsShown) << "a take is I sing it's";

    // Words, length, voice and consent are all in place for mode 0, so busy is what blocks Create
    // here.
    in.busy = true;
    out = vp::buttonStates (in);
    EXPECT_TRUE (out.stopShown);
    EXPECT_FALSE (out.canCreate);
}

TEST (VoiceButtonRules, TheHelpersPlatformSentence)
{
    // The platform is an argument, so both sentences can be checked on whichever system runs the
    // tests.
    EXPECT_EQ (vp::helperMissingSentence (true), "Open Brakkensol Voice (the voice helper) on this Mac to create");
    EXPECT_EQ (vp::helperMissingSentence (false), "The voice helper needs a Mac with Apple Silicon (M1 or later).");
}
} // namespace
