/*
 * Writes small WAV files with known content into a temporary folder and checks what Library makes
 * of them by name and by listening. Clicks, sines and noise are generated the same way on each
 * run, and CountingEars answers for the key and feel detectors, so a test decides what is reported
 * and sees whether the audio got that far. Later tests run the full cycle: scanLibrary fills a
 * queue and listenToNextUnheard empties it into heard records. The last ones judge real samples
 * with the program's own ears.
 */
#include "song/library/Library.h"
#include "song/library/LibraryScan.h"
#include "support/HostileFiles.h"
#include "support/TestLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace sv::song;

namespace
{
// Owns a fresh folder for one test and deletes it with its contents at scope exit, which also
// covers an ASSERT that returns early.
struct TempDir
{
    juce::File dir = juce::File::createTempFile ("listentest");
    TempDir() { dir.createDirectory(); }
    ~TempDir() { dir.deleteRecursively(); }
};

juce::File writeWav (const juce::File& file, const std::vector<float>& samples, double rate = 44100.0, int channels = 1)
{
    // juce::FileOutputStream appends to a file that exists, so a name written twice would keep its
    // old bytes in front. The first test reuses one name for each case.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer owns the stream once created and completes the WAV header when it is destroyed at
    // the end of this function, so callers receive a finished file.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) channels, 16, {}, 0));
    EXPECT_NE (writer, nullptr);
    juce::AudioBuffer<float> buffer (channels, (int) samples.size());
    for (int c = 0; c < channels; ++c)
        buffer.copyFrom (c, 0, samples.data(), (int) samples.size());
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

// Short decaying noise bursts every period seconds: a clear pulse with no key.
std::vector<float> clicks (double seconds, double period, double rate = 44100.0)
{
    std::vector<float> x ((size_t) (seconds * rate), 0.0f);
    juce::Random rng (7);
    // At 44100 Hz a burst lasts 1323 samples (0.03 s) and decays with a constant of 220.5 samples,
    // so it ends near exp(-6), about 0.25 percent of its start. The size check cuts off a burst
    // that would run past the end.
    for (double t = 0; t < seconds; t += period)
        for (int i = 0; i < (int) (0.03 * rate) && (size_t) (t * rate) + (size_t) i < x.size(); ++i)
            x[(size_t) (t * rate) + (size_t) i] = (rng.nextFloat() * 2 - 1) * 0.8f * std::exp (-i / (0.005f * (float) rate));
    return x;
}

std::vector<float> sine (double seconds, double hz, double rate = 44100.0)
{
    std::vector<float> x ((size_t) (seconds * rate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5f * (float) std::sin (2 * juce::MathConstants<double>::pi * hz * (double) i / rate);
    return x;
}

std::vector<float> noise (double seconds, double rate = 44100.0)
{
    std::vector<float> x ((size_t) (seconds * rate));
    juce::Random rng (11);
    for (auto& v : x)
        v = (rng.nextFloat() * 2 - 1) * 0.5f;
    return x;
}

/** Ears that count how often the audio reached them, with a fixed answer. */
struct CountingEars
{
    // Goes up in detectKey alone; measureFeel leaves it unchanged. Zero therefore means no audio
    // was handed over to look for a key.
    int calls = 0;
    bool keyClear = false;
    int key = 2;
    bool minor = true;
    std::pair<float, float> feel{ 0.5f, 0.5f };

    // Both callbacks capture this, so the CountingEars object must outlive the Ears it hands out.
    Library::Ears ears()
    {
        Library::Ears e;
        e.detectKey = [this] (const float*, int, double, int& k, bool& m)
        {
            ++calls;
            if (keyClear)
            {
                k = key;
                m = minor;
            }
            return keyClear;
        };
        e.measureFeel = [this] (const float*, int, double) { return feel; };
        return e;
    }
};
} // namespace

TEST (LibraryListening, NamedLoopThatFitsItsBarsIsTrustedWithoutDecoding)
{
    TempDir tmp;
    struct Case
    {
        double seconds;
        bool decoded;
        bool accepted;
    };
    // 4 s at 120 BPM is 2 bars; 4.1 s is 2.5 percent off (and its pulse fits no whole bar count);
    // 64 s is 32 bars, which is not trusted but is heard at 120.
    for (auto c : { Case{ 4.0, false, true }, Case{ 4.1, true, false }, Case{ 64.0, true, true }, Case{ 8.0 * 1.0149, false, true } })
    {
        SCOPED_TRACE (c.seconds);
        // A beat at 120 BPM is 0.5 s, so 4 s holds 8 beats, or 2 bars. The fourth case lasts
        // 8.1192 s, 1.49 percent over 4 bars, and still passes on its name, while 2.5 percent over
        // doesn't. The low sample rate keeps the 64 s file small.
        auto f = writeWav (tmp.dir.getChildFile ("beat_120bpm.wav"), clicks (c.seconds, 0.5, 8000.0), 8000.0);
        CountingEars counter;
        LibraryEntry e;
        bool ok = Library::checkLabel (f, tmp.dir, e, counter.ears());
        EXPECT_EQ (counter.calls > 0, c.decoded);
        EXPECT_EQ (ok, c.accepted);
        // The label survives a refusal: at 4.1 s checkLabel returns false, yet kind, role and
        // tempo are those read from the name.
        EXPECT_EQ (e.kind, SampleKind::loop);
        EXPECT_EQ (e.loopKind, LoopKind::drums);
        EXPECT_EQ (e.bpm, 120);
    }
}

TEST (LibraryListening, PulseGivesTempoAndFeelGivesRole)
{
    TempDir tmp;
    auto f = writeWav (tmp.dir.getChildFile ("untitled.wav"), clicks (8.0, 0.5));

    CountingEars neutral;
    LibraryEntry e;
    ASSERT_TRUE (Library::hear (f, tmp.dir, e, neutral.ears()));
    EXPECT_EQ (e.kind, SampleKind::loop);
    EXPECT_EQ (e.bpm, 120);
    EXPECT_EQ (e.loopKind, LoopKind::other);
    EXPECT_EQ (e.key, -1);

    CountingEars busy;
    // Only the feel differs from the neutral run: 0.5 and 0.5 give no particular role, 0.2 and 0.8
    // give drums. The entry is reused, so hear must overwrite the role left by the first call.
    busy.feel = { 0.2f, 0.8f };
    ASSERT_TRUE (Library::hear (f, tmp.dir, e, busy.ears()));
    EXPECT_EQ (e.loopKind, LoopKind::drums);

    ASSERT_TRUE (Library::hear (f, tmp.dir, e)); // no ears bound
    EXPECT_EQ (e.bpm, 120);

    // A named loop keeps its role but takes the heard tempo.
    auto named = writeWav (tmp.dir.getChildFile ("keys 100bpm.wav"), clicks (8.0, 0.5));
    // At the named 100 BPM the 8 s file would hold 13.3 beats, or 3.33 bars, so the name doesn't
    // fit and the sound decides. At 120 BPM its 16 beats make 4 whole bars.
    CountingEars tonal;
    tonal.keyClear = true;
    ASSERT_TRUE (Library::checkLabel (named, tmp.dir, e, tonal.ears()));
    EXPECT_EQ (e.loopKind, LoopKind::keys);
    EXPECT_EQ (e.bpm, 120);
    EXPECT_EQ (e.key, 2);
}

TEST (LibraryListening, LongFilesTakeCandidatesFromTheirWholeLength)
{
    // 60 s: 32 bars give 128 BPM (16 bars would be 64, too slow); the comb looks at the first 30 s only.
    TempDir tmp;
    auto f = writeWav (tmp.dir.getChildFile ("long.wav"), clicks (60.0, 60.0 / 128.0, 8000.0), 8000.0);
    LibraryEntry e;
    ASSERT_TRUE (Library::hear (f, tmp.dir, e));
    EXPECT_EQ (e.bpm, 128);
}

TEST (LibraryListening, TonalSoundWithoutPulseTakesTempoFromItsLength)
{
    TempDir tmp;
    // 200 Hz repeats exactly every 10 ms frame, so the envelope is flat.
    auto f = writeWav (tmp.dir.getChildFile ("texture.wav"), sine (8.0, 200.0));
    // With no pulse to follow, the clear key lets the length speak: 8 s taken as 4 bars of four
    // beats is 16 beats, hence 120 BPM.
    CountingEars tonal;
    tonal.keyClear = true;
    LibraryEntry e;
    ASSERT_TRUE (Library::hear (f, tmp.dir, e, tonal.ears()));
    EXPECT_EQ (e.kind, SampleKind::loop);
    EXPECT_EQ (e.bpm, 120);
    EXPECT_EQ (e.loopKind, LoopKind::other);
    EXPECT_EQ (e.key, 2);
    EXPECT_TRUE (e.minor);

    CountingEars keyless;
    EXPECT_FALSE (Library::hear (f, tmp.dir, e, keyless.ears()));
}

TEST (LibraryListening, ShortTonalShotsBecomeMelodicShots)
{
    TempDir tmp;
    CountingEars tonal;
    tonal.keyClear = true;
    tonal.key = 7;
    tonal.minor = false;
    // One entry serves all the calls below, so each must clear what the last one left: the 0.2 s
    // file has to end up unclassified although the entry just said melodicShot.
    LibraryEntry e;

    auto shot = writeWav (tmp.dir.getChildFile ("thing.wav"), sine (0.8, 440.0));
    ASSERT_TRUE (Library::hear (shot, tmp.dir, e, tonal.ears()));
    EXPECT_EQ (e.kind, SampleKind::melodicShot);
    EXPECT_EQ (e.key, 7);

    auto tiny = writeWav (tmp.dir.getChildFile ("other.wav"), sine (0.2, 440.0));
    EXPECT_FALSE (Library::hear (tiny, tmp.dir, e, tonal.ears()));
    EXPECT_EQ (e.kind, SampleKind::unclassified);

    // A name that already says kick wins: hear returns false and doesn't turn the tonal sound into
    // a melodic shot.
    auto kick = writeWav (tmp.dir.getChildFile ("kick.wav"), sine (0.8, 60.0));
    EXPECT_FALSE (Library::hear (kick, tmp.dir, e, tonal.ears()));
    EXPECT_EQ (e.kind, SampleKind::kick);

    // Half a bar at its named tempo: doesn't fit, and too short to listen for a loop.
    auto halfBar = writeWav (tmp.dir.getChildFile ("loop 120bpm.wav"), clicks (1.0, 0.5));
    EXPECT_FALSE (Library::checkLabel (halfBar, tmp.dir, e, tonal.ears()));
}

TEST (LibraryListening, BadFilesAreRefusedQuietly)
{
    TempDir tmp;
    // These ears report a clear key for whatever reaches them, so no refusal below can be put down
    // to a missing key.
    CountingEars tonal;
    tonal.keyClear = true;
    auto dir = tmp.dir;
    struct Case
    {
        const char* what;
        juce::File file;
    };
    auto textFile = dir.getChildFile ("text.wav");
    textFile.replaceWithText ("RIFF but not really");
    auto emptyFile = dir.getChildFile ("empty.wav");
    emptyFile.create();
    // The lengths and rates lie outside what other tests here see accepted: 80 s against 60 and 64
    // s, 4000 Hz against 8000. The forged case stores 4000 samples at 4 MHz, so by its header it
    // lasts a thousandth of a second.
    const Case cases[] = {
        { "missing", dir.getChildFile ("missing.wav") },
        { "not audio", textFile },
        { "empty", emptyFile },
        { "header only", writeWav (dir.getChildFile ("none.wav"), {}) },
        { "0.1 s", writeWav (dir.getChildFile ("short.wav"), sine (0.1, 440)) },
        { "80 s", writeWav (dir.getChildFile ("long.wav"), clicks (80.0, 0.5, 8000.0), 8000.0) },
        { "silence", writeWav (dir.getChildFile ("silent.wav"), std::vector<float> (8 * 44100, 0.0f)) },
        { "below 8000 Hz", writeWav (dir.getChildFile ("lofi.wav"), clicks (8.0, 0.5, 4000.0), 4000.0) },
        { "forged rate", writeWav (dir.getChildFile ("fast.wav"), clicks (0.5, 0.5, 8000.0), 4.0e6) },
        { "folder", dir },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LibraryEntry e;
        EXPECT_FALSE (Library::hear (c.file, dir, e, tonal.ears()));
        EXPECT_FALSE (Library::checkLabel (c.file, dir, e, tonal.ears()));
        EXPECT_EQ (e.path, c.file.getFullPathName());
    }

    // Named loops that can't be opened are refused before any listening.
    LibraryEntry e;
    EXPECT_FALSE (Library::checkLabel (textFile.getSiblingFile ("loop 120bpm.wav"), dir, e, tonal.ears()));
    EXPECT_EQ (e.kind, SampleKind::loop);
}

TEST (LibraryListening, NoiseIsNeitherPeriodicNorTonal)
{
    TempDir tmp;
    auto f = writeWav (tmp.dir.getChildFile ("n.wav"), noise (8.0));
    CountingEars keyless;
    LibraryEntry e;
    EXPECT_FALSE (Library::hear (f, tmp.dir, e, keyless.ears()));
}

TEST (LibraryListening, StereoChannelsAreSummed)
{
    TempDir tmp;
    auto f = writeWav (tmp.dir.getChildFile ("s.wav"), clicks (8.0, 0.5, 48000.0), 48000.0, 2);
    LibraryEntry e;
    ASSERT_TRUE (Library::hear (f, tmp.dir, e));
    EXPECT_EQ (e.bpm, 120);
}

TEST (LibraryListening, IdleListeningUpdatesTheIndex)
{
    TempDir tmp;
    auto root = tmp.dir.getChildFile ("Samples");
    auto at = [&] (const juce::String& relative)
    {
        auto f = root.getChildFile (relative);
        f.getParentDirectory().createDirectory();
        return f;
    };
    writeWav (at ("Loops/keys loop 100bpm.wav"), clicks (8.0, 0.5, 8000.0), 8000.0); // heard at 120
    writeWav (at ("Loops/beat 120bpm.wav"), clicks (4.0, 0.5, 8000.0), 8000.0);      // fits its name
    writeWav (at ("Misc/pulse.wav"), clicks (8.0, 0.5, 8000.0), 8000.0);             // found by listening
    writeWav (at ("Misc/hiss.wav"), noise (8.0, 8000.0), 8000.0);                    // nothing usable
    writeWav (at ("Loops/gone loop 90bpm.wav"), clicks (8.0, 0.5, 8000.0), 8000.0);

    auto lib = scanLibrary ({ root });
    // The three names with a tempo give entries at once, while pulse and hiss have to wait for
    // listening. All five are queued, since a label still has to be checked against the sound.
    ASSERT_EQ (lib.entries.size(), 3u);
    ASSERT_EQ (lib.unheard.size(), 5u);
    ASSERT_TRUE (at ("Loops/gone loop 90bpm.wav").deleteFile());

    HeardRecords heard;
    int listened = 0;
    // Each call takes one file off the queue and returns false once nothing is left, so the count
    // includes the deleted file.
    while (listenToNextUnheard (lib, heard))
        ++listened;
    EXPECT_EQ (listened, 5);

    std::map<juce::String, LibraryEntry> byName;
    for (auto& e : lib.entries)
        byName[juce::File (e.path).getFileName()] = e;
    // pulse.wav has joined and the deleted loop has left, so the total is three again. This check
    // comes before the lookups because operator[] would add a blank entry for an absent name.
    ASSERT_EQ (byName.size(), 3u);
    EXPECT_EQ (byName["keys loop 100bpm.wav"].bpm, 120);
    EXPECT_EQ (byName["keys loop 100bpm.wav"].loopKind, LoopKind::keys);
    EXPECT_EQ (byName["beat 120bpm.wav"].bpm, 120);
    EXPECT_EQ (byName["pulse.wav"].kind, SampleKind::loop);
    EXPECT_EQ (byName["pulse.wav"].bpm, 120);
    EXPECT_EQ (heard.size(), 4u); // the file that is gone leaves no record
    // A file with nothing usable still gets a record, which is what keeps the second scan from
    // queueing it again.
    EXPECT_EQ (heard[at ("Misc/hiss.wav").getFullPathName()].kind, SampleKind::unclassified);
    EXPECT_GT (heard[at ("Misc/hiss.wav").getFullPathName()].size, 0);

    // A second scan trusts the records: nothing is queued again, the heard loop keeps its tempo.
    auto again = scanLibrary ({ root }, heard);
    EXPECT_TRUE (again.unheard.empty());
    EXPECT_EQ (again.entries.size(), 3u);
    for (auto& e : again.entries)
        EXPECT_EQ (e.bpm, 120);
}

// A FIFO among the samples is passed over: listening once waited on it for good, on the song job's thread.
TEST (LibraryListening, AFifoInTheLibraryIsPassedOver)
{
    TempDir tmp;
    auto root = tmp.dir.getChildFile ("Samples");
    root.getChildFile ("Misc").createDirectory();
    const auto fifo = root.getChildFile ("Misc/pipe loop 120bpm.wav");
    ASSERT_TRUE (sv::test::hostile::makeFifo (fifo));
    writeWav (root.getChildFile ("Misc/pulse.wav"), clicks (8.0, 0.5, 8000.0), 8000.0);

    Library lib;
    HeardRecords heard;
    // Scan and listening both run inside the helper and fill lib and heard by reference. finished
    // is asserted first, so the results are read only when the work came to its end.
    const bool finished = sv::test::hostile::finishesBesideFifo (fifo,
                                                                 [&]
                                                                 {
                                                                     lib = scanLibrary ({ root });
                                                                     while (listenToNextUnheard (lib, heard))
                                                                         continue;
                                                                 });
    ASSERT_TRUE (finished) << "listening waited on the FIFO";
    EXPECT_TRUE (lib.unheard.empty());
    ASSERT_EQ (lib.entries.size(), 1u);
    EXPECT_EQ (juce::File (lib.entries[0].path).getFileName(), "pulse.wav");
}

// Long real one-shots are never heard as loops, by their name or (copied under a name that says
// nothing) by their sound; real loops still are.
TEST (LibraryListening, RealOneShotsStayShotsAndRealLoopsStayLoops)
{
    const auto library = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (library, "lmms/drums", "lmms/beats", "lmms/bassloops");
    const auto lmms = library.getChildFile ("lmms");
    TempDir tmp;
    const auto ears = Library::programEars();
    for (const char* path : { "drums/bassdrum_acoustic02.wav", "drums/kick_soft01.wav", "drums/crash02.wav", "drums/snare_electro01.wav" })
    {
        const auto original = lmms.getChildFile (path);
        // The path's hash gives each copy a name of its own that still says nothing about the
        // sound, so the copy can be judged only by listening.
        const auto unnamed = tmp.dir.getChildFile ("thing " + juce::String (original.hashCode()) + ".wav");
        ASSERT_TRUE (original.copyFileTo (unnamed));
        for (const auto& file : { original, unnamed })
        {
            LibraryEntry e;
            Library::checkLabel (file, file.getParentDirectory(), e, ears);
            EXPECT_NE (e.kind, SampleKind::loop) << file.getFullPathName();
        }
    }
    for (const char* path : { "beats/909beat01.wav", "beats/jungle01.wav", "bassloops/briff01.wav", "bassloops/tb303_01.wav" })
    {
        LibraryEntry e;
        EXPECT_TRUE (Library::checkLabel (lmms.getChildFile (path), lmms, e, ears)) << path;
        EXPECT_EQ (e.kind, SampleKind::loop) << path;
        EXPECT_GT (e.bpm, 0.0) << path;
    }
}

TEST (LibraryListening, HeldNotesAndRidesAreShotsWhateverTheirLength)
{
    // an 11.4 s flute note and a 5.8 s string pad, one attack each; a ride named as one
    const auto library = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (library, "lmms/instruments/flute01.wav", "lmms/stringsnpads/space_strings01.wav", "lmms/drums/ride02.wav");
    const auto lmms = library.getChildFile ("lmms");
    const auto ears = Library::programEars();
    for (const char* path : { "instruments/flute01.wav", "stringsnpads/space_strings01.wav", "drums/ride02.wav" })
    {
        LibraryEntry e;
        Library::hear (lmms.getChildFile (path), lmms, e, ears);
        EXPECT_NE (e.kind, SampleKind::loop) << path << " at " << e.bpm << " BPM";
    }
    EXPECT_EQ (Library::parse (lmms.getChildFile ("drums/ride02.wav"), lmms).kind, SampleKind::crash);
    // parse works from the path alone, so a name can be tried without a file behind it. Rides
    // share the crash kind.
    EXPECT_EQ (Library::parse (lmms.getChildFile ("drums/Big Room Ride 3.wav"), lmms).kind, SampleKind::crash);
    EXPECT_EQ (Library::parse (lmms.getChildFile ("drums/Trap HH 2.wav"), lmms).kind, SampleKind::hat);
}
