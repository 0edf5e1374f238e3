// The editor's 33 ms poll: the now-playing line, the chop button's text, the take buttons and a
// finished take's base and inner name as tables; the tick on an editor built headless over the
// processor's harness (meters, texts, visibility, the recording hand-off); and the fixtures that
// would stall the message thread without the rule that it never waits for the disk, each under a
// watchdog.

#include "plugin/PluginSong.h"
#include "plugin/TakeHandOff.h"

#include "plugin/ProcessorPeers.h"
#include "song/files/AppFolder.h"
#include "ui/EditorSettings.h"
#include "ui/PollRules.h"
#include "ui/SkyvendaleEditor.h"
#include "ui/SkyvendaleWindow.h"
#include "ui/pages/sound/SoundPageRules.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
using sv::plugin::HeadlessHost;
namespace poll = sv::ui::poll;

// The literals hold UTF-8 bytes, so they go through CharPointer_UTF8; juce::String expects ASCII
// from a plain char pointer.
const juce::String dot (juce::CharPointer_UTF8 ("  \xc2\xb7  "));
const juce::String stop (juce::CharPointer_UTF8 ("\xe2\x97\x8f Stop  "));

/** Ends the process when a fixture stalls longer than its allowance, naming it. */
class Watchdog
{
public:
    Watchdog (const char* name, int seconds)
        : thread (
              [this, name, seconds]
              {
                  std::unique_lock hold (lock);
                  // Returns false only when the time is up and finished is still unset. The
                  // predicate is also tested before waiting, so a scope that ends before this
                  // thread gets here is not missed, and a spurious wake-up changes nothing.
                  if (!done.wait_for (hold, std::chrono::seconds (seconds), [this] { return finished; }))
                  {
                      std::fprintf (stderr, "watchdog: %s stalled for %d s\n", name, seconds);
                      // A blocked call on the test's thread can't be interrupted from here, and a
                      // failed expectation would not unblock it, so the whole process is ended.
                      std::abort();
                  }
              })
    {
    }
    // The flag is set under the lock, which is released before the join: the waiting thread must
    // take the lock again to leave wait_for(), so joining while holding it would deadlock.
    ~Watchdog()
    {
        {
            const std::lock_guard hold (lock);
            finished = true;
        }
        done.notify_all();
        thread.join();
    }

private:
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    // Declared last on purpose. Members are built in declaration order, and the thread uses the
    // lock, the condition and the flag as soon as it starts.
    std::thread thread;
};

// Replaces the whole settings file. The folder is made first, since a fresh test folder may not
// have it, and whatever stood at the path is removed before the text is written.
void writeSettings (const juce::String& text)
{
    auto file = sv::song::appFolder().getChildFile ("settings.json");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    file.replaceWithText (text);
}

// Fractional milliseconds on the steady clock, which does not jump when the system time is
// changed.
double msSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

struct Editor
{
    Editor() { writeSettings ("{\"tourDone\": true}"); }

    void openSong (const std::vector<svtest::TrackSpec>& tracks = { { "vocal (hook)" }, { "keys" } })
    {
        song = svtest::makePluginSong (folder, tracks);
        svtest::openIn (p, song);
    }

    /** Makes the job's status list n takes with take t current, as a write of n takes leaves it. */
    void setTakes (int n, int t)
    {
        // The status is shared with the job, so it is changed under the job's lock; the next poll
        // then copies it. The takes are only names beside the song folder and no files are made:
        // setTakes (2, 1) lists "take 1" and "take 2" with the second one current.
        p.song.withLock (
            [&] (sv::song::EditArgs&, sv::song::Status& status)
            {
                status.takes.clear();
                for (int i = 0; i < n; ++i)
                    status.takes.add (folder.getSiblingFile ("take " + juce::String (i + 1)));
                status.takeIndex = t;
            });
    }

    HeadlessHost host{ juce::AudioProcessor::wrapperType_Standalone };
    SkyvendaleProcessor& p = host.processor();
    SkyvendaleEditor editor{ p };
    // A new folder for each fixture, so songs and takes left by one test can't be found by
    // another.
    juce::File folder = svtest::pluginTestFolder().getChildFile ("poll").getChildFile (juce::Uuid().toString());
    svtest::PluginSong song;
};
} // namespace

TEST (PollRules, NowPlayingLine)
{
    const struct
    {
        // The rows show how out-of-range values are treated. A key root wraps round the octave: -1
        // becomes 11, B, and 13 becomes 1, C#. A sound of -3 reads as the first sound, while 17
        // and 25 both read as the user's sample.
        poll::Shown shown;
        const char* line;
    } cases[] = {
        { { 0, 0, 0, 9, sv::chordkind::minor, 72.0 }, "GLASS|C MAJOR|AM|72 BPM" },
        { { 25, -1, 4, 2, sv::chordkind::suspended, 72.5 }, "YOUR SAMPLE|B MINOR|DSUS2|72 BPM" },
        { { -3, 13, 3, 0, sv::chordkind::major, 73.5 }, "GLASS|C# DORIAN|C|74 BPM" },
        { { 2, 7, 1, 4, sv::chordkind::fromHeldKeys, 120.49 }, "FELT PIANO|G LYDIAN|YOUR CHORD|120 BPM" },
        { { 17, 11, 2, 11, 5, 0.5 }, "YOUR SAMPLE|B MIXOLYDIAN|B|0 BPM" }, // an unknown kind reads as major
    };
    // The expected lines are written with "|" for legibility, and each bar is swapped for the real
    // separator before comparing.
    for (const auto& c : cases)
        EXPECT_EQ (poll::nowPlayingLine (c.shown), juce::String (c.line).replace ("|", dot)) << c.line;

    // Exact halves go to the even neighbour: 72.5 gives 72 but 73.5 gives 74, and -1.5 gives -2.
    // Anything off the half rounds as usual, so 2.5000001 gives 3.
    for (const auto& [value, rounded] : std::vector<std::pair<double, long long>>{
             { 72.5, 72 }, { 73.5, 74 }, { 72.4999, 72 }, { -0.5, 0 }, { -1.5, -2 }, { 2.5000001, 3 } })
        EXPECT_EQ (poll::roundHalfEven (value), rounded) << value;
}

TEST (PollRules, ChopButtonText)
{
    // Whole seconds are cut, not rounded: 9 * 44100 + 44099 samples at 44100 are just under ten
    // seconds and show 0:09. Minutes run past the hour, so 3600 seconds show 60:00. When the
    // recorder is off the length is ignored and the plain label returned.
    const struct
    {
        bool on;
        int samples;
        double rate;
        juce::String text;
    } cases[] = {
        { true, 61 * 48000, 48000.0, stop + "1:01" },  { true, 9 * 44100 + 44099, 44100.0, stop + "0:09" },
        { true, 67 * 48000, 48000.0, stop + "1:07" },  { true, 3, 0.0, stop + "0:03" }, // a rate below 1 counts as 1
        { true, 0, 48000.0, stop + "0:00" },           { false, 61 * 48000, 48000.0, "Chop my vocal" },
        { true, 3600 * 1000, 1000.0, stop + "60:00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sv::ui::sound::chopText (c.on, c.samples, c.rate), c.text) << c.samples;
}

TEST (PollRules, AFinishedTakesBaseAndInnerName)
{
    const juce::String stem = "/songs/a/stems/01 vocal.wav", sample = "/library/hook.wav";
    // The part's sample is the base only if there is a part, its name equals the track's and the
    // file exists; otherwise the absolute stem is used, and a relative stem leaves the base empty.
    // The inner name is what the outer brackets hold, so "vocal (verse (2))" gives "verse (2)",
    // and a name without brackets is used whole. Brackets alone don't make a vocal: "layer (pad)"
    // is none.
    const struct
    {
        const char* label;
        sv::plugin::TakeTrack track;
        bool sampleExists;
        juce::String base, inner;
        bool vocal;
    } cases[] = {
        { "the vocal (hook) part's sample", { "vocal (hook)", stem, true, "vocal (hook)", sample }, true, sample, "hook", true },
        { "a missing sample gives the stem", { "vocal (hook)", stem, true, "vocal (hook)", sample }, false, stem, "hook", true },
        { "a part of another name", { "vocal (hook)", stem, true, "keys", sample }, true, stem, "hook", true },
        { "no part at that index", { "vocal (hook)", stem, false, {}, {} }, true, stem, "hook", true },
        { "no brackets", { "keys", stem, true, "keys", {} }, true, stem, "keys", false },
        { "nested brackets", { "vocal (verse (2))", stem, false, {}, {} }, true, stem, "verse (2)", true },
        { "a relative stem is no base", { "layer (pad)", "stems/01.wav", false, {}, {} }, true, {}, "pad", false },
    };
    for (const auto& c : cases)
    {
        // The check for existence is passed in, so the table can decide whether the sample is
        // there without any file on disk.
        const auto out = sv::plugin::takeHandOff (c.track, [&] (const juce::File&) { return c.sampleExists; });
        EXPECT_EQ (out.base.getFullPathName(), c.base) << c.label;
        EXPECT_EQ (out.inner, c.inner) << c.label;
        EXPECT_EQ (out.vocal, c.vocal) << c.label;
    }
}

TEST (EditorPoll, MetersChopButtonAndNowPlayingLineOnTheSoundPage)
{
    Editor e;
    auto& editor = e.editor;
    auto& p = e.p;

    // The input peak accumulates while the sound page is hidden.
    editor.setPage (sv::ui::Page::write);
    // Set while the write page is shown. The poll there must leave it alone, and the first poll on
    // the sound page takes it and puts it back to zero.
    svtest::takesOf (p).inputPeak = 0.5f;
    editor.pollOnce();
    EXPECT_EQ (editor.soundPage.inMeter.left.level, 0.0f);
    editor.setPage (sv::ui::Page::sound);
    editor.pollOnce();
    EXPECT_FLOAT_EQ (editor.soundPage.inMeter.left.level, 0.5f);
    EXPECT_FLOAT_EQ (editor.soundPage.inMeter.right.level, 0.5f);
    EXPECT_EQ (svtest::takesOf (p).inputPeak.load(), 0.0f);
    editor.pollOnce();
    // With no new peak the level falls from 0.5 to 0.4 in one tick, while the peak mark stays at
    // 0.5.
    EXPECT_FLOAT_EQ (editor.soundPage.inMeter.left.level, 0.4f);
    EXPECT_FLOAT_EQ (editor.soundPage.inMeter.right.level, 0.4f);
    EXPECT_FLOAT_EQ (editor.soundPage.inMeter.left.peak, 0.5f) << "held";

    // The chop button follows the voice recorder, whichever page started it.
    svtest::takesOf (p).voiceTakeRate = 48000.0;
    // 61 * 48000 samples at 48000 are 61 seconds, which the button shows as 1:01.
    svtest::takesOf (p).voiceTakeLength = 61 * 48000;
    svtest::takesOf (p).voiceTakeOn = true;
    editor.pollOnce();
    EXPECT_EQ (editor.soundPage.chopVocalButton.getButtonText(), stop + "1:01");
    EXPECT_TRUE (editor.soundPage.chopVocalButton.getToggleState());
    svtest::takesOf (p).voiceTakeOn = false;
    editor.pollOnce();
    EXPECT_EQ (editor.soundPage.chopVocalButton.getButtonText(), "Chop my vocal");
    EXPECT_FALSE (editor.soundPage.chopVocalButton.getToggleState());

    // The now-playing line is rebuilt every tick on every page.
    editor.setPage (sv::ui::Page::studio);
    // The engine's shown state is filled by hand, so no audio has to run. The line is read from
    // the sound page's field although the studio page is the one shown.
    auto& shown = p.engine.shownState;
    shown.sound = 0;
    shown.keyRoot = 0;
    shown.mode = 0;
    shown.chordRoot = 9;
    shown.chordKind = sv::chordkind::minor;
    shown.bpm = 72.0f;
    editor.pollOnce();
    EXPECT_EQ (editor.soundPage.nowPlayingLine, juce::String ("GLASS|C MAJOR|AM|72 BPM").replace ("|", dot));

    // "sound" at 18 ("Your Sample") shows the sample view on the sound page only.
    auto* sound = p.parameters.getParameter ("sound");
    // The parameter takes a value from 0 to 1, so the index 18 is converted through the
    // parameter's own range first.
    sound->setValueNotifyingHost (sound->convertTo0to1 (18.0f));
    editor.setPage (sv::ui::Page::sound);
    editor.pollOnce();
    EXPECT_TRUE (editor.soundPage.sampleView.isVisible());
    editor.setPage (sv::ui::Page::write);
    editor.pollOnce();
    // The sound is still 18 here; the page alone hides the view.
    EXPECT_FALSE (editor.soundPage.sampleView.isVisible());
    sound->setValueNotifyingHost (sound->convertTo0to1 (3.0f));
    editor.setPage (sv::ui::Page::sound);
    editor.pollOnce();
    EXPECT_FALSE (editor.soundPage.sampleView.isVisible());
}

TEST (EditorPoll, TakeButtonsStudioAndTheStatusCopy)
{
    Editor e;
    auto& editor = e.editor;
    e.openSong();
    e.setTakes (2, 1);
    editor.setPage (sv::ui::Page::write);
    editor.pollOnce();
    // Two takes show the first two buttons and hide the third; the current index 1 toggles the
    // second button and no other.
    EXPECT_TRUE (editor.studioHeader.takeButtons[0].isVisible());
    EXPECT_TRUE (editor.studioHeader.takeButtons[1].isVisible());
    EXPECT_FALSE (editor.studioHeader.takeButtons[2].isVisible());
    EXPECT_TRUE (editor.studioHeader.mixTakesButton.isVisible());
    EXPECT_TRUE (editor.studioHeader.takeButtons[1].getToggleState());
    EXPECT_FALSE (editor.studioHeader.takeButtons[0].getToggleState());
    EXPECT_EQ (editor.polled.takes.size(), 2) << "one status copy a tick, kept for painting";
    // An upper bound on the copy's age, wide enough for a slow machine; polledAt is compared with
    // the same millisecond counter.
    EXPECT_LE (juce::Time::getMillisecondCounter() - editor.polledAt, 5000u);

    e.setTakes (3, 2);
    editor.pollOnce();
    EXPECT_TRUE (editor.studioHeader.takeButtons[2].isVisible());
    EXPECT_TRUE (editor.studioHeader.takeButtons[2].getToggleState());

    editor.setPage (sv::ui::Page::studio);
    editor.pollOnce();
    // The status still lists three takes, so it is the studio page that hides the buttons.
    for (auto& b : editor.studioHeader.takeButtons)
        EXPECT_FALSE (b.isVisible());
    EXPECT_FALSE (editor.studioHeader.mixTakesButton.isVisible());
    EXPECT_TRUE (editor.studio.isVisible()) << "a song is open";
}

TEST (EditorPoll, AStopRequestIsCarriedOutOnAnyPageAndAFinishedTakeLandsInVoice)
{
    Editor e;
    auto& editor = e.editor;
    auto& p = e.p;
    e.host.prepare (48000.0, 512);
    e.openSong();
    // The part of the armed track has a sample of its own: the take is spliced over it.
    const auto sample = e.folder.getChildFile ("hook sample.wav");
    // Track 0 is given track 1's audio as its stem, and a copy of that file as its part's own
    // sample. The changes are made on the test's song only, so it is opened a second time for the
    // processor to have them.
    e.song.infos[0].file = e.song.infos[1].file;
    juce::File (e.song.infos[1].file).copyFileTo (sample);
    e.song.song.parts[0].samplePath = sample.getFullPathName();
    svtest::openIn (p, e.song);

    for (const auto page : { sv::ui::Page::write, sv::ui::Page::studio, sv::ui::Page::sound, sv::ui::Page::vocals, sv::ui::Page::grains })
    {
        editor.setPage (page);
        // midiTakeOn is the running take and midiTakeEnded the request to stop it. One poll must
        // clear both, whichever page is shown, so the pair is set again for each page.
        svtest::takesOf (p).midiTakeOn = true;
        svtest::takesOf (p).midiTakeEnded = true;
        editor.pollOnce();
        EXPECT_FALSE (svtest::takesOf (p).midiTakeEnded.load()) << sv::ui::pageNumber (page);
        EXPECT_FALSE (svtest::takesOf (p).midiTakeOn.load()) << "stopRecording ran on page " << sv::ui::pageNumber (page);
    }

    juce::String message;
    ASSERT_TRUE (p.takes.armRecord (0, message)) << message;
    // Kept now, because the poll arms the track again for the next take and the later checks need
    // this take's path.
    const auto take = svtest::takesOf (p).recordFile;
    {
        // A block of 4800 samples is 0.1 s at 48 kHz, so ten writes make a take of one second. The
        // same sine, at half of full scale, goes to both channels.
        std::vector<float> tone (4800);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.5f * (float) std::sin (0.05 * (double) i);
        const float* channels[] = { tone.data(), tone.data() };
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE (svtest::takesOf (p).recordWriter->write (channels, (int) tone.size()));
    }
    svtest::takesOf (p).takeStart = 0.0;
    // Set last, when the audio and the start position are in place: the next poll reads this flag
    // as a finished take to hand off, and clears it.
    svtest::takesOf (p).recordKeep = true;
    editor.setPage (sv::ui::Page::grains);
    editor.pollOnce();
    EXPECT_FALSE (svtest::takesOf (p).recordKeep.load());
    // The hand-off goes on after the poll returns, so messages are pumped until no job is left,
    // the spliced file exists and the take is gone, for 30 seconds at most. The name "hook
    // rec.wav" comes from the brackets of "vocal (hook)".
    const auto until = juce::Time::getMillisecondCounter() + 30000;
    // the take goes only once the song naming its track is saved
    while ((p.jobs.load() > 0 || !e.folder.getChildFile ("voice").getChildFile ("hook rec.wav").existsAsFile() || take.exists()) &&
           juce::Time::getMillisecondCounter() < until)
        HeadlessHost::pumpMessages (10);
    EXPECT_TRUE (e.folder.getChildFile ("voice").getChildFile ("hook rec.wav").existsAsFile());
    EXPECT_FALSE (take.exists()) << "spliced and gone";
    EXPECT_EQ (svtest::takesOf (p).recordTrack.load(), 0) << "armed again for the next take";
    EXPECT_NE (svtest::takesOf (p).recordWriter, nullptr);
    // The poll left the track armed with a new writer, so the test disarms it before the fixture
    // goes.
    p.takes.disarmRecord();
}

TEST (EditorPollStall, ASettingsFileTurnedIntoAFifoNeverStallsTheTicksOrAResize)
{
    writeSettings ("{\"tourDone\": true}");
    HeadlessHost host;
    auto window = std::unique_ptr<SkyvendaleWindow> (dynamic_cast<SkyvendaleWindow*> (host.processor().createEditor()));
    ASSERT_NE (window, nullptr);
    const auto file = sv::song::appFolder().getChildFile ("settings.json");
    // mkfifo() fails when the path exists, so the ordinary file has to go first. Opening a FIFO to
    // read blocks until something opens it to write, so a tick that read the settings from disk
    // would hang here.
    file.deleteFile();
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    {
        // The scope covers the ticks, the resize and the window's destruction, so a hang while
        // closing is caught as well.
        const Watchdog watchdog ("ticks with a FIFO for settings.json", 120);
        auto& editor = window->editor;
        for (const auto page :
             { sv::ui::Page::write, sv::ui::Page::studio, sv::ui::Page::sound, sv::ui::Page::vocals, sv::ui::Page::grains })
        {
            editor.setPage (page);
            // At 33 ms a tick, 300 ticks stand for about ten seconds on each page, run back to
            // back.
            for (int i = 0; i < 300; ++i)
                editor.pollOnce();
        }
        window->setSize (900, 900);
        // Answered from the copy in memory; the file itself can't be read at this point.
        EXPECT_EQ ((int) sv::ui::settings::get ("uiWidth", {}), 900) << "the copy has it at once";
        juce::Thread::sleep (1500); // the writer's look at the file comes and goes
        editor.pollOnce();
        window.reset(); // the writer stops within its bound
    }
    // Unblock anything that opened it after all, then put a file back.
    if (const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
        ::close (fd);
    file.deleteFile();
    writeSettings ("{\"tourDone\": true}");
}

TEST (EditorPollStall, ATakeFinishedIntoASlowStreamLeavesTheTickAtOnce)
{
    // A stream that sleeps on each write, as a slow or stalled disk does.
    struct SlowStream : juce::OutputStream
    {
        juce::int64 at = 0;
        void flush() override {}
        bool setPosition (juce::int64 p) override
        {
            at = p;
            return true;
        }
        juce::int64 getPosition() override { return at; }
        // Keeps nothing but the position. The WAV writer seeks back to complete its header, so
        // positions have to work even though no bytes are stored.
        bool write (const void*, size_t n) override
        {
            juce::Thread::sleep (100);
            at += (juce::int64) n;
            return true;
        }
    };

    Editor e;
    auto& p = e.p;
    e.host.prepare (48000.0, 512);
    e.openSong();
    juce::String message;
    ASSERT_TRUE (p.takes.armRecord (0, message)) << message;
    {
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<SlowStream>();
        // A writer deletes the stream it was made with, hence release(): the unique_ptr must not
        // delete it too.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.release(), 48000.0, juce::AudioChannelSet::stereo(), 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        auto slow = std::make_unique<sv::plugin::TakeWriter> (std::move (writer), svtest::takesOf (p).recordThread);
        {
            // The armed writer is exchanged under the lock that guards it. The old one ends up in
            // slow and is closed after the lock is released, so nobody spins on the lock while a
            // file is being closed.
            const juce::SpinLock::ScopedLockType hold (svtest::takesOf (p).recordLock);
            std::swap (slow, svtest::takesOf (p).recordWriter);
        }
        slow.reset();
    }
    // 8192 stereo frames at 24 bits are 49152 bytes of audio. One write to the stream sleeps 100
    // ms, so a tick that wrote any of it itself would miss the limit below.
    std::vector<float> data (8192, 0.25f);
    const float* channels[] = { data.data(), data.data() };
    ASSERT_TRUE (svtest::takesOf (p).recordWriter->write (channels, (int) data.size()));
    svtest::takesOf (p).recording = true;
    svtest::takesOf (p).recordKeep = true;
    {
        const Watchdog watchdog ("a tick finishing a take into a slow stream", 60);
        const auto start = std::chrono::steady_clock::now();
        e.editor.pollOnce();
        EXPECT_LT (msSince (start), 100.0) << "the writer is closed on a worker";
    }
    // Lets the worker finish with the slow stream, so that no job is still running when the
    // fixture is destroyed.
    const auto until = juce::Time::getMillisecondCounter() + 60000;
    while (p.jobs.load() > 0 && juce::Time::getMillisecondCounter() < until)
        HeadlessHost::pumpMessages (10);
    EXPECT_EQ (p.jobs.load(), 0);
}

TEST (EditorPollStall, TicksStayCheapWhileTheJobSavesASong)
{
    Editor e;
    e.openSong();
    std::atomic<bool> running{ true };
    // The job saves over and over (each save writes "song.json" and the plan files).
    std::thread saver (
        [&]
        {
            while (running.load())
                e.p.song.setColour (0, 0xff00ff00u);
        });
    const Watchdog watchdog ("ticks while the job saves", 120);
    double worst = 0.0;
    for (int i = 0; i < 200; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        e.editor.pollOnce();
        // The worst tick counts, not the mean: a single long one is enough to freeze the
        // interface.
        worst = std::max (worst, msSince (start));
    }
    // The thread holds references to the fixture and to this flag, so it is stopped and joined
    // before either goes. No ASSERT stands between its start and the join, since an early return
    // would destroy a joinable thread and end the process.
    running = false;
    saver.join();
    // Goes into the test report, so the figure can be read even when the test passes.
    RecordProperty ("worstTickMs", juce::String (worst, 3).toStdString());
    EXPECT_LT (worst, 250.0) << "a debug, sanitised build; the release figures are in the benchmark";
}
