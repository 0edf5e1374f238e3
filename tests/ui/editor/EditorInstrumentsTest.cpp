// The sound page's instruments: the one-shot menu's model and the capture's verdict as tables, the
// take's file read back, and the click actions on an editor built headless over the processor's
// harness, driven through their result handlers (no menu or dialog opens here).

#include "plugin/PluginTestEnvironment.h"

#include "plugin/ProcessorPeers.h"
#include "song/files/AppFolder.h"
#include "song/library/Library.h"
#include "song/library/PackSources.h"
#include "ui/SkyvendaleEditor.h"
#include "ui/pages/sound/VoiceCapture.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

namespace
{
using sv::plugin::HeadlessHost;
using sv::song::LibraryEntry;
using sv::song::LoopKind;
using sv::song::SampleKind;

// The host is prepared at this rate and the test tones are built and written at it, so a captured
// take holds the same number of samples as the audio that was fed in. Tests that need another rate
// pass it themselves.
constexpr double rate = 48000.0;

// The defaults describe a sample the menu keeps: a melodic shot with no tempo and no loop kind. A
// test changes one argument to make an entry that should be dropped. The file need not exist,
// since the model tests work on the path text alone.
LibraryEntry entry (const juce::String& path, const juce::String& pack, SampleKind kind = SampleKind::melodicShot, double bpm = 0.0,
                    LoopKind loop = LoopKind::none)
{
    LibraryEntry e;
    e.path = path;
    e.pack = pack;
    e.kind = kind;
    e.bpm = bpm;
    e.loopKind = loop;
    return e;
}

/** Every pack on, as the sources panel's defaults have the user's folders. */
std::set<std::pair<int, juce::String>> allOn (const std::vector<sv::ui::OneShotCandidate>& candidates)
{
    return sv::ui::oneShotPacks (candidates);
}

// Runs the menu's three steps in order: filter the entries to candidates, group them by pack, then
// number them as items. With all packs switched on, nothing is lost in the grouping, so a test
// sees just the filter, the order and the numbering.
sv::ui::OneShotMenuModel modelOf (const std::vector<LibraryEntry>& entries, bool samplerOn = false)
{
    const auto candidates = sv::ui::oneShotCandidates (entries);
    return sv::ui::oneShotMenuModel (sv::ui::groupOneShots (candidates, allOn (candidates)), samplerOn);
}

/** Tone bursts (syllables with short gaps) of seconds at peak, both channels. */
juce::AudioBuffer<float> syllables (double seconds, float peak)
{
    const int n = (int) (seconds * rate);
    juce::AudioBuffer<float> b (2, n);
    b.clear();
    // At 48 kHz a period is 16800 samples, of which the first 9600 sound and the other 7200 stay
    // at the zeros written by clear(). Three seconds are 144000 samples: eight whole periods and
    // one last burst, so nine syllables.
    const int period = (int) (0.35 * rate), on = (int) (0.2 * rate);
    for (int i = 0; i < n; ++i)
    {
        const int at = i % period;
        if (at >= on)
            continue;
        // Time counts from the start of the burst, so each syllable begins at the same phase. The
        // half-sine envelope rises from 0 to 1 at sample 4800 and falls back towards 0 at 9600,
        // which keeps the burst edges free of clicks.
        const double t = at / rate;
        const double envelope = std::sin (juce::MathConstants<double>::pi * at / on);
        const auto s = (float) (peak * envelope * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t));
        b.setSample (0, i, s);
        // The right channel is quieter, so the take's peak is on the left and the two channels can
        // be told apart.
        b.setSample (1, i, s * 0.8f);
    }
    return b;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.getParentDirectory().createDirectory();
    // A JUCE file output stream opens an existing file at its end, so a file left from an earlier
    // run would be appended to instead of replaced.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    juce::WavAudioFormat wav;
    // The writer takes over the stream, which is why the unique_ptr lets go of it on the next
    // line; keeping both owners would delete it twice. The WAV header is finished when the writer
    // is destroyed, so the file is complete once this function returns.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

/** A plucked note of a second, which the sampler takes as a layer. */
juce::AudioBuffer<float> note()
{
    juce::AudioBuffer<float> b (2, (int) rate);
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        // The decay takes the level from 0.5 down to about 0.025 (0.5 times e to the -3) by the
        // end of the second, a clear attack with a tail.
        const auto s = (float) (0.5 * std::exp (-3.0 * i / rate) * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate));
        b.setSample (0, i, s);
        b.setSample (1, i, s);
    }
    return b;
}

// Where the button's takes are expected. Rig empties this folder when it is built, so the files a
// test counts there come from that test.
juce::File recordings()
{
    return sv::song::appFolder().getChildFile ("Recordings");
}

// The facts the tests check about a saved take. The zero defaults are what readTake returns for a
// file it can't open, so an unreadable take fails the checks for 24 bits and two channels instead
// of crashing.
struct TakeFile
{
    int bits = 0, channels = 0;
    double sampleRate = 0.0;
    float peak = 0.0f;
    juce::int64 length = 0;
};

TakeFile readTake (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader owns the stream from here; the true argument also has the stream deleted when the
    // file is not a readable WAV.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return { (int) reader->bitsPerSample, (int) reader->numChannels, reader->sampleRate, sv::ui::capturePeak (audio, audio.getNumSamples()),
             reader->lengthInSamples };
}

//==================================================================================================
// The one-shot menu's model

TEST (OneShotMenu, KeepsOnlyMelodicOneShotsWithoutTempoLoopsFillsOrDrums)
{
    // Apart from the two kept entries, each row breaks one rule: a folder name, a word in the file
    // name, a tempo, a loop kind or a drum kind. Every entry is passed in alone, so the candidate
    // count is 1 or 0 and a failure names the path at fault.
    const struct
    {
        LibraryEntry e;
        bool kept;
    } cases[] = {
        { entry ("/s/Keys/Bell C.wav", "Keys"), true },
        { entry ("/s/Keys/Sub 808.wav", "Keys", SampleKind::bass808), true },
        { entry ("/s/LOOPS/Bell.wav", "Keys"), false }, // any letter case
        { entry ("/s/Keys/Bell Fill.wav", "Keys"), false },
        { entry ("/s/Drums/Bell.wav", "Keys"), false },
        { entry ("/s/Keys/Bell 120.wav", "Keys", SampleKind::melodicShot, 120.0), false },
        { entry ("/s/Keys/Bell.wav", "Keys", SampleKind::melodicShot, 0.0, LoopKind::keys), false },
        { entry ("/s/Keys/Kick.wav", "Keys", SampleKind::kick), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sv::ui::oneShotCandidates ({ c.e }).size(), c.kept ? 1u : 0u) << c.e.path;
}

TEST (OneShotMenu, FindsTheSourceOfSlashAndBackslashPathsAndKeepsOnlyPacksSwitchedOn)
{
    const auto candidates = sv::ui::oneShotCandidates ({
        entry ("C:\\Users\\me\\WAVS\\Samples\\Rhodes\\Tine.wav", "Rhodes"),
        entry ("/home/me/wavs/samples/Rhodes/Tine 2.wav", "Rhodes"),
        entry ("D:\\Splice\\Pads\\Air.wav", "Pads"),
        entry ("/music/Mine/Hum.wav", "Mine"),
    });
    // The source is read from the folders in the path: 1 for WAVS/Samples in either letter case
    // and with either slash, 0 for the Splice folder, 2 for anything else. The two Rhodes files
    // share source and pack, so four candidates make three packs.
    ASSERT_EQ (candidates.size(), 4u);
    EXPECT_EQ (candidates[0].source, 1);
    EXPECT_EQ (candidates[1].source, 1);
    EXPECT_EQ (candidates[2].source, 0);
    EXPECT_EQ (candidates[3].source, 2);
    EXPECT_EQ (sv::ui::oneShotPacks (candidates).size(), 3u);

    // Pack switches are looked up by source number and pack name together. If the menu numbered
    // sources differently from PackSources, a pack switched on in one place would be missing in
    // the other.
    for (const auto& c : candidates)
        EXPECT_EQ (c.source, (int) sv::song::PackSources::kindOf (c.path)) << c.path;

    // Pads is left out of the set of switched-on packs, so its file disappears, while both Rhodes
    // files land in one group despite their different path styles.
    const auto grouped = sv::ui::groupOneShots (candidates, { { 1, "Rhodes" }, { 2, "Mine" } });
    ASSERT_EQ (grouped.size(), 2u);
    EXPECT_EQ (grouped.at ("Rhodes").size(), 2);
    EXPECT_EQ (grouped.count ("Pads"), 0u);
}

TEST (OneShotMenu, OrdersPacksByCaseAndFilesIgnoringItAndNumbersTheItemsAfterTwoEmptyPaths)
{
    // "Bass" and "bass" stay two packs, and the capital sorts first although the lower-case one is
    // listed first here. The expected ids run on across packs: 2, 3 and 4 in Bass, then 5 in bass.
    const auto model = modelOf ({ entry ("/s/bass/b_low.wav", "bass"), entry ("/s/Bass/zeta.wav", "Bass"),
                                  entry ("/s/Bass/Alpha.wav", "Bass"), entry ("/s/Bass/beta.wav", "Bass") });
    EXPECT_EQ (model.header, "Play a one-shot across the keyboard");
    EXPECT_FALSE (model.offItem);
    EXPECT_TRUE (model.notice.isEmpty());
    ASSERT_EQ (model.packs.size(), 2u);
    EXPECT_EQ (model.packs[0].title, "Bass   (3)");
    EXPECT_EQ (model.packs[1].title, "bass   (1)");
    ASSERT_EQ (model.packs[0].items.size(), 3u);
    const char* texts[] = { "Alpha", "beta", "zeta" };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (model.packs[0].items[(size_t) i].text, texts[i]);
        EXPECT_EQ (model.packs[0].items[(size_t) i].id, 2 + i);
    }
    EXPECT_EQ (model.packs[1].items[0].text, "b low"); // the display name
    // An item's id is the index of its path. Ids 0 (menu dismissed) and 1 (sampler off) name no
    // file, so two empty paths hold their places: 2 + 4 files = 6.
    ASSERT_EQ (model.paths.size(), 6);
    EXPECT_TRUE (model.paths[0].isEmpty() && model.paths[1].isEmpty());
    EXPECT_EQ (model.paths[2], "/s/Bass/Alpha.wav");
    EXPECT_EQ (model.paths[5], "/s/bass/b_low.wav");
}

TEST (OneShotMenu, SortsFilesAsACaseBlindComparisonDoes)
{
    // The names are chosen for where case folding matters. "_" and "[" lie between the capital and
    // small letters in ASCII, so "b_low" against "bZ" comes out differently when folding to upper
    // or to lower case. "Ba" and "BA" compare equal, and the accented letter is outside ASCII.
    juce::StringArray names{ "/p/b_low.wav", "/p/bZ.wav", "/p/Ba.wav",
                             "/p/b[1].wav",  "/p/BA.wav", juce::String (juce::CharPointer_UTF8 ("/p/\xc3\xa9.wav")),
                             "/p/E.wav",     "/p/a.wav" };
    std::vector<LibraryEntry> entries;
    for (const auto& name : names)
        entries.push_back (entry (name, "P"));
    const auto candidates = sv::ui::oneShotCandidates (entries);
    auto grouped = sv::ui::groupOneShots (candidates, allOn (candidates)).at ("P");
    // The expected order comes from JUCE's own comparison. The sort is stable, so "Ba" must stay
    // ahead of "BA" as in the input; the grouping has to keep the order of equal names too.
    std::stable_sort (names.begin(), names.end(),
                      [] (const juce::String& a, const juce::String& b) { return a.compareIgnoreCase (b) < 0; });
    EXPECT_EQ (grouped, names) << grouped.joinIntoString (" ");
}

TEST (OneShotMenu, ListsThreeHundredOfABigPackAndCountsTheRest)
{
    std::vector<LibraryEntry> entries;
    // The numbers are padded to three digits, which makes alphabetical order the same as numeric
    // order.
    for (int i = 0; i < 305; ++i)
        entries.push_back (entry ("/s/Big/tone " + juce::String (i).paddedLeft ('0', 3) + ".wav", "Big"));
    const auto model = modelOf (entries, true);
    EXPECT_TRUE (model.offItem);
    ASSERT_EQ (model.packs.size(), 1u);
    EXPECT_EQ (model.packs[0].items.size(), 300u);
    EXPECT_EQ (model.packs[0].more, "(5 more in this pack)");
    EXPECT_TRUE (model.packs[0].title.endsWith ("   (305)"));
    // The five files beyond the limit get neither an item nor a path: 2 empty paths + 300 files =
    // 302. The title still counts all 305.
    EXPECT_EQ (model.paths.size(), 302);

    // The one entry lies in a loops folder, so it is filtered out and the model carries a notice
    // in place of packs.
    const auto empty = modelOf ({ entry ("/s/Loops/x.wav", "L") }, false);
    EXPECT_TRUE (empty.packs.empty());
    EXPECT_EQ (empty.notice, "No melodic one-shots found in your sample folders");
}

TEST (OneShotMenu, TheMenuShowsTheModelAndAResultPicksOffALoadOrNothing)
{
    auto model = modelOf ({ entry ("/s/Big/tone.wav", "Big") }, true);
    // Set by hand so that the greyed last line of a submenu can be checked without building a pack
    // of over 300 files.
    model.packs[0].more = "(7 more in this pack)";
    const auto menu = sv::ui::sound::SoundPage::oneShotMenu (model);
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_TRUE (it.getItem().isSectionHeader);
    EXPECT_EQ (it.getItem().text, "Play a one-shot across the keyboard");
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().itemID, 1);
    EXPECT_EQ (it.getItem().text, "Off: back to the built-in instrument");
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "Big   (1)");
    ASSERT_NE (it.getItem().subMenu, nullptr);
    juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu);
    ASSERT_TRUE (sub.next());
    EXPECT_EQ (sub.getItem().itemID, 2);
    EXPECT_EQ (sub.getItem().text, "tone");
    ASSERT_TRUE (sub.next());
    EXPECT_FALSE (sub.getItem().isEnabled);
    EXPECT_EQ (sub.getItem().text, "(7 more in this pack)");
    EXPECT_FALSE (it.next());

    // With three paths, 2 is the one valid file index. A result of 3 is just past the end and -1
    // is below the range; both must be ignored and not used as an index.
    const struct
    {
        int result, paths;
        sv::ui::OneShotChoice choice;
    } cases[] = {
        { 0, 3, sv::ui::OneShotChoice::nothing },        { 1, 3, sv::ui::OneShotChoice::samplerOff },
        { 2, 3, sv::ui::OneShotChoice::loadInstrument }, { 3, 3, sv::ui::OneShotChoice::nothing },
        { -1, 3, sv::ui::OneShotChoice::nothing },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sv::ui::oneShotChoice (c.result, c.paths), c.choice) << c.result;
}

//==================================================================================================
// The capture's verdict and its file

TEST (VoiceCapture, JudgesLengthAndLevelForEachBuildKind)
{
    const auto standaloneSilence = "no sound came in: Options > Audio settings, pick your mic and untick Mute audio input";
    const auto pluginSilence = "no sound came in: set Brakkensol's sidechain (audio from) to your mic's track";
    // An accepted take gets the gain that brings its peak to 0.9: 0.9 / 0.5 = 1.8, 0.9 / 0.45 = 2
    // and 0.9 / 0.003 = 300. A refused take has a sentence and a gain of 0. The rows sit on both
    // sides of each limit: 14399 against 14400 samples, and a peak of 0.0029 against 0.003.
    const struct
    {
        int count;
        double rate;
        float peak;
        bool standalone;
        juce::String sentence;
        float gain;
    } cases[] = {
        { 9600, 48000.0, 0.5f, true, "too short: record at least a second", 0.0f },
        { 14399, 48000.0, 0.5f, false, "too short: record at least a second", 0.0f },
        { 13230, 44100.0, 0.5f, true, {}, 1.8f }, // 0.3 s at 44.1 kHz, the fraction dropped
        { 14400, 48000.0, 0.0029f, true, standaloneSilence, 0.0f },
        { 14400, 48000.0, 0.0f, false, pluginSilence, 0.0f },
        { 96000, 48000.0, 0.45f, false, {}, 2.0f },
        { 96000, 48000.0, 0.003f, true, {}, 300.0f },
    };
    for (const auto& c : cases)
    {
        const auto verdict = sv::ui::judgeCapture (c.count, c.rate, c.peak, c.standalone);
        EXPECT_EQ (verdict.sentence, c.sentence) << c.count;
        EXPECT_NEAR (verdict.gain, c.gain, 1.0e-3f) << c.count;
    }
    EXPECT_EQ (sv::ui::chopsSentence (0), "couldn't find syllables in it: try singing with short gaps");
    EXPECT_EQ (sv::ui::chopsSentence (7), "7 chops from your recording (saved in Music > Brakkensol > Recordings)");
}

TEST (VoiceCapture, PeakReadsOnlyTheCountAndIsZeroForACleanBuffer)
{
    juce::AudioBuffer<float> take (2, 100);
    take.clear();
    EXPECT_EQ (sv::ui::capturePeak (take, 100), 0.0f);
    // A negative sample on the second channel shows that the peak is an absolute value over both
    // channels.
    take.setSample (1, 10, -0.4f);
    take.setSample (0, 50, 0.7f);
    // A count of 50 covers samples 0 to 49, so the 0.7 at index 50 is not seen yet. The count of
    // 1000 below is larger than the buffer and must be held to its 100 samples.
    EXPECT_FLOAT_EQ (sv::ui::capturePeak (take, 50), 0.4f);
    EXPECT_FLOAT_EQ (sv::ui::capturePeak (take, 1000), 0.7f);
}

TEST (VoiceCapture, SavesA24BitStereoFileAndTwoTakesOfOneSecondGetTwoNames)
{
    const auto folder = svtest::pluginTestFolder().getChildFile ("capture-files");
    folder.deleteRecursively();
    auto take = syllables (0.5, 0.9f);
    // JUCE counts months from 0, so this is 31 January, as the expected file name shows. Both
    // saves get the same time on purpose: the second would otherwise have the first one's name and
    // overwrite it.
    const juce::Time when (2026, 0, 31, 14, 5, 9);
    const auto first = sv::ui::saveRecording (folder, take, 44100.0, when);
    const auto second = sv::ui::saveRecording (folder, take, 44100.0, when);
    EXPECT_EQ (first.getFileName(), "vocal 2026-01-31 14.05.09.wav");
    ASSERT_TRUE (second.existsAsFile());
    EXPECT_NE (first, second);
    for (const auto& file : { first, second })
    {
        const auto read = readTake (file);
        EXPECT_EQ (read.bits, 24);
        EXPECT_EQ (read.channels, 2);
        EXPECT_EQ (read.sampleRate, 44100.0);
        EXPECT_EQ (read.length, take.getNumSamples());
        EXPECT_NEAR (read.peak, sv::ui::capturePeak (take, take.getNumSamples()), 1.0e-5f); // 24-bit steps
    }
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 2); // no temporary left

    // A plain file stands where a parent folder would be needed, so the Recordings folder can't be
    // created and the save must answer with an empty File. This comes after the count of two files
    // above, which "a file" would upset.
    const auto blocked = folder.getChildFile ("a file");
    blocked.replaceWithText ("x");
    EXPECT_EQ (sv::ui::saveRecording (blocked.getChildFile ("Recordings"), take, rate, when), juce::File());
}

//==================================================================================================
// The click actions on an editor

struct Rig
{
    // Builds a prepared processor with an editor on it, as a standalone app unless told otherwise.
    // The wrapper kind matters because it decides whether there is an input to record from and
    // which sentence a silent take gets.
    explicit Rig (juce::AudioProcessor::WrapperType kind = juce::AudioProcessor::wrapperType_Standalone) : host (kind)
    {
        host.prepare (rate, 512);
        editor = std::make_unique<SkyvendaleEditor> (p);
        // Replaces the page's clock with a number the test moves by hand, so the eight seconds of
        // a note pass without waiting. The lambda holds this Rig's address, so a Rig must stay
        // where it was built.
        editor->soundPage.soundClock = [this] { return clock; };
        recordings().deleteRecursively();
    }

    ~Rig()
    {
        // The editor works on the processor, so it has to go first. Leaving it to the member
        // destructors would be too late, because host.destroy() runs in this body before they do.
        editor.reset();
        host.destroy(); // waits for the workers
    }

    /** Turns the message loop until done says so (at most 30 s, for a sanitised build's chops). */
    template <typename Done> bool waitFor (Done done)
    {
        // Workers hand their results back through the message loop, so waiting has to pump it; a
        // plain sleep would never let them arrive. 3000 turns of 10 ms make the 30 seconds, and
        // the last call to done tells success from a timeout.
        for (int i = 0; i < 3000 && !done(); ++i)
            HeadlessHost::pumpMessages (10);
        return done();
    }

    /** Captures audio through the audio callback, block by block, from the chop menu's "Record now". */
    void sing (const juce::AudioBuffer<float>& audio)
    {
        editor->soundPage.chopMenuChosen (1);
        for (int at = 0; at < audio.getNumSamples(); at += 512)
        {
            // The last block is cut to what is left: 144000 samples are 281 blocks of 512 and one
            // of 128.
            const int n = std::min (512, audio.getNumSamples() - at);
            juce::AudioBuffer<float> block (2, n);
            block.copyFrom (0, 0, audio, 0, at, n);
            block.copyFrom (1, 0, audio, 1, at, n);
            host.process (n, {}, &block);
        }
    }

    float keyMode() const { return p.parameters.getRawParameterValue ("keymode")->load(); }
    // Tests set this before an action so that a fall to 0 shows the action really switched to play
    // mode; starting from 0 would prove nothing.
    void chordMode() { p.parameters.getParameter ("keymode")->setValueNotifyingHost (1.0f); }

    juce::Array<juce::File> takes() const { return recordings().findChildFiles (juce::File::findFiles, false, "*.wav"); }

    // The order of these members matters: p is bound to the host's processor while the Rig is
    // constructed, so host must be declared before it.
    HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();
    std::unique_ptr<SkyvendaleEditor> editor;
    juce::uint32 clock = 1000;
};

// Flattens a menu to one line, such as "1 Record now | 3 (off) ...", so ids, order, texts and the
// disabled state are compared at once.
juce::String itemTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (juce::String (it.getItem().itemID) + (it.getItem().isEnabled ? " " : " (off) ") + it.getItem().text);
    return texts.joinIntoString (" | ");
}

TEST (ChopMyVocal, TheMenuOffersTheMicOnlyWithAnInputAndStartingACaptureEmptiesTheNote)
{
    EXPECT_EQ (itemTexts (sv::ui::sound::SoundPage::chopMenu (true)), "1 Record now (from your mic) | 2 From a file...");
    EXPECT_EQ (itemTexts (sv::ui::sound::SoundPage::chopMenu (false)),
               "3 (off) Record in your DAW, then drop the file here | 2 From a file...");
    {
        Rig plugin (juce::AudioProcessor::wrapperType_VST3);
        EXPECT_EQ (plugin.p.getTotalNumInputChannels(), 0); // so its menu is the second
    }

    Rig rig;
    rig.editor->soundPage.showSoundNote ("an old sentence");
    // An old note and an old length are planted first, so the checks below show that starting a
    // capture clears both.
    svtest::takesOf (rig.p).voiceTakeLength = 777;
    rig.editor->soundPage.chopMenuChosen (1);
    EXPECT_TRUE (svtest::takesOf (rig.p).voiceTakeOn.load());
    EXPECT_EQ (svtest::takesOf (rig.p).voiceTakeLength.load(), 0);
    EXPECT_TRUE (rig.editor->soundPage.soundNote.isEmpty());
    EXPECT_TRUE (rig.editor->soundPage.vocalCaptureStarted);
    rig.editor->soundPage.chopMenuChosen (0); // dismissed: nothing
    EXPECT_TRUE (svtest::takesOf (rig.p).voiceTakeOn.load());
}

TEST (ChopMyVocal, ACaptureIsSavedAtPeakPointNineChoppedAndToldForEightSeconds)
{
    Rig rig;
    rig.chordMode();
    // The peak of 0.45 gets a gain of 2, which is where the 0.9 read back from the file comes
    // from.
    rig.sing (syllables (3.0, 0.45f));
    EXPECT_GT (svtest::takesOf (rig.p).voiceTakeLength.load(), (int) (2.9 * rate));
    rig.editor->soundPage.chopVocalButton.setButtonText ("0:03 stop"); // as the poll shows a running capture

    // The same button method both offers the menu and ends a running capture. The judging, saving
    // and chopping finish later, so the test waits for the note before it looks at any file.
    rig.editor->soundPage.chopMyVocal(); // the click while it runs ends it
    EXPECT_FALSE (svtest::takesOf (rig.p).voiceTakeOn.load());
    EXPECT_EQ (rig.editor->soundPage.chopVocalButton.getButtonText(), "Chop my vocal"); // at once
    ASSERT_TRUE (rig.waitFor ([&] { return rig.editor->soundPage.soundNote.isNotEmpty(); }));

    const auto takes = rig.takes();
    ASSERT_EQ (takes.size(), 1);
    EXPECT_TRUE (takes[0].getFileName().startsWith ("vocal "));
    const auto read = readTake (takes[0]);
    EXPECT_EQ (read.bits, 24);
    EXPECT_EQ (read.channels, 2);
    EXPECT_EQ (read.sampleRate, rate);
    EXPECT_NEAR (read.peak, 0.9f, 1.0e-3f);

    EXPECT_TRUE (rig.editor->soundPage.soundNote.endsWith (" chops from your recording (saved in Music > Brakkensol > Recordings)"))
        << rig.editor->soundPage.soundNote;
    EXPECT_TRUE (rig.p.sounds.samplerIsOn());
    EXPECT_EQ (rig.keyMode(), 0.0f);

    EXPECT_EQ (rig.editor->soundPage.shownSoundNote(), rig.editor->soundPage.soundNote);
    // The note was set with the clock at 1000, so it runs until 9000: at 8999 it still shows and
    // at 9000 it is gone.
    rig.clock += 7999;
    EXPECT_TRUE (rig.editor->soundPage.shownSoundNote().isNotEmpty());
    rig.clock += 1; // gone without another click
    EXPECT_TRUE (rig.editor->soundPage.shownSoundNote().isEmpty());
}

TEST (ChopMyVocal, ShortOrSilentCapturesSayWhyForTheBuildAndSaveNothing)
{
    const struct
    {
        juce::AudioProcessor::WrapperType kind;
        int samples;
        float level;
        juce::String sentence;
    } cases[] = {
        { juce::AudioProcessor::wrapperType_Standalone, 9600, 0.5f, "too short: record at least a second" },
        { juce::AudioProcessor::wrapperType_Standalone, 48000, 0.0f,
          "no sound came in: Options > Audio settings, pick your mic and untick Mute audio input" },
        { juce::AudioProcessor::wrapperType_VST3, 48000, 0.002f,
          "no sound came in: set Brakkensol's sidechain (audio from) to your mic's track" },
    };
    for (const auto& c : cases)
    {
        Rig rig (c.kind);
        // The capture has to start before the buffer is filled by hand, because starting sets the
        // length back to 0 and would discard the samples.
        rig.editor->soundPage.chopMenuChosen (1);
        // Filled as the audio side fills it (a plug-in here has no input to fill it from).
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (svtest::takesOf (rig.p).voiceTakeBuffer.getWritePointer (ch), c.level, c.samples);
        svtest::takesOf (rig.p).voiceTakeLength = c.samples;
        rig.editor->soundPage.chopMyVocal();
        EXPECT_TRUE (rig.waitFor ([&] { return rig.editor->soundPage.soundNote.isNotEmpty(); }));
        EXPECT_EQ (rig.editor->soundPage.soundNote, c.sentence);
        EXPECT_EQ (rig.editor->soundPage.soundNoteUntil, rig.clock + 8000);
        // Gives a save that was wrongly started time to finish, so the empty folder below means
        // something.
        HeadlessHost::pumpMessages (20);
        EXPECT_TRUE (rig.takes().isEmpty());
    }
}

TEST (ChopMyVocal, AFullBufferEndsACaptureStartedHereAsTheClickDoesAndNoOtherOne)
{
    Rig rig;
    auto& buffer = svtest::takesOf (rig.p).voiceTakeBuffer;
    const int size = buffer.getNumSamples();
    ASSERT_EQ (size, (int) (60 * rate));

    // Another page's capture that stops itself is not this button's.
    svtest::takesOf (rig.p).voiceTakeOn = true;
    // Switching the flag directly skips the button's menu, so vocalCaptureStarted stays false and
    // the check must leave this capture alone.
    svtest::takesOf (rig.p).voiceTakeOn = false;
    rig.editor->soundPage.checkVocalCapture();
    HeadlessHost::pumpMessages (20);
    EXPECT_TRUE (rig.editor->soundPage.soundNote.isEmpty());

    rig.editor->soundPage.chopMenuChosen (1);
    const auto sung = syllables (3.0, 0.3f);
    buffer.clear();
    // The singing is placed to end right where the recorded part will end, 600 samples before the
    // end of the buffer; the rest is silence.
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, size - 600 - sung.getNumSamples(), sung, ch, 0, sung.getNumSamples());
    // Leaves room for one block but not for two: the first 512 samples leave 88 free, and the
    // second block is cut to those 88. The length therefore stops at exactly the buffer's size.
    svtest::takesOf (rig.p).voiceTakeLength = size - 600;
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    rig.host.process (512, {}, &block);
    rig.editor->soundPage.checkVocalCapture(); // still room: nothing yet
    EXPECT_TRUE (svtest::takesOf (rig.p).voiceTakeOn.load());
    rig.host.process (512, {}, &block); // fills it: the audio side stops
    EXPECT_FALSE (svtest::takesOf (rig.p).voiceTakeOn.load());
    EXPECT_EQ (svtest::takesOf (rig.p).voiceTakeLength.load(), size);

    rig.editor->soundPage.checkVocalCapture();
    EXPECT_FALSE (rig.editor->soundPage.vocalCaptureStarted);
    ASSERT_TRUE (rig.waitFor ([&] { return rig.editor->soundPage.soundNote.isNotEmpty(); }));
    EXPECT_TRUE (rig.editor->soundPage.soundNote.contains ("chops from your recording")) << rig.editor->soundPage.soundNote;
    ASSERT_EQ (rig.takes().size(), 1);
    const auto read = readTake (rig.takes()[0]);
    EXPECT_EQ (read.length, size);
    // The voice peaks at 0.3, so the gain of 3 brings it to 0.9 here as well.
    EXPECT_NEAR (read.peak, 0.9f, 1.0e-3f);

    // With the note emptied, a second check that ended the same capture again would fill it once
    // more. The cleared vocalCaptureStarted flag prevents that.
    rig.editor->soundPage.soundNote.clear();
    rig.editor->soundPage.checkVocalCapture(); // once only
    HeadlessHost::pumpMessages (20);
    EXPECT_TRUE (rig.editor->soundPage.soundNote.isEmpty());
}

TEST (ChopMyVocal, AFileIsChoppedQuietlyAndAFolderOrMissingFileChangesNothing)
{
    Rig rig;
    const auto vocal = svtest::pluginTestFolder().getChildFile ("vocal to chop.wav");
    writeWav (vocal, syllables (3.0, 0.5f));

    rig.chordMode();
    // A folder and a missing file are tried first, while the sampler is still off, so a job or a
    // switched-on sampler could come from nothing else.
    rig.editor->soundPage.vocalFileChosen (vocal.getParentDirectory());
    rig.editor->soundPage.vocalFileChosen (vocal.getSiblingFile ("none.wav"));
    HeadlessHost::pumpMessages (50);
    EXPECT_EQ (rig.p.jobs.load(), 0);
    EXPECT_FALSE (rig.p.sounds.samplerIsOn());

    rig.editor->soundPage.vocalFileChosen (vocal);
    ASSERT_TRUE (rig.waitFor ([&] { return rig.p.sounds.samplerIsOn() && rig.p.jobs.load() == 0; }));
    EXPECT_EQ (rig.keyMode(), 0.0f);
    EXPECT_TRUE (rig.editor->soundPage.soundNote.isEmpty());
    EXPECT_TRUE (rig.takes().isEmpty());
}

//==================================================================================================
// "Load sample" and the one-shot instrument

TEST (OneShotInstrument, TheMenuReadsTheLibraryAndSwitchesAndAChoiceLoadsInPlayMode)
{
    Rig rig;
    const auto root = svtest::pluginTestFolder().getChildFile ("oneshots");
    const auto bell = root.getChildFile ("Mine/Keys/Bell C.wav");
    const auto wavs = root.getChildFile ("WAVS/Samples/Glow/Glow Pad.wav");
    writeWav (bell, note());
    writeWav (wavs, note());
    sv::song::Library library;
    // The loop entry has no file on disk; its name alone keeps it out of the menu, which leaves
    // one item in Keys.
    library.entries = { entry (bell.getFullPathName(), "Keys"), entry (wavs.getFullPathName(), "Glow"),
                        entry (root.getChildFile ("Mine/Keys/Bell Loop.wav").getFullPathName(), "Keys") };
    rig.p.songWork.setLibrary (rig.p.song, library);

    auto model = rig.editor->soundPage.currentOneShotMenu(); // the WAVS pack is off until switched on
    ASSERT_EQ (model.packs.size(), 1u);
    EXPECT_EQ (model.packs[0].title, "Keys   (1)");
    EXPECT_FALSE (model.offItem);

    rig.p.songWork.setPackOn (rig.p.song, 1, "Glow", true);
    model = rig.editor->soundPage.currentOneShotMenu();
    ASSERT_EQ (model.packs.size(), 2u);
    EXPECT_EQ (model.packs[0].title, "Glow   (1)");
    rig.p.songWork.setPackOn (rig.p.song, 1, "Glow", false);

    rig.chordMode();
    // In the model read while Glow was on, Glow's file has id 2 and the bell id 3. The choice is
    // resolved with the paths handed in with it, so switching Glow off afterwards does not shift
    // the numbers.
    rig.editor->soundPage.oneShotChosen (3, model.paths); // the bell
    ASSERT_TRUE (rig.waitFor ([&] { return rig.p.sounds.samplerIsOn() && rig.p.jobs.load() == 0; }));
    EXPECT_EQ (rig.keyMode(), 0.0f);
    EXPECT_TRUE (svtest::soundsOf (rig.p).samplerFiles.contains (bell.getFullPathName()))
        << svtest::soundsOf (rig.p).samplerFiles.joinIntoString (",");
    EXPECT_TRUE (rig.editor->soundPage.currentOneShotMenu().offItem);

    // Off while a newer load is still on its way: the load must not switch it back on.
    rig.editor->soundPage.oneShotChosen (2, model.paths);
    rig.editor->soundPage.oneShotChosen (1, model.paths);
    EXPECT_FALSE (rig.p.sounds.samplerIsOn());
    ASSERT_TRUE (rig.waitFor ([&] { return rig.p.jobs.load() == 0; }));
    // A finished job may still have a message waiting. Pumping once more lets a late result
    // arrive, which must not undo the switch to off.
    HeadlessHost::pumpMessages (50);
    EXPECT_FALSE (rig.p.sounds.samplerIsOn());

    rig.chordMode();
    // Dismissed, past the end and negative results must leave everything as it was, so the key
    // mode is still 1 afterwards.
    for (int result : { 0, 99, -3 })
        rig.editor->soundPage.oneShotChosen (result, model.paths);
    HeadlessHost::pumpMessages (20);
    EXPECT_EQ (rig.keyMode(), 1.0f);
}

TEST (LoadSample, AChosenFileBecomesYourSampleOnAWorkerEvenWhenTheEditorHasGone)
{
    Rig rig;
    const auto file = svtest::pluginTestFolder().getChildFile ("my sound.wav");
    writeWav (file, note());

    rig.editor->soundPage.sampleChosen (file.getParentDirectory()); // a folder: nothing
    HeadlessHost::pumpMessages (20);
    EXPECT_TRUE (svtest::soundsOf (rig.p).sampleName.isEmpty());

    rig.editor->soundPage.sampleChosen (file);
    // From here the load can't rely on the page that started it: the name and path have to reach
    // the processor's own state, which is what the checks below read.
    rig.editor.reset(); // the window closes before the worker is done
    ASSERT_TRUE (rig.waitFor ([&] { return rig.p.jobs.load() == 0 && svtest::soundsOf (rig.p).sampleName.isNotEmpty(); }));
    EXPECT_EQ (svtest::soundsOf (rig.p).sampleName, "my sound");
    EXPECT_EQ (svtest::soundsOf (rig.p).samplePath, file.getFullPathName());
}
} // namespace
