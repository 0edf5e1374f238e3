/*
 * Checks how many bars of a song a loop fills, first on plain numbers and then on a real WAV file.
 * The song's tempo is compared with half, the same and double the loop's tempo; the nearest scales
 * the loop's bars, and 0 means no usable answer.
 */
#include "song/model/SongBars.h"
#include "song/files/StemFile.h"

#include <gtest/gtest.h>

TEST (SongBars, ALoopCountsInSongBarsAtTheNearestTempoRatio)
{
    struct Case
    {
        int loopBars;
        double loopTempo, songTempo;
        int expected;
    };
    // For 4 bars at 140 in a song at 72 the choices are 70, 140 and 280: 70 is nearest, so the
    // loop fills 4 * 0.5 = 2 bars.
    const Case cases[] = {
        { 4, 140.0, 70.0, 2 },                         // half speed
        { 4, 140.0, 72.0, 2 },  { 3, 140.0, 70.0, 0 }, // 1.5 bars is not whole
        { 2, 60.0, 120.0, 4 },                         // double speed
        { 4, 120.0, 121.0, 4 }, { 1, 140.0, 70.0, 0 }, // half a bar
        { 4, 0.0, 120.0, 0 },                          // no tempo
        { 0, 120.0, 120.0, 0 },                        // unmeasured
        { 2, 100.0, 75.0, 2 },                         // 50 and 75 lie as far from 75 as 100: the same speed wins the tie
    };
    for (auto& c : cases)
        EXPECT_EQ (sv::song::songBarsOf (c.loopBars, c.loopTempo, c.songTempo), c.expected)
            << c.loopBars << " bars at " << c.loopTempo << " in " << c.songTempo;
}

TEST (SongBars, MeasuresTheLoopFileAtItsOwnTempo)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-bars-" + juce::Uuid().toString());
    folder.createDirectory();
    juce::AudioBuffer<float> audio (2, 8 * 8000); // 8 s: 4 bars at 120
    audio.clear();
    const auto loop = folder.getChildFile ("loop.wav");
    ASSERT_TRUE (sv::song::writeStem (loop, audio, 8000.0));
    EXPECT_EQ (sv::song::songBars (loop.getFullPathName(), 120.0, 60.0), 2);
    EXPECT_EQ (sv::song::songBars (loop.getFullPathName(), 120.0, 125.0), 4);
    // A missing file and a relative path both give 0, the same answer as an unmeasured loop.
    EXPECT_EQ (sv::song::songBars (folder.getChildFile ("gone.wav").getFullPathName(), 120.0, 120.0), 0);
    EXPECT_EQ (sv::song::songBars ("relative/loop.wav", 120.0, 120.0), 0);
    folder.deleteRecursively();
}
