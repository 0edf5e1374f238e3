// Polyphonic transcription of real recordings from the test sample library.

#include "base/AudioIn.h"
#include "song/analysis/PolyNotes.h"
#include "support/TestLibrary.h"

#include <gtest/gtest.h>

#include <set>

using namespace sv::song::transcribe;
using sv::song::Note;

namespace
{
// Asks for a stereo layout because the mix reads channels 0 and 1 for each file, also for a mono
// recording. The result is the plain mean of both.
std::vector<Note> notesOfFile (const juce::File& file, const Options& options)
{
    const auto audio = sv::audioin::read (file, sv::audioin::Layout::stereo, 60.0);
    const int n = audio.buffer.getNumSamples();
    std::vector<float> mono ((size_t) n);
    for (int i = 0; i < n; ++i)
        mono[(size_t) i] = 0.5f * (audio.buffer.getSample (0, i) + audio.buffer.getSample (1, i));
    return notesOf (mono.data(), n, audio.sampleRate, options);
}

// Only the pitch range and the number of notes allowed at once differ between the tests; tempo,
// key and scale stay the same so that results can be compared.
Options cMajor (int lowest, int highest, int most)
{
    Options o;
    o.bpm = 120.0;
    o.key = 0;
    o.scale = 0;
    o.lowest = lowest;
    o.highest = highest;
    o.maxNotes = most;
    return o;
}
} // namespace

TEST (PolyNotesLibrary, AnElectricPianoChordReadsAsItsTones)
{
    const auto root = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (root, "lmms/instruments/e_piano_accord01.wav", "lmms/instruments/e_piano_accord02.wav");
    for (const char* name : { "lmms/instruments/e_piano_accord01.wav", "lmms/instruments/e_piano_accord02.wav" })
    {
        // A C major chord: its root, third and fifth from the first step, nothing outside them.
        const auto notes = notesOfFile (root.getChildFile (name), cMajor (28, 96, 5));
        // Collects pitch classes, not pitches, so a doubled octave such as 48 and 60 counts once
        // as 0.
        std::set<int> first;
        for (const auto& n : notes)
        {
            EXPECT_TRUE (n.pitch % 12 == 0 || n.pitch % 12 == 4 || n.pitch % 12 == 7) << name << ": " << n.pitch;
            // Only notes that start at exactly 0 count, so a chord tone that is picked up late
            // makes the set incomplete and the test fails.
            if (n.start == 0.0)
                first.insert (n.pitch % 12);
        }
        EXPECT_EQ (first, (std::set<int>{ 0, 4, 7 })) << name;
    }
}

TEST (PolyNotesLibrary, AHeldStringNoteIsOneLongNote)
{
    const auto root = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (root, "lmms/stringsnpads/strings01.wav");
    const auto notes = notesOfFile (root.getChildFile ("lmms/stringsnpads/strings01.wav"), cMajor (28, 96, 5));
    ASSERT_FALSE (notes.empty());
    // The first note must be the long one, at pitch 60. Later notes may appear, but just as
    // octaves of it, since 48, 60 and 72 all give 0 modulo 12.
    EXPECT_EQ (notes[0].pitch, 60);
    EXPECT_EQ (notes[0].start, 0.0);
    EXPECT_GE (notes[0].length, 8.0);
    for (const auto& n : notes)
        EXPECT_EQ (n.pitch % 12, 0) << n.pitch << " at " << n.start;
}

TEST (PolyNotesLibrary, ABassLoopReadOneNoteAtATime)
{
    const auto root = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (root, "lmms/bassloops/tb303_01.wav");
    const auto notes = notesOfFile (root.getChildFile ("lmms/bassloops/tb303_01.wav"), cMajor (24, 64, 1));
    ASSERT_FALSE (notes.empty());
    for (size_t i = 0; i < notes.size(); ++i)
    {
        EXPECT_GE (notes[i].pitch, 24);
        EXPECT_LE (notes[i].pitch, 64);
        // Each note must start at or after the end of the one before. Touching notes pass, while
        // overlapping notes or notes out of time order fail.
        if (i > 0)
            EXPECT_GE (notes[i].start, notes[i - 1].start + notes[i - 1].length);
    }
}
