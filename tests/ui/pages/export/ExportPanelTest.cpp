// The export panel on the fake context: the stored choices read back within range, the choices kept
// when the folder question is cancelled, an export run on the fake's counted worker to its result,
// its drawing, and what closes it (and what doesn't while it exports).

#include "ui/pages/PageFixture.h"

#include "base/AudioIn.h"
#include "song/files/StemFile.h"
#include "ui/look/LookTestSupport.h"
#include "ui/pages/export/ExportPanel.h"
#include "ui/pages/export/ExportRules.h"
#include "ui/pages/export/HandOffRow.h"
#include "ui/widgets/WidgetKit.h"

namespace
{
using svtest::PageTest;

// Drives an ExportPanel, and the row that opens it, against a fake context whose song, folder and
// reveal come from the fixture. SetUp writes real, silent WAV files into a temporary folder, so an
// export reads and writes files on disk. A test picks choices through the switches' onPick, starts
// with choose() or the button, then pumps messages until busy falls or the reveal is recorded. The
// context's lambdas read the fixture's song when they are called, so a test changes what the panel
// sees by editing song.
struct TempFolder
{
    // createTempFile only picks an unused name; nothing is on disk until the constructor makes the
    // folder.
    juce::File dir = juce::File::createTempFile ("exportpanel");
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
};

/** The panel's world: a song "Night Drive" of tracks whose stems are short WAVs, the reveal recorded. */
class ExportPanelTest : public PageTest
{
protected:
    TempFolder temp;
    sv::song::job::Status song;
    juce::Array<juce::File> revealed;
    // The reveal hook is shared beyond this fixture, so the one in force is copied before SetUp
    // replaces it. Without TearDown putting it back, a later reveal would call a lambda holding a
    // dead fixture.
    std::function<void (const juce::File&)> keptReveal = sv::ui::fileHandOff().reveal;

    void SetUp() override
    {
        PageTest::SetUp();
        const auto folder = temp.dir.getChildFile ("Night Drive");
        song.songOpen = true;
        song.rendered.folder = folder;
        song.rendered.mix = stem (folder.getChildFile ("Night Drive - full mix.wav"));
        // The slash in "bass/808" can't be part of a file name; the export test expects that track
        // as "bass808".
        for (const char* name : { "drums", "bass/808", "keys" })
        {
            sv::song::TrackInfo info;
            info.name = name;
            // The source file is named by the count before push_back, so "bass/808" lives in
            // stems/1.wav and its slash never reaches this path.
            info.file =
                stem (folder.getChildFile ("stems").getChildFile (juce::String ((int) song.trackInfos.size()) + ".wav")).getFullPathName();
            song.trackInfos.push_back (info);
        }
        // Each call returns a fresh copy of song, so a later edit such as songOpen = false shows
        // at the next call.
        context.follow = [this] { return song; };
        context.exportStatus = [this] { return song; };
        // Captured by value, since the local folder ends with SetUp while the lambda lives on in
        // the context.
        context.folderOf = [folder] { return folder; };
        sv::ui::fileHandOff().reveal = [this] (const juce::File& f) { revealed.add (f); };
    }

    void TearDown() override { sv::ui::fileHandOff().reveal = keptReveal; }

    static juce::File stem (const juce::File& file)
    {
        juce::AudioBuffer<float> b (2, 480);
        // A new AudioBuffer's samples are not initialised, so they are cleared before being
        // written.
        b.clear();
        EXPECT_TRUE (sv::song::writeStem (file, b, 48000.0));
        return file;
    }

    // Runs the message loop in slices of 10 until done holds or the slices add up to timeoutMs.
    // The last call to done() catches a condition met during the final slice.
    static bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 20000)
    {
        for (int waited = 0; waited < timeoutMs && !done(); waited += 10)
            sv::plugin::HeadlessHost::pumpMessages (10);
        return done();
    }

    /** The panel with its folder question answered by answer (the cancelled dialog when empty). */
    std::unique_ptr<ExportPanel> panel (std::function<void()> close, const juce::File& answer, juce::File* askedAt = nullptr)
    {
        auto p = std::make_unique<ExportPanel> (context, std::move (close));
        p->setSize (1120, 760);
        p->chooseFolder = [answer, askedAt] (const juce::File& start, std::function<void (const juce::File&)> done)
        {
            if (askedAt != nullptr)
                *askedAt = start;
            done (answer);
        };
        return p;
    }
};

TEST_F (ExportPanelTest, StoredChoicesAreReadBackWithinRange)
{
    struct Case
    {
        // Kept as var so that a row can store text, a fraction or nothing. The text "2" must come
        // back as 0, not 2, while the number 0.5 comes back as 1.
        juce::var what, type, rate;
        int wantWhat, wantType, wantRate;
    } cases[] = {
        { 0, 0, 0, 0, 0, 0 }, { -1, 3, 2, 0, 3, 1 },      { 7, 9, -1, 3, 4, 0 }, // type 9: M4A, the last here
        { 2, 1, 1, 2, 1, 1 }, { "x", "2", 0.5, 0, 0, 1 }, { juce::var(), juce::var(), juce::var(), 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what.toString() + " " + c.type.toString() + " " + c.rate.toString());
        context.settings.clear();
        // A void first value stands for a whole row with nothing stored, so the panel meets an
        // empty settings map.
        if (!c.what.isVoid())
        {
            context.settings["exportWhat"] = c.what;
            context.settings["exportType"] = c.type;
            context.settings["exportRate"] = c.rate;
        }
        // Made only after the settings are filled, because the choices are checked straight after
        // construction.
        ExportPanel p (context, nullptr);
        EXPECT_EQ (p.what, c.wantWhat);
        EXPECT_EQ (p.type, c.wantType);
        EXPECT_EQ (p.rate, c.wantRate);
    }
    // A stored type is an index into this list, so the order matters: moving a label would change
    // what a saved number means. Five labels make 4 the highest index, which is where the stored 9
    // ends up.
    EXPECT_EQ (sv::ui::exporting::typeLabels().joinIntoString ("|"), "WAV 24-bit|WAV 16-bit|AIFF|FLAC|M4A");
}

TEST_F (ExportPanelTest, ACancelledFolderQuestionKeepsTheChoicesAndNothingElse)
{
    juce::File askedAt;
    auto p = panel (nullptr, {}, &askedAt);
    p->rateSwitch.onPick (1);
    p->whatSwitch.onPick (3);
    // triggerClick posts the click instead of running it, so the messages must be pumped before
    // anything is checked.
    p->exportButton.triggerClick();
    sv::plugin::HeadlessHost::pumpMessages (5);
    EXPECT_EQ ((int) context.settings["exportRate"], 1);
    EXPECT_EQ ((int) context.settings["exportWhat"], 3);
    EXPECT_EQ ((int) context.settings["exportType"], 0);
    // count() looks without adding the key, which reading through [] would do.
    EXPECT_EQ (context.settings.count ("exportFolder"), 0u);
    EXPECT_FALSE (p->busy);
    EXPECT_EQ (p->statusText, "");
    EXPECT_EQ (askedAt, juce::File::getSpecialLocation (juce::File::userMusicDirectory));

    // A stored folder that still exists is where the next question starts; a gone one is not.
    context.settings["exportFolder"] = temp.dir.getFullPathName();
    p->choose();
    EXPECT_EQ (askedAt, temp.dir);
    context.settings["exportFolder"] = temp.dir.getChildFile ("gone").getFullPathName();
    p->choose();
    EXPECT_EQ (askedAt, juce::File::getSpecialLocation (juce::File::userMusicDirectory));

    // No song: the button does nothing at all.
    song.songOpen = false;
    // The cancelled question above still saved its choices, so a map that stays empty after
    // choose() shows that it stopped before saving.
    context.settings.clear();
    p->choose();
    EXPECT_TRUE (context.settings.empty());
}

TEST_F (ExportPanelTest, AnExportRunsToItsResultAndRevealsItsFolder)
{
    const auto out = temp.dir.getChildFile ("picked");
    out.createDirectory();
    auto p = panel (nullptr, out);
    // Picks 1, 3 and 1 ask for the separate tracks, FLAC (index 3 of the labels) and 44.1 kHz, as
    // the files checked below show.
    p->whatSwitch.onPick (1);
    p->typeSwitch.onPick (3);
    p->rateSwitch.onPick (1);
    p->choose(); // what the export button does
    EXPECT_TRUE (p->busy);
    EXPECT_FALSE (p->exportButton.isEnabled());
    EXPECT_EQ (context.settings["exportFolder"].toString(), out.getFullPathName());

    // An assertion that ends the test, since the files and texts below mean nothing if the export
    // never finished.
    ASSERT_TRUE (pumpUntil ([&] { return !p->busy; }));
    EXPECT_EQ (p->statusText, "Done: 3 files exported.");
    EXPECT_TRUE (p->exportButton.isEnabled());
    const auto stems = out.getChildFile ("Night Drive");
    // The name is the track's place counted from 1, in two digits, then its name without the
    // slash.
    const auto second = sv::audioin::info (stems.getChildFile ("02 bass808.flac"));
    EXPECT_EQ (second.format, "FLAC file");
    EXPECT_EQ (second.sampleRate, 44100.0);
    // The 480 frames at 48 kHz last 10 ms, which is 480 * 44100 / 48000 = 441 frames after
    // resampling.
    EXPECT_EQ (second.frames, 441);
    // The reveal is waited for on its own, as busy falling doesn't promise that it has already
    // come.
    ASSERT_TRUE (pumpUntil ([&] { return revealed.size() == 1; }));
    EXPECT_EQ (revealed[0], stems);
    // One counted launch covers all three files.
    EXPECT_EQ (context.calls.count ("launchCounted"), 1);
}

TEST_F (ExportPanelTest, ClosingIsRefusedWhileItExportsButCancelAlwaysCloses)
{
    int closed = 0;
    const auto out = temp.dir.getChildFile ("picked");
    out.createDirectory();
    auto p = panel ([&] { ++closed; }, out);
    // Must use the size that panel() sets, or the points taken from it would miss the card and the
    // close box.
    const auto layout = sv::ui::exporting::layoutFor (1120, 760);
    // Calls mouseUp directly with a single, undragged click whose press and release share one
    // point in the panel's coordinates.
    const auto release = [&] (juce::Point<int> at)
    {
        const auto pos = at.toFloat();
        p->mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, {}, 1.0f, 0, 0, 0, 0, p.get(), p.get(),
                                      juce::Time::getCurrentTime(), pos, juce::Time::getCurrentTime(), 1, false));
    };
    const auto escape = juce::KeyPress (juce::KeyPress::escapeKey);

    struct Case
    {
        const char* name;
        std::function<bool()> act;
        // How many times the close callback must run. It only counts, so the same panel lives
        // through all the rows.
        int closes;
    } idle[] = {
        { "a release on the card",
          [&]
          {
              release (layout.card.getCentre());
              return false;
          },
          0 },
        { "a release on the close box",
          [&]
          {
              release (layout.closeBox.getCentre());
              return false;
          },
          1 },
        { "a release outside",
          [&]
          {
              release ({ 5, 5 });
              return false;
          },
          1 },
        { "a release below the card",
          [&]
          {
              // getBottom() is one past the card's last row, so this is the nearest point below it
              // that counts as outside.
              release ({ 560, layout.card.getBottom() });
              return false;
          },
          1 },
        { "shift escape", [&] { return p->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)); },
          0 },
        { "another key", [&] { return p->keyPressed (juce::KeyPress ('e')); }, 0 },
        { "escape", [&] { return p->keyPressed (escape); }, 1 },
    };
    for (const auto& c : idle)
    {
        SCOPED_TRACE (c.name);
        closed = 0;
        const bool used = c.act();
        EXPECT_EQ (closed, c.closes);
        // Only the key rows return something real; the mouse rows return a fixed false. A key must
        // be reported as used exactly when it closes the panel. The name is wrapped in std::string
        // to compare text, not pointers.
        if (c.name == std::string ("escape") || c.name == std::string ("shift escape") || c.name == std::string ("another key"))
            EXPECT_EQ (used, c.closes == 1);
    }

    closed = 0;
    p->choose();
    ASSERT_TRUE (p->busy);
    // While busy, Escape is also handed back as unused, not swallowed.
    EXPECT_FALSE (p->keyPressed (escape));
    release ({ 5, 5 });
    release (layout.closeBox.getCentre());
    EXPECT_EQ (closed, 0);
    p->cancelButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return closed == 1; }));
    // The owner removes it mid-export; the worker still finishes and reveals what it wrote.
    p.reset();
    // The panel is gone, so the recorded reveal is the one sign left that the worker ended.
    ASSERT_TRUE (pumpUntil ([&] { return revealed.size() == 1; }));
    // With nothing picked the choices are all 0, which gives a single WAV named after the song,
    // directly in the chosen folder.
    EXPECT_TRUE (out.getChildFile ("Night Drive.wav").existsAsFile());
}

TEST_F (ExportPanelTest, PaintsTheSongTheHintsAndTheBottomLineInItsColours)
{
    // Declared before the panel, so it is destroyed after it.
    SkyvendaleLookAndFeel look;
    look.applyTheme (2);
    auto p = panel (nullptr, {});
    p->setLookAndFeel (&look);
    const auto& t = *sv::ui::theme (2);
    const auto layout = sv::ui::exporting::layoutFor (1120, 760);
    // The strip where both the hint and the status are drawn. It repeats the panel's placement, so
    // moving that text means changing these numbers too.
    const juce::Rectangle<int> bottom (layout.rateSwitch.getX(), layout.rateSwitch.getBottom() + 6, layout.rateSwitch.getWidth(), 36);

    // The ink of a text box: its brightest pixel (the glyph stems are drawn in full).
    const auto inkOf = [&] (const svtest::Drawing& d, juce::Rectangle<int> box)
    {
        // Starts as transparent black with brightness 0, so any lit pixel replaces it.
        juce::Colour brightest;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                if (d.at (x, y).getPerceivedBrightness() > brightest.getPerceivedBrightness())
                    brightest = d.at (x, y);
        return brightest;
    };

    auto d = svtest::drawComponent (*p);
    // Texts are looked up without their spaces, so "Night Drive" is sought as "NightDrive".
    for (const char* text : { "EXPORT", "NightDrive", "WHAT", "FILETYPE", "SAMPLERATE" })
        EXPECT_NE (d.find (text), nullptr) << text;
    EXPECT_NE (d.find (sv::ui::exporting::whatHint (0).removeCharacters (" ")), nullptr);
    EXPECT_NE (d.find ("Fullquality."), nullptr);
    const auto hintInk = inkOf (d, bottom);
    // Proves that there is ink in the strip; an empty one would pass the accent check below.
    EXPECT_GT (hintInk.getPerceivedBrightness(), 0.3f);
    EXPECT_FALSE (svtest::near (hintInk, t.accentLight, 12)) << "the hint is not in the accent";

    p->whatSwitch.onPick (2);
    // Set by hand, so the status can be painted without running an export.
    p->statusText = "Exporting track 2 of 3...";
    d = svtest::drawComponent (*p);
    EXPECT_NE (d.find ("FILETYPE(FORTHEAUDIO)"), nullptr);
    EXPECT_NE (d.find ("Exportingtrack2of3..."), nullptr);
    EXPECT_EQ (d.find ("Fullquality."), nullptr);
    const auto statusInk = inkOf (d, bottom);
    EXPECT_TRUE (svtest::near (statusInk, t.accentLight, 12)) << "the status is in the accent: " << statusInk.toDisplayString (true);

    // Nothing but the drawing follows this change, so the panel must ask for the song as it
    // paints.
    song.songOpen = false;
    d = svtest::drawComponent (*p);
    EXPECT_NE (d.find ("Nosongyet"), nullptr);
    p->setLookAndFeel (nullptr);
}

TEST_F (ExportPanelTest, TheRowOpensOnePanelOverTheEditorAndOnlyWithASong)
{
    juce::Component editor;
    editor.setSize (1120, 760);
    HandOffRow row (context);
    editor.addAndMakeVisible (row);
    row.setBounds (editor.getLocalBounds());

    song.songOpen = false;
    row.openExport();
    EXPECT_EQ (row.exportPanel, nullptr);

    song.songOpen = true;
    row.openExport();
    ASSERT_NE (row.exportPanel, nullptr);
    // A plain pointer kept to tell the same panel from a replacement.
    auto* first = row.exportPanel.get();
    EXPECT_EQ (first->getParentComponent(), &editor);
    EXPECT_EQ (first->getBounds(), editor.getLocalBounds());
    row.openExport();
    EXPECT_EQ (row.exportPanel.get(), first) << "an open panel stays";

    // Nothing resizes the panel directly; it must follow from the editor and the row changing
    // size.
    editor.setSize (900, 600);
    row.setBounds (editor.getLocalBounds());
    EXPECT_EQ (first->getBounds(), editor.getLocalBounds());

    first->onClose();
    EXPECT_EQ (row.exportPanel.get(), first) << "removed after the event that closed it, not inside it";
    ASSERT_TRUE (pumpUntil ([&] { return row.exportPanel == nullptr; }));
}
} // namespace
