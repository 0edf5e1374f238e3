// The poll's page refreshes: their rules as tables (the write suggestion, the master texts, the dock's
// room, the "AI layer" text, the hub's rows and voices), then an editor built headless over the
// processor's harness with the refreshes called directly on a status copy the test sets.

#include "plugin/PluginSong.h"

#include "plugin/ProcessorPeers.h"
#include "song/files/AppFolder.h"
#include "support/FakeHttpServer.h"
#include "support/TestLibrary.h"
#include "ui/EditorRefreshRules.h"
#include "ui/EditorSettings.h"
#include "ui/SkyvendaleEditor.h"
#include "ui/pages/common/VoiceChip.h"
#include "ui/pages/studio/DockRules.h"
#include "ui/pages/vocals/VocalsHubRows.h"
#include "ui/pages/write/WriteRules.h"

#include <chrono>
#include <thread>

namespace
{
using sv::song::PartKind;
namespace refresh = sv::ui::refresh;
namespace hub = sv::ui::hub;

// A valid profile with only these four values set; tests add tone, sub share or hold on top. Keys
// count semitones from C, so 9 is A and 11 is B.
sv::song::Profile profile (double bpm, int key, bool minor, float busy)
{
    sv::song::Profile p;
    p.valid = true;
    p.bpm = bpm;
    p.key = key;
    p.minor = minor;
    p.busy = busy;
    return p;
}

TEST (WriteSuggestion, WordsFollowTheStyleAndTheProfile)
{
    // The profiles named below sit on either side of the limits. Here 0.63 and 0.84 are just
    // enough for the sustained words, while edge, with 0.62 and 0.83, gets the punchy bass.
    auto sustained = profile (90, 7, false, 0.2f);
    sustained.subShare = 0.63f;
    sustained.tonalHold = 0.84f;
    // A rolloff of 599 reads as a dark mix and 600 no longer does. Past that the air decides:
    // -17.9 is bright and airy, -18.0 only smooth. The later two are copies, so each changes just
    // the value it tests.
    auto dark = profile (90, 0, false, 0.2f);
    dark.tone.valid = true;
    dark.tone.rolloff = 599.0f;
    auto airy = dark;
    airy.tone.rolloff = 600.0f;
    airy.tone.air = -17.9f;
    auto smooth = airy;
    smooth.tone.air = -18.0f;
    auto edge = profile (90, 0, false, 0.5f);
    edge.subShare = 0.62f;
    edge.tonalHold = 0.83f;

    // Style 2 says drill from 138 to 146 BPM inclusive when the part is busier than 0.6, and trap
    // otherwise: 146.5 BPM or a busyness of exactly 0.6 gives trap. Style 5 turns from pop to edm
    // at 124. Style 0 goes by the mode, r&b in minor and lofi in major. An unknown style such as 9
    // adds no word, so the text starts with the key.
    const struct
    {
        sv::song::Profile p;
        int style;
        const char* want;
    } cases[] = {
        { profile (140, 0, true, 0.7f), 2, "drill, C minor, punchy bass, piano and plucks, busy hats" },
        { profile (150, 0, true, 0.7f), 2, "trap, C minor, punchy bass, piano and plucks, busy hats" },
        { profile (138, 0, true, 0.61f), 2, "drill, C minor, punchy bass, piano and plucks, busy hats" },
        { profile (146, 0, true, 0.61f), 2, "drill, C minor, punchy bass, piano and plucks, busy hats" },
        { profile (146.5, 0, true, 0.7f), 2, "trap, C minor, punchy bass, piano and plucks, busy hats" },
        { profile (140, 0, true, 0.6f), 2, "trap, C minor, punchy bass, piano and plucks, busy hats" },
        { profile (80, 9, true, 0.3f), 0, "r&b, A minor, punchy bass, piano and plucks" },
        { profile (80, 9, false, 0.3f), 0, "lofi, A major, punchy bass, keys and guitar" },
        { profile (92, 11, false, 0.3f), 1, "boom bap, B major, punchy bass, keys and guitar" },
        { profile (124, 1, false, 0.3f), 3, "house, C# major, punchy bass, keys and guitar" },
        { profile (100, 5, false, 0.3f), 4, "jazz, F major, punchy bass, keys and guitar" },
        { profile (124, 5, false, 0.3f), 5, "edm, F major, punchy bass, keys and guitar" },
        { profile (123.9, 5, false, 0.3f), 5, "pop, F major, punchy bass, keys and guitar" },
        { profile (90, 2, false, 0.3f), 9, "D major, punchy bass, keys and guitar" },
        { sustained, 2, "trap, G major, held 808, sustained pads and lead" },
        { sustained, 5, "pop, G major, held 808, sustained pads and lead" },
        { sustained, 1, "boom bap, G major, deep bass, warm pads and strings" },
        { edge, 1, "boom bap, C major, punchy bass, keys and guitar" },
        { dark, 1, "boom bap, C major, punchy bass, keys and guitar, dark warm mix" },
        { airy, 1, "boom bap, C major, punchy bass, keys and guitar, bright airy mix" },
        { smooth, 1, "boom bap, C major, punchy bass, keys and guitar, smooth mix" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sv::ui::write::suggestion (c.p, c.style), c.want) << c.want;
}

TEST (WriteSuggestion, TheStyleIsTheChoosersWithSeedOneAndTheButtonFollowsTheStage)
{
    // The chooser's pick: deterministic, and the words start with a word of that style.
    const auto p = profile (140, 0, true, 0.7f);
    // Chosen twice from the same profile: a choice that varied between calls would make the
    // suggestion differ from one refresh to the next.
    const int style = sv::ui::write::suggestedStyle (p);
    EXPECT_EQ (style, sv::ui::write::suggestedStyle (p));
    // The short form must equal choosing the style first and passing it on, as the prompt test
    // below compares against the short form.
    EXPECT_EQ (sv::ui::write::suggestion (p), sv::ui::write::suggestion (p, style));

    // The button is on at stages 0, 4 and 5 and off at 1, 2 and 3, while work is under way.
    for (int stage = 0; stage <= 5; ++stage)
        EXPECT_EQ (sv::ui::write::writeButtonEnabled (stage), stage == 0 || stage >= 4) << stage;
    EXPECT_EQ (sv::ui::write::writeButtonText (true), "Write another");
    EXPECT_EQ (sv::ui::write::writeButtonText (false), "Write a song");
}

TEST (StudioRefreshRules, WantsRoomAndTheAiLayerText)
{
    // Only view 0 can ask for room. There a drum track asks when its grid is big, while any other
    // track, or none, needs a note grid that is both shown and big.
    const struct
    {
        int view;
        std::optional<PartKind> kind;
        bool bigDrums, notesShown, bigNotes, want;
    } rooms[] = {
        { 0, PartKind::drums, true, false, false, true },
        { 0, PartKind::drums, false, true, true, false }, // a drum part goes by its grid alone
        { 0, PartKind::lead, true, true, true, true },
        { 0, PartKind::lead, true, false, true, false }, // no note grid shown
        { 0, PartKind::lead, true, true, false, false },
        { 0, std::nullopt, true, true, true, true },
        { 0, std::nullopt, true, false, true, false },
        { 1, PartKind::drums, true, true, true, false }, // only the first view
        { 2, PartKind::lead, true, true, true, false },
    };
    for (const auto& r : rooms)
        EXPECT_EQ (sv::ui::dock::wantsRoom (r.view, r.kind, r.bigDrums, r.notesShown, r.bigNotes), r.want)
            << r.view << " " << (r.kind ? (int) *r.kind : -1) << r.bigDrums << r.notesShown << r.bigNotes;

    // The first number counts picked sections and the flag says whether one is selected. Picks
    // win: 2 with a selection is 2, not 3. With no picks a selection counts as 1, and a count of 1
    // reads "this section". With neither, the text names no section.
    EXPECT_EQ (refresh::aiLayerText (refresh::aiLayerSections (2, true)), "AI layer on 2 sections");
    EXPECT_EQ (refresh::aiLayerText (refresh::aiLayerSections (5, false)), "AI layer on 5 sections");
    EXPECT_EQ (refresh::aiLayerText (refresh::aiLayerSections (1, false)), "AI layer on this section");
    EXPECT_EQ (refresh::aiLayerText (refresh::aiLayerSections (0, true)), "AI layer on this section");
    EXPECT_EQ (refresh::aiLayerText (refresh::aiLayerSections (0, false)), "AI layer");
}

// A track record with a made-up stem path. No file is written, as the row rules work on names and
// flags alone.
sv::song::TrackInfo info (const char* name, bool vocal = false, bool tuned = false, const char* source = "")
{
    sv::song::TrackInfo i;
    i.name = name;
    i.vocal = vocal;
    i.tuned = tuned;
    i.source = source;
    i.file = juce::String ("/stems/") + name + ".wav";
    return i;
}

TEST (VocalsHubRows, VocalsSignatureAndButtons)
{
    // Each track is here for one reason: "Keys" is no vocal, "vocal (lead)" and "Vocal Chops"
    // carry the flag, "vocal chops" counts by its name and "take" by being tuned. The results are
    // positions in this list, so the first row belongs to track 1.
    const std::vector<sv::song::TrackInfo> infos{ info ("Keys"), info ("vocal (lead)", true, false, "splice: Vox_Cmin_90"),
                                                  info ("vocal chops"), info ("Vocal Chops", true), info ("take", false, true) };
    const auto tracks = hub::vocalTracks (infos);
    EXPECT_EQ (tracks, (std::vector<int>{ 1, 2, 3, 4 }));
    // Each track adds its index, name, source and tuned flag, closed by a semicolon; the last
    // digit tells whether a song is open. Track 1 is "1", "vocal (lead)", "splice: Vox_Cmin_90"
    // and "0", which is why the source seems to end in 900.
    EXPECT_EQ (hub::signature (infos, tracks, true), "1vocal (lead)splice: Vox_Cmin_900;2vocal chops0;3Vocal Chops0;4take1;1");
    // No song and no vocals still give "0", not an empty text, so a hub that has been refreshed
    // once can be told from one that never was.
    EXPECT_EQ (hub::signature ({}, {}, false), "0");

    const auto rows = hub::rowPlans (infos, tracks);
    ASSERT_EQ (rows.size(), 4u);
    EXPECT_EQ (rows[0].source, "splice: Vox · C minor 90");
    EXPECT_EQ (rows[0].file, "/stems/vocal (lead).wav");
    // Indexed by row, not by track: row 1 is track 2, "vocal chops", and row 3 is track 4, "take".
    const bool pads[] = { false, true, false, false }, tune[] = { false, false, false, true };
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (rows[i].pads, pads[i]) << rows[i].name; // exactly "vocal chops"
        EXPECT_EQ (rows[i].tune, tune[i]) << rows[i].name;
    }

    // What rebuilds: a rename, a new source, a tuned flag, a song opened or closed; not a volume.
    auto renamed = infos, tunedNow = infos, moved = infos, louder = infos;
    // Four copies with one change each, so a failure points at a single field. The one named
    // louder changes pitchSemis, which is not part of the signature.
    renamed[1].name = "lead vocal";
    tunedNow[1].tuned = true;
    moved[1].source = "take 2";
    louder[1].pitchSemis = 3;
    const auto base = hub::signature (infos, tracks, true);
    // The track list is worked out again for each copy, because a new name or flag can change
    // which tracks count as vocals.
    for (const auto* changed : { &renamed, &tunedNow, &moved })
        EXPECT_NE (hub::signature (*changed, hub::vocalTracks (*changed), true), base);
    EXPECT_NE (hub::signature (infos, tracks, false), base);
    EXPECT_EQ (hub::signature (louder, hub::vocalTracks (louder), true), base);
}

TEST (VocalsHubRows, VoicesAndTheVoiceShown)
{
    const juce::StringArray offered{ "V1", "V2.PROMPT", "V3", "x.Prompt" };
    // Names ending in ".prompt", in upper or lower case, are not voices to choose from and are
    // left out; the order of the rest is kept.
    const auto voices = sv::voice::offeredVoices (offered);
    EXPECT_EQ (voices, (juce::StringArray{ "V1", "V3" }));

    // The box is refilled when its names differ from the offered ones, even if the count is the
    // same, as with V1 and V2 against V1 and V3. After a refill the saved voice is shown, or the
    // first when it isn't offered. Without a refill the text changes only if the saved voice is in
    // the list and not already shown.
    const struct
    {
        juce::StringArray filled;
        const char* box;
        const char* saved;
        bool refill;
        const char* show; // nullptr: left as it is
    } cases[] = {
        { {}, "", "V3", true, "V3" },
        { {}, "", "gone", true, "V1" },
        { {}, "V3", "", true, "V1" },         // a new list shows the saved voice or the first, not the old text
        { { "V1" }, "V1", "V3", true, "V3" }, // another count refills
        { { "V1", "V2" }, "V1", "", true, "V1" },
        { { "V1", "V3" }, "V1", "V3", false, "V3" }, // the saved voice, in the list, comes back
        { { "V1", "V3" }, "V3", "V3", false, nullptr },
        { { "V1", "V3" }, "V1", "gone", false, nullptr },
        { { "V1", "V3" }, "V1", "", false, nullptr },
    };
    for (const auto& c : cases)
    {
        const auto choice = hub::chooseVoice (voices, c.filled, c.box, c.saved);
        const auto what = c.filled.joinIntoString ("|") + " box " + c.box + " saved " + c.saved;
        EXPECT_EQ (choice.refill, c.refill) << what;
        // Stops the test on a mismatch, since the value is dereferenced just below and an empty
        // optional has none.
        ASSERT_EQ (choice.show.has_value(), c.show != nullptr) << what;
        if (c.show != nullptr)
            EXPECT_EQ (*choice.show, c.show) << what;
    }
    // When no voices are left the result is an empty text, not "leave it": the old name must not
    // stay in the box.
    EXPECT_EQ (hub::chooseVoice ({}, { "V1" }, "V1", "V1").show, juce::String());

    // Not Apple Silicon (Linux, Windows): neither button, whatever else holds.
    for (bool installed : { false, true })
        for (bool connected : { false, true })
            EXPECT_EQ (hub::helperButtons (false, installed, connected), (hub::HelperButtons{ false, installed && !connected }));
    // The first flag needs a true first argument and a helper that is neither installed nor
    // connected. The second needs one that is installed but not connected, and does not depend on
    // the first argument: (false, true, false) gives { false, true } in the loop above.
    EXPECT_EQ (hub::helperButtons (true, false, false), (hub::HelperButtons{ true, false }));
    EXPECT_EQ (hub::helperButtons (true, true, false), (hub::HelperButtons{ false, true }));
    EXPECT_EQ (hub::helperButtons (true, false, true), (hub::HelperButtons{ false, false }));
}

//==================================================================================================
// The editor.

// Written before the editor is built: a first launch would start the tour on page 0.
struct TourDone
{
    TourDone() { svtest::skipTheTour(); }
};

struct Refresh : ::testing::Test
{
    // The change runs on the test's own song before it is opened, which is how flags such as vocal
    // reach the processor. The status copy is taken at the end, so refreshes can be called
    // straight afterwards.
    void open (const char* name, const std::vector<svtest::TrackSpec>& tracks, std::function<void (svtest::PluginSong&)> change = {})
    {
        auto s = svtest::makePluginSong (svtest::pluginTestFolder().getChildFile ("refresh").getChildFile (name), tracks,
                                         { { "verse", 0, 4, 0.5f }, { "chorus", 4, 4, 0.9f } });
        if (change)
            change (s);
        svtest::openIn (p, s);
        poll();
    }

    // Only renews the status copy. It calls no refresh, so a test can alter the copy first and
    // then run just the refresh it is about.
    void poll() { editor.polled = p.song.getStatus(); }

    // First of the members, so the variable is set before the host and the editor are built and
    // outlives them both.
    svtest::ScopedEnv voice{ "SV_VOICE", "1" };
    sv::plugin::HeadlessHost host;
    // Its place matters: members are built in this order, so the tour is marked done before the
    // editor below exists.
    TourDone tourDone;
    SkyvendaleProcessor& p = host.processor();
    SkyvendaleEditor editor{ p };
};

// A reference long enough to learn from: a loop of the test library, repeated.
juce::File longReference (const juce::File& loop, const juce::File& out, double seconds)
{
    // An unreadable loop or a failed write returns an empty File, which the caller's
    // existsAsFile() check turns into a test failure.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (loop));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> one ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&one, 0, one.getNumSamples(), 0, true, true);
    const int total = (int) (seconds * reader->sampleRate);
    juce::AudioBuffer<float> all (one.getNumChannels(), total);
    // Copies the loop end to end and cuts the last copy to fit. A loop of 400000 samples in a
    // total of 1323000, which is 30 seconds at 44100, goes in three times whole and once with its
    // first 123000.
    for (int at = 0; at < total; at += one.getNumSamples())
        for (int c = 0; c < one.getNumChannels(); ++c)
            all.copyFrom (c, at, one, c, 0, std::min (one.getNumSamples(), total - at));
    // A FileOutputStream on an existing file continues at its end, so an output from an earlier
    // run has to be removed first.
    out.deleteFile();
    juce::WavAudioFormat wav;
    // The writer owns the stream and completes the file when it is destroyed, which happens on
    // return, before the caller opens the file.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (out), reader->sampleRate, (unsigned) all.getNumChannels(), 16, {}, 0));
    if (writer == nullptr || !writer->writeFromAudioSampleBuffer (all, 0, total))
        return {};
    return out;
}

TEST_F (Refresh, AnAnalysedReferenceFillsTheEmptyPromptOnce)
{
    const auto library = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (library, "lmms/beats/house_loop01.wav");
    const auto reference = longReference (library.getChildFile ("lmms/beats/house_loop01.wav"),
                                          svtest::pluginTestFolder().getChildFile ("house reference.wav"), 30.0);
    ASSERT_TRUE (reference.existsAsFile());
    p.song.submitReference (reference);
    const auto until = juce::Time::getMillisecondCounter() + 120000;
    // The analysis runs on another thread, so its status is polled every 50 ms until a reference
    // is there and no longer being analysed, the job fails or two minutes pass.
    do
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        // Copy first, then refresh, in each round: when the loop ends, the finished status has
        // already been through one refresh, and the checks below need no further one.
        poll();
        // Analysing: nothing is suggested yet.
        editor.write.refresh ({ editor.polled, editor.polledAt });
        if (editor.polled.stage == sv::song::job::analysing)
            EXPECT_TRUE (editor.write.songPanel.prompt.isEmpty());
    } while (!(editor.polled.hasReference && editor.polled.stage != sv::song::job::analysing) &&
             editor.polled.stage != sv::song::job::failed && juce::Time::getMillisecondCounter() < until);
    // A failure or a timeout also ends the loop, and the job's message then says why.
    ASSERT_TRUE (editor.polled.hasReference) << editor.polled.message;
    ASSERT_TRUE (editor.polled.reference.valid);

    auto& panel = editor.write.songPanel;
    const auto want = sv::ui::write::suggestion (editor.polled.reference);
    EXPECT_EQ (panel.prompt.getText(), want);
    // The panel remembers two things: the text it filled in itself and the name of the reference
    // it did so for. Together they decide whether a later refresh may write to the prompt.
    EXPECT_EQ (panel.autoPrompt, want);
    EXPECT_EQ (p.promptText(), want);
    EXPECT_EQ (panel.lastReference, editor.polled.referenceName);
    EXPECT_TRUE (want.contains (" major, ") || want.contains (" minor, ")) << want;

    // Cleared by the user: it stays empty for this reference; the next reference fills it.
    panel.prompt.clear();
    // The name is the one already handled, so the empty prompt is not filled again.
    editor.write.refresh ({ editor.polled, editor.polledAt });
    EXPECT_TRUE (panel.prompt.isEmpty());
    // Only the name changes and the profile stays the same, so the same suggestion is expected.
    editor.polled.referenceName = "another reference";
    editor.write.refresh ({ editor.polled, editor.polledAt });
    EXPECT_EQ (panel.prompt.getText(), want);

    // The user's own words stay, however many references follow.
    panel.prompt.setText ("  dark trap in F minor  ");
    editor.polled.referenceName = "a third";
    editor.write.refresh ({ editor.polled, editor.polledAt });
    EXPECT_EQ (panel.prompt.getText(), "  dark trap in F minor  ");
    // The reference counts as handled even when the user's words kept the suggestion out, so it
    // won't fill the prompt later either.
    EXPECT_EQ (panel.lastReference, "a third");
    // The last suggestion with blanks around it still counts as the suggestion.
    panel.prompt.setText (" " + want + " ");
    // The prompt is compared with the last suggestion without its outer blanks. It counts as
    // untouched and is replaced, so the blanks are gone afterwards.
    editor.polled.referenceName = "a fourth";
    editor.write.refresh ({ editor.polled, editor.polledAt });
    EXPECT_EQ (panel.prompt.getText(), want);
}

TEST_F (Refresh, TheWriteButtonFollowsTheStageAndTheSong)
{
    auto& button = editor.write.songPanel.writeButton;
    // The two effects are independent: the stage alone enables the button and the open song alone
    // picks its text. A failed job without a song therefore leaves "Write a song" enabled, ready
    // for another try.
    const struct
    {
        sv::song::job::Stage stage;
        bool song, enabled;
        const char* text;
    } cases[] = {
        { sv::song::job::idle, false, true, "Write a song" },     { sv::song::job::analysing, false, false, "Write a song" },
        { sv::song::job::writing, true, false, "Write another" }, { sv::song::job::rendering, true, false, "Write another" },
        { sv::song::job::done, true, true, "Write another" },     { sv::song::job::failed, false, true, "Write a song" },
    };
    for (const auto& c : cases)
    {
        // Set straight into the status copy, so every stage can be tested without running a job.
        editor.polled.stage = c.stage;
        editor.polled.songOpen = c.song;
        editor.write.refresh ({ editor.polled, editor.polledAt });
        EXPECT_EQ (button.isEnabled(), c.enabled) << (int) c.stage;
        EXPECT_EQ (button.getButtonText(), c.text) << (int) c.stage;
    }
}

TEST_F (Refresh, TheMasterSectionFollowsTheProcessor)
{
    editor.setPage (sv::ui::Page::studio);
    int boxActions = 0;
    // Replaces the box's real action with a counter, so the reset further down can be checked to
    // change the selection without acting on it.
    editor.studioHeader.masterBox.onChange = [&] { ++boxActions; };

    // No target, comparing: the mix pill, the after button hidden, disabled and not toggled.
    p.mastering.setOn (true);
    // Comparing is on but no preset is chosen yet. The button depends on both, so it stays hidden
    // and off.
    editor.refreshStudioMaster();
    EXPECT_EQ (editor.handOff.pills[HandOffRow::dragMixPill].label, "drag mix");
    EXPECT_FALSE (editor.studioHeader.afterButton.isVisible());
    EXPECT_FALSE (editor.studioHeader.afterButton.isEnabled());
    EXPECT_FALSE (editor.studioHeader.afterButton.getToggleState());
    EXPECT_EQ (editor.studioHeader.masterLabel.getText(), "");

    // A target, mastering: the busy line; then the report in capitals.
    p.mastering.setPreset (1);
    // The busy flag wins over the report: the text below is already set, yet the label shows the
    // busy line until the flag drops.
    svtest::masteringOf (p).masterBusy = true;
    {
        // The text is shared and guarded by this lock. The scope ends before the refresh, as a
        // juce::SpinLock is not re-entrant and taking it twice on one thread would spin for good.
        const juce::SpinLock::ScopedLockType lock (svtest::masteringOf (p).masterLock);
        svtest::masteringOf (p).masterText = "-16 lufs, peak -1 dB";
    }
    editor.refreshStudioMaster();
    EXPECT_EQ (editor.studioHeader.masterLabel.getText(), "MASTERING YOUR MIX...");
    svtest::masteringOf (p).masterBusy = false;
    editor.refreshStudioMaster();
    EXPECT_EQ (editor.studioHeader.masterLabel.getText(), "-16 LUFS, PEAK -1 DB");
    EXPECT_EQ (editor.handOff.pills[HandOffRow::dragMixPill].label, "drag master");
    EXPECT_TRUE (editor.studioHeader.afterButton.isVisible() && editor.studioHeader.afterButton.isEnabled() &&
                 editor.studioHeader.afterButton.getToggleState());
    EXPECT_EQ (editor.studioHeader.afterButton.getButtonText(), "after");
    EXPECT_EQ (editor.studioHeader.masterLabel.findColour (juce::Label::textColourId), editor.lookAndFeel.theme->textDim);
    // The preset stays, so the button remains but reads "before", and the pill offers the plain
    // mix again.
    p.mastering.setOn (false);
    editor.refreshStudioMaster();
    EXPECT_EQ (editor.studioHeader.afterButton.getButtonText(), "before");
    EXPECT_FALSE (editor.studioHeader.afterButton.getToggleState());
    EXPECT_EQ (editor.handOff.pills[HandOffRow::dragMixPill].label, "drag mix");

    // Peaks are taken once; the studio's level falls by 0.82 a tick unless a louder peak comes.
    svtest::masteringOf (p).outPeakL = 0.5f;
    // The studio level takes the louder channel, 0.9, while the meters keep left and right apart.
    // The next tick finds the peaks at zero and gives 0.9 * 0.82 = 0.738. A new peak of 0.8 is
    // above the next fall to about 0.605, so it is taken as it is.
    svtest::masteringOf (p).outPeakR = 0.9f;
    editor.refreshStudioMaster();
    EXPECT_FLOAT_EQ (editor.studio.masterLevel, 0.9f);
    EXPECT_FLOAT_EQ (editor.studioHeader.masterMeter.left.level, 0.5f);
    EXPECT_FLOAT_EQ (editor.studioHeader.masterMeter.right.level, 0.9f);
    EXPECT_EQ (svtest::masteringOf (p).outPeakL.load(), 0.0f);
    editor.refreshStudioMaster();
    EXPECT_FLOAT_EQ (editor.studio.masterLevel, 0.9f * 0.82f);
    svtest::masteringOf (p).outPeakL = 0.8f;
    editor.refreshStudioMaster();
    EXPECT_FLOAT_EQ (editor.studio.masterLevel, 0.8f);

    // A reset puts the box back to "off" once, without its action.
    editor.studioHeader.masterBox.setSelectedId (3, juce::dontSendNotification);
    editor.refreshStudioMaster();
    EXPECT_EQ (editor.studioHeader.masterBox.getSelectedId(), 3);
    // A reset is noticed as a change in this counter. One step sends the box to item 1 once; the
    // refresh after it sees the same count and leaves the new choice, 4, alone.
    ++svtest::housekeepingOf (p).newSongCount;
    editor.refreshStudioMaster();
    EXPECT_EQ (editor.studioHeader.masterBox.getSelectedId(), 1);
    editor.studioHeader.masterBox.setSelectedId (4, juce::dontSendNotification);
    editor.refreshStudioMaster();
    EXPECT_EQ (editor.studioHeader.masterBox.getSelectedId(), 4);
    EXPECT_EQ (boxActions, 0);
}

TEST_F (Refresh, TheDockFollowsTheOpenTrackAndAsksForRoom)
{
    // One track for each rule: drums for the drum grid, keys for the note grid, and a third to
    // switch to while the rack shows the master.
    open ("dock", { { "drums", 4, false, PartKind::drums }, { "keys", 1, false, PartKind::lead }, { "pad", 1 } });
    editor.setPage (sv::ui::Page::studio);
    // Hidden by hand first, so that seeing them again proves the refresh itself brought them back.
    editor.dock.trackEditor.setVisible (false);
    editor.dock.dockTabs.setVisible (false);
    editor.refreshDock();
    EXPECT_TRUE (editor.dock.trackEditor.isVisible());
    EXPECT_TRUE (editor.dock.dockTabs.isVisible());
    // The track editor records its calls by name, so this also checks that one refresh of the dock
    // refreshes the track editor exactly once.
    EXPECT_EQ (editor.dock.trackEditor.calls.count ("refresh"), 1);
    EXPECT_EQ (editor.dock.trackBeforeMaster, 0);

    // The drum track on the first view: its grid's wish; another view: never.
    EXPECT_TRUE (editor.dock.dockWantsRoom);
    editor.dock.trackEditor.bigDrums = false;
    editor.refreshDock();
    EXPECT_FALSE (editor.dock.dockWantsRoom);
    editor.dock.trackEditor.bigDrums = true;
    // This dockTab is the view inside the track editor, a different field from the dock's own
    // dockTab used further down. With the drum grid big again, only the view stands against more
    // room.
    editor.dock.trackEditor.dockTab = 2;
    editor.refreshDock();
    EXPECT_FALSE (editor.dock.dockWantsRoom);
    editor.dock.trackEditor.dockTab = 0;

    // A note grid shown on the first view gets room; hidden again, it gives it back.
    editor.dock.trackEditor.track = 1;
    // A lead track goes by its note grid, so the big drum grid left set above has no say. Turning
    // notesShown on and off is then enough to gain and lose the room.
    editor.refreshDock();
    EXPECT_FALSE (editor.dock.dockWantsRoom);
    editor.dock.trackEditor.notesShown = true;
    editor.refreshDock();
    EXPECT_TRUE (editor.dock.dockWantsRoom);
    editor.dock.trackEditor.notesShown = false;
    editor.refreshDock();
    EXPECT_FALSE (editor.dock.dockWantsRoom);

    // The rack on the master: another track opened leaves it for that track, scrolled to the start.
    editor.dock.dockTab = sv::ui::DockTab::effects;
    editor.dock.trackEditor.setVisible (false);
    editor.showDock();
    ASSERT_TRUE (editor.dock.rack.isVisible());
    editor.dock.masterInDock = true;
    // Set to the track that is open, so the refresh sees no change and the rack stays on the
    // master. Any other number here would count as opening another track.
    editor.dock.trackBeforeMaster = 1;
    editor.refreshDock();
    EXPECT_EQ (editor.dock.rack.track, sv::fx::masterTrack);
    editor.dock.rack.scrollX = 120.0f;
    // Track 2 differs from the remembered 1. That one difference takes the rack off the master,
    // moves it to the new track and puts its scroll back to the start.
    editor.dock.trackEditor.track = 2;
    editor.refreshDock();
    EXPECT_FALSE (editor.dock.masterInDock);
    EXPECT_EQ (editor.dock.trackBeforeMaster, 2);
    EXPECT_EQ (editor.dock.rack.track, 2);
    EXPECT_EQ (editor.dock.rack.scrollX, 0.0f);
    // The scroll is reset only on a change of track; resetting it on every refresh would pull the
    // rack back while the user scrolls.
    editor.dock.rack.scrollX = 40.0f;
    editor.refreshDock();
    EXPECT_EQ (editor.dock.rack.scrollX, 40.0f) << "the same track keeps its scroll";

    // A folded dock is left folded.
    editor.dock.rack.setVisible (false);
    editor.dock.trackEditor.setVisible (false);
    // The same kind of refresh that showed the hidden track editor at the top of this test must
    // now leave both parts hidden.
    editor.splitter.dockHidden = true;
    editor.refreshDock();
    EXPECT_FALSE (editor.dock.rack.isVisible() || editor.dock.trackEditor.isVisible());
}

TEST_F (Refresh, TheAiLayerButtonShowsOnTheStudioWithASong)
{
    auto& button = editor.studioHeader.aiLayerButton;
    editor.setPage (sv::ui::Page::studio);
    // Visible and enabled are separate: a song on the studio page makes the button visible, and
    // sections make it enabled. Here both are missing.
    editor.refreshAiLayerButton();
    EXPECT_FALSE (button.isVisible());
    EXPECT_FALSE (button.isEnabled()) << "no sections";

    open ("ai layer", { { "keys" } });
    // The sections are counted from the song view's shape, so it is sized by hand. With three
    // sections but nothing selected or picked, the text names none.
    editor.write.songView.shape.resize (3);
    editor.refreshAiLayerButton();
    EXPECT_TRUE (button.isVisible());
    EXPECT_TRUE (button.isEnabled());
    EXPECT_EQ (button.getButtonText(), "AI layer");
    editor.write.songView.selected = 1;
    editor.refreshAiLayerButton();
    EXPECT_EQ (button.getButtonText(), "AI layer on this section");
    // Picked sections go before the selected one: section 1 is still selected, yet the text counts
    // the two picks.
    editor.write.songView.picked = { 0, 2 };
    editor.refreshAiLayerButton();
    EXPECT_EQ (button.getButtonText(), "AI layer on 2 sections");
    for (auto flag : { &SongView::edited, &SongView::rebuilding })
    {
        // Each flag is raised alone through its member pointer and lowered before the next, so
        // either one by itself is shown to disable the button.
        editor.write.songView.*flag = true;
        editor.refreshAiLayerButton();
        EXPECT_FALSE (button.isEnabled());
        editor.write.songView.*flag = false;
    }
    editor.refreshAiLayerButton();
    EXPECT_TRUE (button.isEnabled());

    // The song and its sections are still there, so the page alone hides the button.
    editor.setPage (sv::ui::Page::write);
    editor.refreshAiLayerButton();
    EXPECT_FALSE (button.isVisible());
}

TEST_F (Refresh, VoiceFeaturesRunTheCollectorAndWakeTheHelperOnTheStudio)
{
    // The starting count is taken from the editor as built, and the checks compare against it,
    // since the count is not zero by now.
    const int ticks = editor.drawSing.autoAdd.calls.count ("tick"); // the editor's own first poll ran it too
    editor.setPage (sv::ui::Page::write);
    editor.refreshVoiceFeatures();
    EXPECT_EQ (editor.drawSing.autoAdd.calls.count ("tick"), ticks + 1);
    EXPECT_TRUE (editor.write.songView.voiceOn);
    // On the write page the features are on but the helper is not asked for; the studio page below
    // does ask.
    EXPECT_FALSE (p.voice.pollWanted.load());
    editor.setPage (sv::ui::Page::studio);
    editor.refreshVoiceFeatures();
    EXPECT_TRUE (p.voice.pollWanted.load());

    svtest::ScopedEnv off ("SV_VOICE", nullptr);
    // The settings can switch the features on even without the variable, and the rest only makes
    // sense with them off, so the test is skipped in that case.
    if (editor.voiceOn())
        GTEST_SKIP() << "the settings turn the voice features on";
    // Still true from the studio refresh above, so it is cleared to show that a refresh with the
    // features off doesn't set it again.
    p.voice.pollWanted = false;
    editor.refreshVoiceFeatures();
    // The collector ticks even with the voice features off; only the song view's flag and the
    // helper's waking depend on them.
    EXPECT_EQ (editor.drawSing.autoAdd.calls.count ("tick"), ticks + 2);
    EXPECT_FALSE (editor.write.songView.voiceOn);
    EXPECT_FALSE (p.voice.pollWanted.load());
}

TEST_F (Refresh, TheVocalsTabsRefreshTheShownOne)
{
    // The tab is chosen before the page is shown. The call counters then tell which tab one
    // refreshPages() reached.
    editor.vocals.tab = sv::ui::VocalTab::createWithAi;
    editor.setPage (sv::ui::Page::vocals);
    editor.refreshPages();
    EXPECT_EQ (editor.voicePage.calls.count ("refresh"), 1);
    EXPECT_EQ (editor.drawSing.calls.count ("refresh"), 0);
    EXPECT_TRUE (editor.vocals.hub.rowsKey.isEmpty());

    // Cleared first, so that true below can only come from the refresh of the drawing tab.
    p.voice.pollWanted = false;
    editor.pageContext.showVocalTab (sv::ui::VocalTab::drawSing);
    editor.refreshPages();
    EXPECT_EQ (editor.drawSing.calls.count ("refresh"), 1);
    EXPECT_TRUE (p.voice.pollWanted.load());

    editor.pageContext.showVocalTab (sv::ui::VocalTab::yourVocals);
    editor.refreshPages();
    // The hub's key goes from empty to "0", the signature of no song and no vocals, which proves
    // that its refresh ran.
    EXPECT_EQ (editor.vocals.hub.rowsKey, "0");
    EXPECT_EQ (editor.voicePage.calls.count ("refresh") + editor.drawSing.calls.count ("refresh"), 2);

    editor.setPage (sv::ui::Page::studio);
    editor.refreshPages();
    // Still 2, one for each of the two pages: nothing on the vocals page is refreshed while the
    // studio is shown.
    EXPECT_EQ (editor.voicePage.calls.count ("refresh") + editor.drawSing.calls.count ("refresh"), 2);
}

TEST_F (Refresh, TheHubRebuildsItsRowsOnlyWhenTheVocalsChange)
{
    // Tracks 1 and 4 get the vocal flag and track 3 counts by its name, so the rows stand for
    // tracks 1, 3 and 4.
    open ("hub", { { "Keys" }, { "vocal (lead)", 2 }, { "Drums", 4, false, PartKind::drums }, { "vocal chops", 2 }, { "Vocal Chops", 2 } },
          [] (svtest::PluginSong& s)
          {
              s.infos[1].vocal = true;
              s.infos[4].vocal = true;
          });
    editor.vocals.tab = sv::ui::VocalTab::yourVocals;
    editor.setPage (sv::ui::Page::vocals);
    auto& hub = editor.vocals.hub;
    editor.refreshPages();
    ASSERT_EQ (hub.rows.size(), 3u);
    // Kept for its address: finding the same object after another refresh proves the rows were not
    // rebuilt.
    const auto* first = hub.rows[0].get();
    EXPECT_EQ (first->track, 1);
    EXPECT_EQ (hub.rows[1]->name, "vocal chops");

    // Lists a row's buttons that are both visible and children of the hub, in a fixed order, so
    // one text comparison checks which buttons exist and which don't.
    const auto shown = [&] (const VocalsHub::Row& row)
    {
        juce::StringArray names;
        for (const auto* b : { &row.chainButton, &row.padsButton, &row.tuneButton, &row.stackButton, &row.studioButton })
            if (b->isVisible() && b->getParentComponent() == &hub)
                names.add (b->getButtonText());
        return names.joinIntoString ("|");
    };
    EXPECT_EQ (shown (*hub.rows[0]), "Vocal chain|Stack it...|In Studio");
    EXPECT_EQ (shown (*hub.rows[1]), "Vocal chain|Chop pads|Stack it...|In Studio");
    EXPECT_EQ (shown (*hub.rows[2]), "Vocal chain|Stack it...|In Studio") << "'Vocal Chops' has no pads";
    auto& row = *hub.rows[1];
    EXPECT_TRUE ((bool) row.padsButton.getProperties()["primary"]);
    EXPECT_TRUE ((bool) row.stackButton.getProperties()["primary"]);
    EXPECT_FALSE ((bool) row.chainButton.getProperties()["primary"]);
    EXPECT_FALSE (row.studioButton.getWantsKeyboardFocus() || row.chainButton.getWantsKeyboardFocus());
    EXPECT_EQ (row.studioButton.getTooltip(), "Open it in the Studio: its sample, its sound and effects");

    // The same vocals keep their rows.
    editor.refreshPages();
    EXPECT_EQ (hub.rows[0].get(), first);

    // Tuned: a rebuild, and the tuned row gains "Auto-tune".
    editor.polled.trackInfos[1].tuned = true;
    // The tuned flag is part of the signature, so this refresh makes new rows. The earlier pointer
    // and row reference must not be used past it; the code below goes through hub.rows again.
    editor.refreshPages();
    EXPECT_EQ (shown (*hub.rows[0]), "Vocal chain|Auto-tune|Stack it...|In Studio");

    // The buttons act on their own row's track.
    hub.showMenu = [] (juce::PopupMenu, juce::Component&, std::function<void (int)>) {}; // no menu window in a test
    // triggerClick() only posts the click, so nothing has happened yet when it returns. The loop
    // below pumps messages until all three calls have arrived, or gives up after 500 rounds.
    hub.rows[0]->tuneButton.triggerClick();
    hub.rows[1]->padsButton.triggerClick();
    hub.rows[2]->stackButton.triggerClick();
    // The clicks are posted: a loaded machine may take longer than one short pump to deliver them.
    for (int i = 0; i < 500 && (hub.calls.count ("open") < 2 || hub.calls.count ("showStackMenu") < 1); ++i)
        sv::plugin::HeadlessHost::pumpMessages (10);
    // The refreshes below only reach the hub while its page and tab are shown, so the test stops
    // here if a click moved the editor away.
    ASSERT_EQ (editor.page, sv::ui::Page::vocals);
    ASSERT_EQ (editor.vocals.tab, sv::ui::VocalTab::yourVocals);
    EXPECT_EQ (hub.calls.last ("open"), "1, 3");
    EXPECT_EQ (hub.calls.count ("open"), 2);
    // The third row stands for track 4, so a button passes its track number and not its row.
    EXPECT_EQ (hub.calls.last ("showStackMenu"), "4");

    // Tiles: all off without a song; with an edit waiting only the two voice tiles stay on.
    editor.polled.editsPending = true;
    // The song stays open in this step, so the pending edit alone turns off all but the first two
    // tiles.
    editor.refreshPages();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (hub.tiles[i]->isEnabled(), i < 2) << i;
    editor.polled.editsPending = false;
    editor.refreshPages();
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE (hub.tiles[i]->isEnabled()) << i;
    // An empty status has no song and no tracks: the key falls back to "0", which differs from the
    // last one, so the rows are removed.
    editor.polled = {};
    editor.refreshPages();
    EXPECT_TRUE (hub.rows.empty());
    EXPECT_EQ (hub.rowsKey, "0");
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE (hub.tiles[i]->isEnabled()) << i;
}

TEST_F (Refresh, TheHubFillsItsVoicesFromTheHelper)
{
    // The helper on 127.0.0.1 offers three voices, one of them a prompt.
    svtest::NoProxyEnvironment noProxy;
    svtest::FakeHttpServer helper;
    helper.on ("/api/options", svtest::FakeReply::text (R"({ "voices": [ "V1", "V2.PROMPT", "V3" ], "tracks": [], "stages": [] })"));
    helper.on ("/api/jobs", svtest::FakeReply::text ("[]"));
    const auto connection = svtest::pluginTestFolder().getChildFile ("refresh-helper.json");
    // The port is known only once the fake server runs, so the connection file is written after
    // it, and the variable then points the client to that file.
    connection.replaceWithText ("{ \"port\": " + juce::String (helper.port()) + ", \"token\": \"tok_refresh-1\" }");
    svtest::ScopedEnv place ("SV_VOICE_HELPER_FILE", connection.getFullPathName().toRawUTF8());
    // Saved before the first refresh, so that filling the box has a saved voice to prefer over the
    // first in the list.
    sv::ui::settings::set ("voice", "V3");

    editor.vocals.tab = sv::ui::VocalTab::yourVocals;
    editor.setPage (sv::ui::Page::vocals);
    auto& hub = editor.vocals.hub;
    const auto until = juce::Time::getMillisecondCounter() + 20000;
    // The client works on its own thread. Each refresh asks it to poll and copies what it has so
    // far, so the loop has to keep refreshing, for 20 seconds at most.
    do
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        editor.refreshPages();
    } while (!hub.voiceCopy.connected && juce::Time::getMillisecondCounter() < until);
    ASSERT_TRUE (hub.voiceCopy.connected) << hub.voiceCopy.status;
    EXPECT_TRUE (p.voice.pollWanted.load());
    EXPECT_EQ (hub.voiceNames, (juce::StringArray{ "V1", "V3" }));
    ASSERT_EQ (hub.voiceBox.getNumItems(), 2);
    // Item ids are the index plus one, because a ComboBox uses id 0 for "nothing selected".
    EXPECT_EQ (hub.voiceBox.getItemId (1), 2);
    EXPECT_EQ (hub.voiceBox.getText(), "V3");
    EXPECT_TRUE (hub.chip.isVisible());
    // A connected helper turns both buttons off, whatever the machine, as in the table of
    // helperButtons() above.
    EXPECT_FALSE (hub.getButton.isVisible() || hub.openButton.isVisible()) << "never off Apple Silicon";

    // Once polling, the client keeps its own pace: the tick doesn't wake it again 30 times a second.
    const int polls = p.voice.pollsDone();
    for (int i = 0; i < 15; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        editor.refreshPages();
    }
    EXPECT_LE (p.voice.pollsDone() - polls, 1);

    // The snapshot is copied only when the client's counter moved.
    p.voice.setPollWanted (false);
    // With the client stopped, nothing but this test changes the snapshot and its counter from
    // here on.
    p.voice.stop();
    editor.refreshPages();
    const int seen = hub.voiceSeen;
    {
        const std::lock_guard<std::mutex> guard (p.voice.lock);
        // Changed without moving the counter, so the refresh must not notice: the hub keeps both
        // the counter it last saw and its old names.
        p.voice.snapshot.voices = { "quiet change" };
    }
    editor.refreshPages();
    EXPECT_EQ (hub.voiceSeen, seen);
    EXPECT_EQ (hub.voiceNames, (juce::StringArray{ "V1", "V3" }));

    // Gone from the helper: the first voice shows; the setting keeps its name. Disconnected: no chip.
    {
        const std::lock_guard<std::mutex> guard (p.voice.lock);
        p.voice.snapshot.voices = { "V1", "V2" };
        p.voice.snapshot.connected = false;
        // This time the counter moves, so the next refresh copies the snapshot, with its new names
        // and the lost connection.
        ++p.voice.snapshot.counter;
    }
    editor.refreshPages();
    // The new names differ from the filled ones, so the box is refilled, and V3 is no longer among
    // them, so the first is shown. The setting still says V3, and the box would return to it if
    // the helper offered it again.
    EXPECT_EQ (hub.voiceBox.getText(), "V1");
    EXPECT_EQ (sv::song::setting ("voice", {}).toString(), "V3");
    EXPECT_FALSE (hub.chip.isVisible());
}
} // namespace
