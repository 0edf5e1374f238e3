/*
 * Tests StudioPlayer by writing short stems to a temporary folder, playing them through render in
 * blocks and comparing the result with the stems, with sums of them or with the player's own
 * offline bounce. A player needs its stems loaded and has to be prepared for the block size and
 * output rate before it plays; mixes, chains and song state can be set before or after. Tests of
 * the real-time path also count heap allocations and underruns. The remaining tests cover moving
 * mix slots, printing one track to a file, the live loop, the tap and the separate outputs for
 * library tracks.
 */
#include "audio/studio/StudioPlayer.h"
#include "support/AllocationCounter.h"
#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using sv::StudioPlayer;
using sv::test::TempFolder;
// Stems are written at this rate and most renders ask for it, which makes the step 1.0 stem frame
// for each output frame.
constexpr double rate = 48000.0;

/** A stem written as a 32-bit float WAV, so what the player reads is exactly what was written. */
juce::File writeStem (const TempFolder& folder, const juce::String& name, const juce::AudioBuffer<float>& audio)
{
    auto file = folder.file (name);
    EXPECT_TRUE (sv::test::writeTestWav (file, audio, rate, 32));
    return file;
}

// Uniform noise within plus and minus level. The seed fixes the signal, and tests give their stems
// different seeds so that one can't stand in for another.
juce::AudioBuffer<float> noise (int length, int seed, float level = 0.3f)
{
    juce::AudioBuffer<float> b (2, length);
    juce::Random random (seed);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, level * (random.nextFloat() * 2.0f - 1.0f));
    return b;
}

juce::AudioBuffer<float> constant (int length, float value)
{
    juce::AudioBuffer<float> b (2, length);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, length);
    return b;
}

/** Renders frames from position 0 in blocks, as an audio callback would. */
juce::AudioBuffer<float> renderLive (StudioPlayer& player, int frames, int block = 1024, double tempo = 120.0)
{
    juce::AudioBuffer<float> out (2, frames);
    // Cleared first so that stretches where the player adds nothing read as zero.
    out.clear();
    for (int offset = 0; offset < frames; offset += block)
    {
        // The last block may be shorter: 6000 frames in blocks of 1024 are five full ones and one
        // of 880.
        const int n = std::min (block, frames - offset);
        player.render (out.getWritePointer (0, offset), out.getWritePointer (1, offset), n, offset, 1.0, rate, nullptr, nullptr, nullptr,
                       nullptr, tempo);
    }
    return out;
}

// Looks at the first frames of both channels only, so the buffers may differ in length but each
// needs at least that many frames.
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int frames)
{
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}

TEST (StudioPlayer, DryTrackIsTheStemAndPanAndGainShapeIt)
{
    TempFolder folder;
    const auto stem = noise (6000, 1);
    const auto file = writeStem (folder, "01 keys.wav", stem);

    struct Case
    {
        float gain, pan, leftScale, rightScale;
    };
    // Pan only lowers the far side: 0.5 halves the left and leaves the right at full level, and -1
    // silences the right. A gain of -6 dB is a factor of 0.5011872, while -100 dB counts as off,
    // not as a tiny factor.
    for (const auto c : { Case{ 0.0f, 0.0f, 1.0f, 1.0f }, Case{ 0.0f, -1.0f, 1.0f, 0.0f }, Case{ 0.0f, 0.5f, 0.5f, 1.0f },
                          Case{ -6.0f, 0.0f, 0.5011872f, 0.5011872f }, Case{ -100.0f, 0.0f, 0.0f, 0.0f } })
    {
        StudioPlayer player;
        player.load ({ file }, 5000);
        player.prepare (1024, rate);
        player.mixes[0].gain = c.gain;
        player.mixes[0].pan = c.pan;
        const auto out = renderLive (player, 6000);
        float worst = 0.0f;
        for (int i = 0; i < 6000; ++i)
        {
            worst = std::max (worst, std::abs (out.getSample (0, i) - stem.getSample (0, i) * c.leftScale));
            worst = std::max (worst, std::abs (out.getSample (1, i) - stem.getSample (1, i) * c.rightScale));
        }
        EXPECT_LT (worst, 1e-6f) << "gain " << c.gain << " pan " << c.pan;
        // The peak meter has to follow the gain, so a track turned fully down shows exactly zero
        // although its stem has signal.
        if (c.gain <= -100.0f)
            EXPECT_EQ (player.peakLeft[0].load(), 0.0f);
        else
            EXPECT_GT (player.peakLeft[0].load(), 0.0f);
    }
}

TEST (StudioPlayer, MuteAndSoloDecideWhichTracksAreHeard)
{
    TempFolder folder;
    const auto a = noise (4096, 2), b = noise (4096, 3);
    const juce::Array<juce::File> stems{ writeStem (folder, "01 a.wav", a), writeStem (folder, "02 b.wav", b) };

    struct Case
    {
        bool muteA, soloA, muteB, soloB;
        float expectA, expectB;
    };
    // Mute beats solo on the same track. In the third case A is both muted and soloed: A is silent
    // for its mute, and B is silent too because A's solo still counts.
    for (const auto c :
         { Case{ false, false, true, false, 1, 0 }, Case{ false, true, false, false, 1, 0 }, Case{ true, true, false, false, 0, 0 },
           Case{ false, true, false, true, 1, 1 }, Case{ false, false, false, false, 1, 1 } })
    {
        StudioPlayer player;
        player.load (stems, 5000);
        player.prepare (1024, rate);
        player.mixes[0].mute = c.muteA;
        player.mixes[0].solo = c.soloA;
        player.mixes[1].mute = c.muteB;
        player.mixes[1].solo = c.soloB;
        const auto out = renderLive (player, 4096);
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4096; ++i)
                worst = std::max (worst,
                                  std::abs (out.getSample (ch, i) - (c.expectA * a.getSample (ch, i) + c.expectB * b.getSample (ch, i))));
        EXPECT_LT (worst, 1e-6f) << c.muteA << c.soloA << c.muteB << c.soloB;
    }
}

/** Two tracks with every effect on: tone, colour, sends, a chain, pump and feel. */
void setUpBusyMix (StudioPlayer& player)
{
    // Can be called before or after loading, as the tests do both. The kicks cover beats 0 to 15,
    // which is 8 s at 120 BPM, and only the first track has a bar mask.
    StudioPlayer::SongState state;
    for (int beat = 0; beat < 16; ++beat)
        state.kickBeats.push_back (beat);
    state.kickBpm = state.barMaskBpm = 120.0;
    state.barMasks = { { 0, 1, 0, 1 }, {} };
    player.publishSongState (state);
    sv::chain::Params chain;
    chain.on = true;
    chain.delayOn = true;
    chain.satOn = true;
    chain.limitOn = true;
    // Only track 1 gets a chain, so the two tracks take different paths through the player.
    player.setChainParams (1, chain);
    player.pump = 0.8f;
    player.feelBright = 0.5f;
    player.feelSparse = 0.5f;
    player.feelPunch = 0.3f;
    for (int i = 0; i < 2; ++i)
    {
        auto& m = player.mixes[(size_t) i];
        m.mixClass = i == 0 ? 1 : 3;
        m.tone = i == 0 ? -0.4f : 0.3f;
        m.warmth = 0.4f;
        m.nostalgia = 0.5f;
        m.chorus = 0.6f;
        m.space = 0.3f;
        m.echo = 0.4f;
        m.pan = i == 0 ? -0.3f : 0.4f;
        m.gain = -3.0f;
    }
}

TEST (StudioPlayer, BounceEqualsTheLiveRenderAndMutingRemovesATrack)
{
    TempFolder folder;
    const int length = 3 * 48000;
    const juce::Array<juce::File> stems{ writeStem (folder, "01 keys.wav", noise (length, 4)),
                                         writeStem (folder, "02 bass.wav", sv::test::sine (80.0, rate, length)) };

    StudioPlayer live;
    setUpBusyMix (live);
    live.load (stems, 5000);
    live.prepare (1024, rate);
    // Passing the live player gives the bounce its song state, chains, pump and feel as well as
    // the mixes. A count of -1 means up to the end of the stems and on through the tail.
    const auto bounced = StudioPlayer::bounce (stems, live.mixes, 120.0, &live, 0, -1);
    ASSERT_EQ (bounced.getNumChannels(), 2);
    // The tail adds 144000 frames, 3 s at 48 kHz, after the last stem frame.
    ASSERT_EQ (bounced.getNumSamples(), length + 144000);

    const auto heard = renderLive (live, bounced.getNumSamples());
    EXPECT_LT (maxDifference (heard, bounced, bounced.getNumSamples()), 1e-6f);
    // Measured from one to two seconds after the stems end, where only the effects can still
    // sound.
    EXPECT_GT (sv::test::rms (bounced, 0, length + 48000, length + 96000), 1e-5) << "the tail holds echo and reverb";
    EXPECT_TRUE (sv::test::allFinite (bounced));

    // Track 1 muted: the bounce is what track 0 alone gives.
    live.mixes[1].mute = true;
    const auto withoutBass = StudioPlayer::bounce (stems, live.mixes, 120.0, &live, 0, -1);
    // The stem left out is the last one, so the keys stay in slot 0 and keep their own mix, bar
    // mask and chain. Leaving out the first would move the bass into slot 0 and compare it under
    // the wrong settings.
    const auto keysAlone = StudioPlayer::bounce ({ stems[0] }, live.mixes, 120.0, &live, 0, -1);
    ASSERT_EQ (keysAlone.getNumSamples(), withoutBass.getNumSamples());
    EXPECT_LT (maxDifference (withoutBass, keysAlone, keysAlone.getNumSamples()), 1e-6f);
    // Shows that the bass was clearly audible in the full bounce; without it the match above would
    // prove little.
    EXPECT_GT (maxDifference (withoutBass, bounced, length), 0.01f);
}

TEST (StudioPlayer, BounceRangesAndEmptyResults)
{
    TempFolder folder;
    const auto stem = noise (48000, 5);
    const juce::Array<juce::File> stems{ writeStem (folder, "01 a.wav", stem) };
    // Default mixes change nothing, and with no live player given there is no song state or chain
    // either, so the bounce must equal the stem.
    const std::array<StudioPlayer::Mix, StudioPlayer::numSlots> dry;

    const auto part = StudioPlayer::bounce (stems, dry, 120.0, nullptr, 24000, 4800);
    ASSERT_EQ (part.getNumSamples(), 4800);
    float worst = 0.0f;
    for (int i = 0; i < 4800; ++i)
        worst = std::max (worst, std::abs (part.getSample (0, i) - stem.getSample (0, 24000 + i)));
    EXPECT_LT (worst, 1e-6f);

    // A given count is cut at the end of the stems and gets no tail: 48000 - 40000 leaves 8000
    // frames.
    EXPECT_EQ (StudioPlayer::bounce (stems, dry, 120.0, nullptr, 40000, 100000).getNumSamples(), 8000);
    EXPECT_EQ (StudioPlayer::bounce (stems, dry, 120.0, nullptr, 48000, 10).getNumSamples(), 0);
    // A count of zero is an empty range, unlike -1, which runs to the end.
    EXPECT_EQ (StudioPlayer::bounce (stems, dry, 120.0, nullptr, 0, 0).getNumSamples(), 0);
    // With no stem to read the result has no channels at all, which callers can tell from an empty
    // range.
    EXPECT_EQ (StudioPlayer::bounce ({ folder.file ("none.wav") }, dry, 120.0, nullptr, 0, -1).getNumChannels(), 0);
}

TEST (StudioPlayer, UnreadableStemIsASilentSlot)
{
    TempFolder folder;
    const auto a = noise (3000, 6), c = noise (5000, 7);
    // The broken file stays in the middle of the list, so the test also shows that the third stem
    // keeps its place and still plays.
    folder.file ("broken.wav").replaceWithText ("RIFF nonsense");
    StudioPlayer player;
    player.load ({ writeStem (folder, "01 a.wav", a), folder.file ("broken.wav"), writeStem (folder, "03 c.wav", c) }, 5000);
    EXPECT_EQ (player.getNumReaders(), 3);
    // The length is that of the longest stem that can be read, 5000 here, not that of the first.
    EXPECT_EQ (player.getLengthFrames(), 5000);
    player.prepare (1024, rate);
    const auto out = renderLive (player, 5000);
    // From frame 3000 on the first stem has ended and only the third is left in the sum.
    for (int i = 0; i < 5000; i += 97)
        EXPECT_NEAR (out.getSample (0, i), (i < 3000 ? a.getSample (0, i) : 0.0f) + c.getSample (0, i), 1e-6f);

    // Loading an empty list unloads the song. The player stays prepared, so rendering goes on and
    // gives silence.
    player.load ({}, 0);
    EXPECT_EQ (player.getLengthFrames(), 0);
    const auto silent = renderLive (player, 2048);
    EXPECT_EQ (sv::test::peak (silent), 0.0f);
}

TEST (StudioPlayer, AnotherOutputRatePlaysNothingUntilPrepared)
{
    TempFolder folder;
    StudioPlayer player;
    player.load ({ writeStem (folder, "01 a.wav", noise (8192, 8)) }, 5000);
    player.prepare (512, 48000.0);
    std::vector<float> left (512, 0.0f), right (512, 0.0f);
    {
        svtest::ScopedAllocationCount allocations;
        // The player is prepared for 48 kHz but asked for 44.1 kHz. It has to stay silent, and it
        // may not get ready for the new rate here, as that would allocate inside the audio
        // callback.
        player.render (left.data(), right.data(), 512, 0.0, 48000.0 / 44100.0, 44100.0, nullptr, nullptr, nullptr, nullptr, 120.0);
        EXPECT_EQ (allocations.count(), 0u);
    }
    EXPECT_EQ (*std::max_element (left.begin(), left.end()), 0.0f);

    player.prepare (512, 44100.0);
    // The same call as before the second prepare, so the sound can only come from being prepared
    // for this rate.
    player.render (left.data(), right.data(), 512, 0.0, 48000.0 / 44100.0, 44100.0, nullptr, nullptr, nullptr, nullptr, 120.0);
    EXPECT_GT (*std::max_element (left.begin(), left.end()), 0.0f);

    // A block larger than prepared is refused.
    std::vector<float> big (2048, 0.0f), bigRight (2048, 0.0f);
    player.render (big.data(), bigRight.data(), 2048, 0.0, 1.0, 44100.0, nullptr, nullptr, nullptr, nullptr, 120.0);
    EXPECT_EQ (*std::max_element (big.begin(), big.end()), 0.0f);
}

TEST (StudioPlayer, RenderNeverAllocatesOverAWholeSong)
{
    TempFolder folder;
    juce::Array<juce::File> stems;
    for (int i = 0; i < 16; ++i)
        stems.add (writeStem (folder, juce::String (i + 1).paddedLeft ('0', 2) + " t.wav", noise (96000, 10 + i, 0.1f)));
    StudioPlayer player;
    player.load (stems, 0);
    player.prepare (256, rate);
    // Busy settings go on the first two tracks; the loop after it then gives all sixteen a chain,
    // chorus and nostalgia. Its chain replaces the one that track 1 had just been given.
    setUpBusyMix (player);
    for (int i = 0; i < 16; ++i)
    {
        sv::chain::Params chain;
        chain.on = chain.delayOn = chain.limitOn = true;
        player.setChainParams (i, chain);
        player.mixes[(size_t) i].chorus = 0.5f;
        player.mixes[(size_t) i].nostalgia = 0.5f;
    }
    // The tap, and below the library outputs of track 5, are switched on so that their copying is
    // covered by the count too.
    player.tapTrack = 3;
    std::vector<float> left (256), right (256), fxL (256), fxR (256), sendL (256), sendR (256);
    player.mixes[5].fromLibrary = true;
    svtest::ScopedAllocationCount allocations;
    // Runs one second past the end of the stems, so the tail and the change from playing to ended
    // stems are counted as well.
    for (int offset = 0; offset < 96000 + 48000; offset += 256)
    {
        player.render (left.data(), right.data(), 256, offset, 1.0, rate, fxL.data(), fxR.data(), sendL.data(), sendR.data(), 120.0);
        if (offset == 4096)
            player.feelBright = -0.3f; // coefficient changes on the way
    }
    EXPECT_EQ (allocations.count(), 0u);
}

/** Sixteen stems longer than the read-ahead and the opening held in memory. */
juce::Array<juce::File> sixteenStems (const TempFolder& folder, int length)
{
    juce::Array<juce::File> stems;
    for (int i = 0; i < 16; ++i)
    {
        auto file = folder.file (juce::String (i + 1).paddedLeft ('0', 2) + " t.wav");
        // 16-bit files are enough here, because these stems are only compared with a bounce that
        // reads the same files and never with the noise in memory. The seeds differ, so swapped
        // stems would show.
        EXPECT_TRUE (sv::test::writeTestWav (file, noise (length, 40 + i, 0.05f), rate, 16));
        stems.add (file);
    }
    return stems;
}

// Offline (a DAW's bounce) blocks come as fast as they are made: every read waits for its frames,
// so nothing is missing and the result is the song's own offline mix-down.
TEST (StudioPlayer, AnOfflineRenderWaitsForEveryFrameAndIsTheBounce)
{
    TempFolder folder;
    const int length = 9 * 48000;
    const auto stems = sixteenStems (folder, length);
    StudioPlayer player;
    setUpBusyMix (player);
    player.load (stems, 0); // as the processor loads a song: real time reads never wait
    player.prepare (1024, rate);
    // Loaded with 0, reads don't wait, and this flag makes them wait all the same. It has to be
    // set before the first block, or early frames could be lost.
    player.nonRealtime = true;
    // Uses the default block of 1024, the one a bounce renders in. The feel's ramps follow the
    // block, so another size would break the exact match below.
    const auto heard = renderLive (player, length);
    EXPECT_EQ (player.underruns.load(), 0);

    const auto bounced = StudioPlayer::bounce (stems, player.mixes, 120.0, &player, 0, length);
    ASSERT_EQ (bounced.getNumSamples(), length);
    // Exactly zero and not merely small: both renders do the same arithmetic on the same frames,
    // so any difference means a frame was lost or a setting was not taken over.
    EXPECT_EQ (maxDifference (heard, bounced, length), 0.0f);
}

// In real time a start plays the opening from memory while the read-ahead fills, and so does a
// locate back into it after the read-ahead has moved on and dropped it; neither touches the heap.
TEST (StudioPlayer, TheOpeningPlaysFromMemoryAtAStartAndAfterALocate)
{
    TempFolder folder;
    const int length = 9 * 48000;
    const auto stems = sixteenStems (folder, length);
    StudioPlayer player;
    player.load (stems, 0);
    player.prepare (256, rate);

    // 10240 frames, about 0.21 s.
    constexpr int opening = 40 * 256;
    std::vector<float> left (256), right (256), atStart, afterLocate;
    auto play = [&] (int at, std::vector<float>* keep)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        player.render (left.data(), right.data(), 256, at, 1.0, rate, nullptr, nullptr, nullptr, nullptr, 120.0);
        // Appending stays off the heap only because the vectors are reserved for the whole opening
        // before the counting starts. Only the left side is kept.
        if (keep != nullptr)
            for (float x : left)
                keep->push_back (x);
    };
    atStart.reserve (opening);
    afterLocate.reserve (opening);
    {
        svtest::ScopedAllocationCount allocations;
        for (int at = 0; at < opening; at += 256) // at once after loading
            play (at, &atStart);
        EXPECT_EQ (allocations.count(), 0u);
    }
    EXPECT_EQ (player.underruns.load(), 0);

    // Far past the opening for a while: the read-ahead moves there and lets the start go.
    for (int i = 0; i < 50; ++i)
    {
        // Each block is followed by a 20 ms pause, so the loop lasts at least a second and the
        // read-ahead thread has time to move to the seven-second mark.
        play (7 * 48000 + i * 256, nullptr);
        juce::Thread::sleep (20);
    }
    // Blocks played just after the jump may have found no frames and counted as underruns, so the
    // locate is judged by the change from here and not against zero.
    const int before = player.underruns.load();
    {
        svtest::ScopedAllocationCount allocations;
        for (int at = 0; at < opening; at += 256) // the host locates back to the start
            play (at, &afterLocate);
        EXPECT_EQ (allocations.count(), 0u);
    }
    EXPECT_EQ (player.underruns.load(), before);

    // Gives an explicit count, so the bounce stops after the opening and adds no tail.
    const auto bounced = StudioPlayer::bounce (stems, player.mixes, 120.0, &player, 0, opening);
    ASSERT_EQ (bounced.getNumSamples(), opening);
    float worstStart = 0.0f, worstLocate = 0.0f;
    for (int j = 0; j < opening; ++j)
    {
        worstStart = std::max (worstStart, std::abs (atStart[(size_t) j] - bounced.getSample (0, j)));
        worstLocate = std::max (worstLocate, std::abs (afterLocate[(size_t) j] - bounced.getSample (0, j)));
    }
    EXPECT_LT (worstStart, 1e-6f) << "the opening is the stems, not silence";
    EXPECT_LT (worstLocate, 1e-6f);
}

// A locate far from the opening onto a position the song state names (a section or bar start)
// plays from memory at once, without touching the heap. Prepared before any stems, as a new
// instance is, the effects made meanwhile on the read-ahead thread are ready when the song is.
TEST (StudioPlayer, ALocateOntoAHeldCuePlaysFromMemory)
{
    TempFolder folder;
    const int length = 9 * 48000;
    const auto stems = sixteenStems (folder, length);
    StudioPlayer player;
    setUpBusyMix (player);
    auto state = player.songState();
    const std::int64_t cue = 7 * 48000;
    state.cueStarts = { cue, 100, 8 * 48000 + 10 }; // one inside the opening, which holds it already
    player.publishSongState (state);
    player.prepare (1024, rate); // the bounce's block: the feel's ramps follow the block
    player.load (stems, 0);
    constexpr auto lead = StudioPlayer::cueLead;
    // Each cue is held from cueLead frames before the wished position, and the list is in order of
    // position. The wish at 100 is absent because the opening covers it.
    EXPECT_EQ (player.heldCueStarts(), (std::vector<std::int64_t>{ cue - lead, 8 * 48000 + 10 - lead }));

    // Starting one frame early would miss a cue held from exactly its own position; the lead is
    // what makes this locate succeed.
    const auto from = cue - 1;                     // a host's locate rounded down a frame
    constexpr int block = 1024, span = 10 * block; // under cueFrames
    static_assert (span <= StudioPlayer::cueFrames);
    std::vector<float> left (block), right (block), heard;
    heard.reserve (span);
    {
        svtest::ScopedAllocationCount allocations;
        // There is no pause between loading and the first block, and the position is seven seconds
        // in, so neither the read-ahead nor the opening can supply these frames.
        for (int at = 0; at < span; at += block) // straight after loading, where no read-ahead is yet
        {
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            player.render (left.data(), right.data(), block, (double) (from + at), 1.0, rate, nullptr, nullptr, nullptr, nullptr, 120.0);
            heard.insert (heard.end(), left.begin(), left.end());
        }
        EXPECT_EQ (allocations.count(), 0u);
    }
    EXPECT_EQ (player.underruns.load(), 0);

    // The bounce starts at the same frame with effects that have no history, just like the
    // player's first render, so echo and pump match as well as the stems.
    const auto bounced = StudioPlayer::bounce (stems, player.mixes, 120.0, &player, from, span);
    ASSERT_EQ (bounced.getNumSamples(), span);
    float worst = 0.0f;
    for (int j = 0; j < span; ++j)
        worst = std::max (worst, std::abs (heard[(size_t) j] - bounced.getSample (0, j)));
    EXPECT_LT (worst, 1e-6f) << "the cue is the stems at that position, not silence";
}

// The cues take as many wished positions as the budget holds for the stems loaded, likeliest first.
TEST (StudioPlayer, HeldCuesStayWithinTheirMemoryBudget)
{
    TempFolder folder;
    const auto stems = sixteenStems (folder, 9 * 48000);
    StudioPlayer player;
    StudioPlayer::SongState state;
    // Wished from the highest position down: 300000 first, 201000 last. This sets the order of
    // wishing against the order of position, so keeping the lowest positions instead of the first
    // wished would fail.
    for (int k = 100; k > 0; --k)
        state.cueStarts.push_back (200000 + k * 1000);
    player.publishSongState (state);
    player.load (stems, 0);

    // One cue costs 16 stems * 2 channels * 4 bytes = 128 bytes for each of its frames.
    const auto perCue = 16 * 2 * (std::int64_t) sizeof (float) * StudioPlayer::cueFrames;
    // The division rounds down, as a cue is held whole or not at all.
    const auto fit = (size_t) (StudioPlayer::cueBudgetBytes / perCue);
    const auto held = player.heldCueStarts();
    ASSERT_EQ (held.size(), fit);
    EXPECT_TRUE (std::is_sorted (held.begin(), held.end()));
    EXPECT_EQ (held.back(), 200000 + 100 * 1000 - StudioPlayer::cueLead) << "the first wished are kept";
    // The total is the opening of all stems plus the cues. Only the cues count against the budget,
    // which is why the next check subtracts the opening.
    EXPECT_EQ (player.heldBytes(), 16 * 2 * (std::int64_t) sizeof (float) * StudioPlayer::heldFrames + (std::int64_t) fit * perCue);
    EXPECT_LE (player.heldBytes() - 16 * 2 * (std::int64_t) sizeof (float) * StudioPlayer::heldFrames, StudioPlayer::cueBudgetBytes);

    // Unloading has to give back the opening and the cues, although the song state still names its
    // wishes.
    player.load ({}, 0);
    EXPECT_EQ (player.heldBytes(), 0);
}

TEST (StudioPlayer, EchoRepeatsEveryThreeQuartersOfABeatAcrossSides)
{
    TempFolder folder;
    juce::AudioBuffer<float> click (2, 256);
    click.clear();
    click.setSample (0, 0, 1.0f);
    click.setSample (1, 0, 1.0f);
    StudioPlayer player;
    player.load ({ writeStem (folder, "01 click.wav", click) }, 5000);
    player.prepare (1024, rate);
    player.mixes[0].echo = 1.0f;
    // The click lasts only 256 frames, so nearly all of these eight seconds come from the echo bus
    // running on after the stem has ended.
    const auto out = renderLive (player, 8 * 48000);

    // Returns the frame with the greatest magnitude, the earliest one on a tie. It compares
    // absolute values, so a repeat of inverted sign would be found too.
    auto strongest = [&] (int ch, int from, int to)
    {
        int best = from;
        for (int i = from; i < to; ++i)
            if (std::abs (out.getSample (ch, i)) > std::abs (out.getSample (ch, best)))
                best = i;
        return best;
    };
    const int repeat = 18000; // 0.375 s at 120 BPM
    EXPECT_NEAR (strongest (0, repeat - 500, repeat + 500), repeat, 2);
    EXPECT_NEAR (out.getSample (0, repeat), 0.8f, 0.05f);
    // The second repeat crosses to the right, quieter and darker.
    const int second = strongest (1, 2 * repeat - 500, 2 * repeat + 500);
    // The tolerance is wider than for the first repeat, because the darkening also smears the
    // click and can shift its peak by some frames.
    EXPECT_NEAR (second, 2 * repeat, 30);
    EXPECT_LT (std::abs (out.getSample (1, second)), 0.8f * 0.42f);
    // Six seconds after the last send the buses stop: nothing is added any more.
    juce::AudioBuffer<float> after (2, 1024);
    // 288000 / 1024 rounds down to 281, plus 4 makes 285 blocks. The track is muted after the
    // first, so 284 blocks or about 6.06 s pass without a send, just over the six seconds.
    for (int block = 0; block < 6 * 48000 / 1024 + 4; ++block)
    {
        after.clear();
        player.render (after.getWritePointer (0), after.getWritePointer (1), 1024, 1024.0 * block, 1.0, rate, nullptr, nullptr, nullptr,
                       nullptr, 120.0);
        if (block == 0)
            EXPECT_GT (sv::test::peak (after), 0.0f) << "the echo keeps sounding after the send stopped";
        player.mixes[0].mute = true;
    }
    EXPECT_EQ (sv::test::peak (after), 0.0f);
}

TEST (StudioPlayer, PumpDucksAfterEachKickExceptForDrums)
{
    TempFolder folder;
    const juce::Array<juce::File> stems{ writeStem (folder, "01 pad.wav", constant (48000, 0.5f)),
                                         writeStem (folder, "02 drums.wav", constant (48000, 0.25f)) };
    StudioPlayer player;
    StudioPlayer::SongState state;
    for (int beat = 0; beat < 4; ++beat)
        state.kickBeats.push_back (beat);
    player.publishSongState (state);
    player.pump = 1.0f;
    // Turned off so that the expected levels follow from gain, pan and pump alone.
    player.autoMix = false;
    player.mixes[1].mixClass = 4;
    // With the tracks panned to opposite sides, each output channel holds one track and can be
    // checked without the other.
    player.mixes[1].pan = 1.0f; // drums only on the right
    player.mixes[0].pan = -1.0f;
    player.load (stems, 5000);
    player.prepare (1024, rate);
    const auto out = renderLive (player, 48000);
    const int kick = 24000;                                            // beat 1 at 120 BPM
    // 4 ms are 192 frames. At full pump the level is then down to 0.15 of 0.5, which is 0.075.
    EXPECT_NEAR (out.getSample (0, kick + 192), 0.5f * 0.15f, 0.002f); // 4 ms after the kick
    EXPECT_NEAR (out.getSample (0, kick + 12000 + 10), 0.5f, 1e-4f);   // half a beat later
    // A quarter of a beat after the kick the level is still on its way back up.
    EXPECT_LT (out.getSample (0, kick + 6000), 0.5f);
    for (int i = 0; i < 48000; i += 101)
        EXPECT_NEAR (out.getSample (1, i), 0.25f, 1e-6f);
}

TEST (StudioPlayer, RemoveTrackMixMovesLaterSlotsDown)
{
    StudioPlayer player;
    for (int i = 0; i < 16; ++i)
    {
        // The gain equals the slot's own index and mute is set on odd slots, so after a move the
        // values tell which slot they came from.
        player.mixes[(size_t) i].gain = (float) i;
        player.mixes[(size_t) i].mute = i % 2 == 1;
        player.mixes[(size_t) i].isVocal = i == 3;
    }
    player.removeTrackMix (2);
    EXPECT_EQ (player.mixes[1].gain.load(), 1.0f);
    // Slot 2 now holds what was in slot 3, and so on up to slot 14, which holds 15's. The last
    // slot has no successor and goes back to its defaults.
    EXPECT_EQ (player.mixes[2].gain.load(), 3.0f);
    EXPECT_TRUE (player.mixes[2].mute.load());
    EXPECT_EQ (player.mixes[3].gain.load(), 4.0f);
    EXPECT_FALSE (player.mixes[3].mute.load());
    EXPECT_EQ (player.mixes[14].gain.load(), 15.0f);
    EXPECT_EQ (player.mixes[15].gain.load(), 0.0f);
    EXPECT_FALSE (player.mixes[15].mute.load());
    EXPECT_TRUE (player.mixes[3].isVocal.load()) << "isVocal stays until the song is published again";
    EXPECT_FALSE (player.mixes[2].isVocal.load());

    player.mixes[15].gain = 7.0f;
    // Removing the last slot moves nothing and only resets it.
    player.removeTrackMix (15);
    EXPECT_EQ (player.mixes[15].gain.load(), 0.0f);
    EXPECT_EQ (player.mixes[14].gain.load(), 15.0f);
    // An index outside 0 to 15 changes nothing.
    for (int bad : { 16, -1 })
    {
        player.mixes[15].gain = 9.0f;
        player.removeTrackMix (bad);
        EXPECT_EQ (player.mixes[15].gain.load(), 9.0f);
    }

    // The reverse move: slot 1 becomes a default mix, its gain of 1 goes to slot 2 and the 3 that
    // was there goes to slot 3.
    player.insertTrackMix (1);
    EXPECT_EQ (player.mixes[1].gain.load(), 0.0f);
    EXPECT_EQ (player.mixes[2].gain.load(), 1.0f);
    EXPECT_EQ (player.mixes[3].gain.load(), 3.0f);
}

TEST (StudioPlayer, PrintTrackWritesTheStemWithItsTailThroughATemporaryFile)
{
    TempFolder folder;
    const auto stemFile = writeStem (folder, "01 keys.wav", noise (24000, 11));
    const auto out = folder.file ("print/keys.wav");
    // Gives -1 for a file that can't be read, so a failed print is not taken for an empty one.
    auto framesOf = [] (const juce::File& f)
    {
        juce::AudioFormatManager m;
        m.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> r (m.createReaderFor (f));
        return r == nullptr ? (juce::int64) -1 : r->lengthInSamples;
    };

    StudioPlayer::Mix dry;
    dry.mute = true; // ignored by a print
    ASSERT_TRUE (StudioPlayer::printTrack (stemFile, dry, 120.0, out, nullptr, 0));
    // With no effect that rings on, the print is exactly as long as the stem.
    EXPECT_EQ (framesOf (out), 24000);

    StudioPlayer::Mix wet;
    wet.echo = 0.8f;
    ASSERT_TRUE (StudioPlayer::printTrack (stemFile, wet, 120.0, out, nullptr, 0));
    const auto withTail = framesOf (out);
    // The tail must reach past the first repeat, which at 120 BPM comes 18000 frames after its
    // source, and may add at most 288000 frames, 6 s.
    EXPECT_GT (withTail, 24000 + 18000);
    EXPECT_LE (withTail, 24000 + 288000);

    // A stem that can't be read leaves the old print as it was.
    EXPECT_FALSE (StudioPlayer::printTrack (folder.file ("missing.wav"), dry, 120.0, out, nullptr, 0));
    EXPECT_EQ (framesOf (out), withTail);
}

TEST (StudioPlayer, PrintAndBounceTakeTheLivePlayersChain)
{
    TempFolder folder;
    const auto stem = sv::test::sine (440.0, rate, 24000);
    const auto stemFile = writeStem (folder, "01 vox.wav", stem);
    StudioPlayer live;
    sv::chain::Params loud;
    loud.on = true;
    // The other stages are switched off so that the rise in level can only come from the limiter's
    // 12 dB of gain.
    loud.eqOn = loud.compOn = loud.deessOn = loud.widthOn = loud.reverbOn = false;
    loud.limitOn = true;
    loud.limitGain = 12.0f;
    live.setChainParams (2, loud);

    const StudioPlayer::Mix dry;
    const auto out = folder.file ("vox.wav");
    // The last argument picks the live player's track whose chain is used. It is independent of
    // the stem file, so the same file is printed below as track 0.
    ASSERT_TRUE (StudioPlayer::printTrack (stemFile, dry, 120.0, out, &live, 2));
    juce::AudioFormatManager m;
    m.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (m.createReaderFor (out));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> printed (2, 24000);
    reader->read (&printed, 0, 24000, 0, true, true);
    // Measured over the second half only, after the limiter has had a quarter of a second to
    // settle.
    EXPECT_GT (sv::test::rms (printed, 0, 12000, 24000), 1.5 * sv::test::rms (stem, 0, 12000, 24000)) << "the chain's gain is printed";

    ASSERT_TRUE (StudioPlayer::printTrack (stemFile, dry, 120.0, out, &live, 0));
    // A new reader is needed because the print has put a new file in place of the one the old
    // reader opened.
    reader.reset (m.createReaderFor (out));
    reader->read (&printed, 0, 24000, 0, true, true);
    EXPECT_NEAR (sv::test::rms (printed, 0, 12000, 24000), sv::test::rms (stem, 0, 12000, 24000), 1e-3) << "track 0 has no chain";
}
} // namespace

namespace
{
TEST (StudioPlayer, LiveLoopReplacesItsTrackAndTheTapCopiesIt)
{
    TempFolder folder;
    const juce::Array<juce::File> stems{ writeStem (folder, "01 a.wav", constant (4096, 0.25f)),
                                         writeStem (folder, "02 b.wav", constant (4096, 0.5f)) };
    StudioPlayer player;
    player.load (stems, 5000);
    player.prepare (512, rate);
    player.mixes[0].pan = -1.0f;
    player.mixes[1].pan = 1.0f;
    player.tapTrack = 1;
    // The first 100 of the block's 512 frames go to the end of the ring and the other 412 to its
    // start, which is also the write position expected afterwards.
    player.tapWrite = StudioPlayer::tapSize - 100; // the ring wraps inside the block

    std::vector<float> loopLeft (512, 0.125f), loopRight (512, 0.125f), left (512, 0.0f), right (512, 0.0f);
    player.liveTrack = 1;
    player.liveLeft = loopLeft.data();
    player.liveRight = loopRight.data();
    player.render (left.data(), right.data(), 512, 0.0, 1.0, rate, nullptr, nullptr, nullptr, nullptr, 120.0);
    EXPECT_FLOAT_EQ (left[100], 0.25f);
    EXPECT_FLOAT_EQ (right[100], 0.125f) << "the loop plays in place of the stem";
    EXPECT_EQ (player.tapWrite.load(), 512 - 100);
    // The track is panned hard right and silent on the left output, yet the tap has its left
    // signal, so the tap is taken before the pan.
    EXPECT_FLOAT_EQ (player.tapLeft[StudioPlayer::tapSize - 1], 0.125f);
    EXPECT_FLOAT_EQ (player.tapRight[10], 0.125f);

    // The live track without its buffers is silent.
    player.liveLeft = player.liveRight = nullptr;
    std::fill (right.begin(), right.end(), 0.0f);
    // There is no falling back to the stem, which would give 0.5 here.
    player.render (left.data(), right.data(), 512, 512.0, 1.0, rate, nullptr, nullptr, nullptr, nullptr, 120.0);
    EXPECT_EQ (right[100], 0.0f);
}

TEST (StudioPlayer, LibraryTracksGoToTheSampleEffectsOutputs)
{
    TempFolder folder;
    StudioPlayer player;
    player.load ({ writeStem (folder, "01 loop.wav", constant (4096, 0.5f)) }, 5000);
    player.prepare (512, rate);
    player.mixes[0].fromLibrary = true;
    player.mixes[0].mixClass = 4;
    player.classGain[4] = 0.5f;
    std::vector<float> left (512, 0.0f), right (512, 0.0f), fxL (512, 0.0f), fxR (512, 0.0f), sendL (512, 0.0f), sendR (512, 0.0f);
    player.render (left.data(), right.data(), 512, 0.0, 1.0, rate, fxL.data(), fxR.data(), sendL.data(), sendR.data(), 120.0);
    // Nothing goes to the main output while the effects outputs are given.
    EXPECT_EQ (left[10], 0.0f);
    // The stem's 0.5 times the class gain of 0.5.
    EXPECT_FLOAT_EQ (fxL[10], 0.25f);
    EXPECT_FLOAT_EQ (sendL[10], 0.25f * 0.3f) << "drums send 0.3 of their level";

    // Without outputs for it the track goes to the main pair, and the class gain is no longer
    // applied. The left buffer needs no clearing, since the first render left it at zero.
    player.render (left.data(), right.data(), 512, 512.0, 1.0, rate, nullptr, nullptr, nullptr, nullptr, 120.0);
    EXPECT_FLOAT_EQ (left[10], 0.5f) << "without the outputs it is heard at full level";
}
} // namespace
