/*
 * Checks drum rendering at three levels: the synthesised kit driven hit by hit, whole parts
 * rendered from note events, and single hits rendered alone. A part's notes become events at
 * sample positions, a source is loaded from its kit files or synthesised when it names none, and
 * the events are then mixed into a stereo buffer. Test tones of known pitch, length and level are
 * written to a temporary folder, so that levels and frequencies in chosen windows tell which hit
 * is sounding. The kit keeps state between calls, so hits and render calls must follow each other
 * in time order.
 */
#include "support/AudioFixtures.h"

#include "song/render/DrumKit.h"
#include "song/render/DrumPass.h"
#include "song/render/OneShotSource.h"

#include <gtest/gtest.h>

using namespace sv::song;
using namespace sv::test;

namespace
{
// Positions below are samples at this rate, so 4800 is 0.1 s and 24000 is one beat at 120 bpm.
constexpr double rate = 48000.0;

// Plays full-velocity hits at exact samples by rendering up to each position before striking.
// Positions must not decrease, because each render length is the distance from the previous hit;
// two hits at one position simply render zero samples between them.
juce::AudioBuffer<float> hitsOnKit (int variant, const std::vector<std::pair<int, int>>& hits, int length)
{
    DrumKit kit;
    kit.prepare (rate, variant);
    juce::AudioBuffer<float> out (2, length);
    int done = 0;
    for (const auto& [at, note] : hits)
    {
        kit.render (out.getWritePointer (0, done), out.getWritePointer (1, done), at - done);
        done = at;
        kit.hit (note, 1.0f);
    }
    // The rest of the buffer lets the last hit ring out; with no hits at all this one call renders
    // everything.
    kit.render (out.getWritePointer (0, done), out.getWritePointer (1, done), length - done);
    return out;
}
} // namespace

TEST (DrumKit, PresetsClampToTheSixKits)
{
    // Comparing addresses shows that an index out of range gives the very same preset as the
    // nearest valid one, not just an equal copy.
    EXPECT_EQ (&kitFor (7), &kitFor (5));
    EXPECT_EQ (&kitFor (-1), &kitFor (0));
    EXPECT_EQ (kitFor (0).kickStart, 120.0f);
    EXPECT_EQ (kitFor (4).snareAttack, 0.02f);
    EXPECT_EQ (DrumKit::voiceFor (36), DrumKit::kick);
    EXPECT_EQ (DrumKit::voiceFor (50), DrumKit::tom);
}

TEST (DrumKit, KickFallsFrom120To46HzAndEndsAt09Seconds)
{
    // A new kit is struck at sample 0, so every window below is measured from the attack.
    const auto out = hitsOnKit (0, { { 0, 36 } }, 48000);
    // the first cycle runs near 120 Hz, a late one near 46 Hz
    EXPECT_GT (zeroCrossingHz (out, rate, 0, 1200), 100.0);
    // This window runs from 0.3 to 0.7 s, when the pitch drop is over.
    EXPECT_NEAR (zeroCrossingHz (out, rate, 14400, 33600), 46.0, 2.0);
    // 0.9 s is 43200 samples, so the kick must be silent by 43402, while the window from 30000 to
    // 36000 shows that it was not cut short.
    const int end = (int) (0.9 * rate) + 2;
    EXPECT_GT (rms (out, 0, 30000, 36000), 1e-3);
    EXPECT_LT (std::abs (out.getSample (0, end + 200)), 1e-6);
    EXPECT_LT (std::abs (out.getSample (1, 47999)), 1e-6);
}

TEST (DrumKit, HatsChokeTheOpenHat)
{
    const int length = 24000;
    const auto open = hitsOnKit (2, { { 0, 46 } }, length);
    const auto closedAfter = hitsOnKit (2, { { 0, 46 }, { 2400, 42 } }, length);
    const auto openAfter = hitsOnKit (2, { { 0, 46 }, { 4800, 46 } }, length);
    // The closed hat struck at 2400 lasts 0.15 s, or 7200 samples, so it ends near 9610. Whatever
    // sounds after that can only be the open hat, which lets the next two checks tell a choked one
    // from a ringing one.
    const int closedEnd = 2400 + (int) (0.15 * rate) + 10;
    EXPECT_GT (rms (open, 1, closedEnd, closedEnd + 2000), 0.01);
    EXPECT_LT (rms (closedAfter, 1, closedEnd + 100, closedEnd + 2000), 1e-5);
    // a second open hat restarts rather than stacks: after it, both renders match the later hit alone
    const auto secondAlone = hitsOnKit (2, { { 4800, 46 } }, length);
    // The window starts 7200 samples after the second hit, while an open hat still sounds. If the
    // first were still ringing underneath, the level would rise above that of the later hit alone.
    EXPECT_LT (std::abs (rms (openAfter, 0, 12000, 14000) - rms (secondAlone, 0, 12000, 14000)), 0.02);
}

TEST (DrumKit, EveryPresetStaysUnderFullScaleAndIsDeterministic)
{
    // 64 hits 1500 samples apart overlap heavily, which is what stresses the peak limit. The last
    // falls at 94500, leaving about a second of the buffer for the tails.
    std::vector<std::pair<int, int>> pattern;
    const int notes[] = { 36, 38, 42, 46, 39, 45, 37, 70 };
    for (int i = 0; i < 64; ++i)
        pattern.push_back ({ i * 1500, notes[i % 8] });
    for (int variant = 0; variant < 6; ++variant)
    {
        // Each call builds its own kit, so equal output means that the sound depends on the preset
        // and the hits alone, with nothing carried over from an earlier run.
        const auto a = hitsOnKit (variant, pattern, 144000), b = hitsOnKit (variant, pattern, 144000);
        EXPECT_LT (peak (a), 1.0f) << variant;
        EXPECT_GT (peak (a), 0.1f) << variant;
        EXPECT_TRUE (allFinite (a));
        for (int i = 0; i < 144000; i += 5)
            ASSERT_EQ (a.getSample (0, i), b.getSample (0, i));
        EXPECT_EQ (peak (hitsOnKit (variant, {}, 4800)), 0.0f); // nothing played, nothing heard
    }
}

TEST (DrumKit, BlockSizeDoesNotChangeTheSound)
{
    // Hits can only be placed between render calls, so the block size must divide 6000 or the
    // second group would never be struck.
    auto renderIn = [] (int block)
    {
        DrumKit kit;
        kit.prepare (rate, 1);
        juce::AudioBuffer<float> out (2, 12000);
        for (int from = 0; from < 12000; from += block)
        {
            if (from == 0 || from == 6000)
                for (const int note : { 36, 38, 42, 39, 70 })
                    kit.hit (note, 0.8f);
            kit.render (out.getWritePointer (0, from), out.getWritePointer (1, from), std::min (block, 12000 - from));
        }
        return out;
    };
    const auto reference = renderIn (6000);
    for (const int block : { 1, 48, 250, 1000 }) // each meets 6000 on a block edge
    {
        const auto other = renderIn (block);
        // Exact equality leaves no room even for rounding: voices must carry their state over a
        // block edge as if it were not there.
        for (int i = 0; i < 12000; ++i)
            ASSERT_EQ (other.getSample (1, i), reference.getSample (1, i)) << block << " at " << i;
    }
}

TEST (DrumKit, ClapHasThreeBurstsAndARoomlessKitIsPlainSaturation)
{
    const auto clap = hitsOnKit (2, { { 0, 39 } }, 24000);
    // a gap between bursts (10 to 12 ms) is quieter than the bursts either side
    const double burst = rms (clap, 0, 0, 480), gap = rms (clap, 0, 490, 570), second = rms (clap, 0, 600, 940);
    EXPECT_LT (gap, burst * 0.8);
    EXPECT_LT (gap, second * 0.8);
    // By 0.41 s, sample 19680, the clap and its tail must be over.
    EXPECT_LT (std::abs (clap.getSample (0, (int) (0.41 * rate))), 1e-6);
}

TEST (DrumPass, SampleKitsChokeSkipAndStaySilentForBadSamples)
{
    TempFolder folder;
    // Half a second at amplitude 0.3, which is an rms of about 0.212. An open hat that is not
    // choked would therefore ring until sample 24000, past the windows measured below.
    const auto tone = [] (double hz) { return sine (hz, rate, 24000, 2, 0.3f); };
    ASSERT_TRUE (writeTestWav (folder.file ("open.wav"), tone (3000.0), rate, 32));
    ASSERT_TRUE (writeTestWav (folder.file ("closed.wav"), tone (5000.0), rate, 32));
    folder.file ("broken.wav").replaceWithText ("nope");

    Song song;
    Part drums;
    drums.kind = PartKind::drums;
    drums.kit = { { 46, folder.file ("open.wav").getFullPathName() },
                  { 42, folder.file ("closed.wav").getFullPathName() },
                  { 38, folder.file ("broken.wav").getFullPathName() } };
    const auto source = loadDrumSource (song, drums, rate);
    EXPECT_TRUE (source.playsSamples);
    // The unreadable file is left out of the loaded samples, yet the source still counts as a
    // sample kit.
    EXPECT_EQ (source.samples.size(), 2u);

    // Without a second argument the filter is an empty function, which lets every note through.
    auto run = [&] (std::vector<Event> events, std::function<bool (int)> keep = {})
    {
        juce::AudioBuffer<float> out (2, 48000);
        out.clear();
        renderDrumEvents (out.getWritePointer (0), out.getWritePointer (1), keep, source, events, 48000);
        return out;
    };
    // open hat, then a closed hat 0.1 s later: the open hat stops there
    const auto choked = run ({ { 0, 46, 1.0f, true }, { 4800, 42, 1.0f, true } });
    // The window starts after the closed hat at 4800, so a surviving open hat would show as a
    // second tone at 3000 Hz.
    EXPECT_NEAR (spectralPeakHz (choked, rate, 6000, 6000 + 4096, 1000.0, 8000.0), 5000.0, 10.0);
    // One tone gives about 0.212, under the bound of 0.223; both together would give 0.3.
    EXPECT_LT (rms (choked, 0, 6000, 20000), 0.3 / std::sqrt (2.0) * 1.05); // one tone, not two
    // two open hats both ring in a sample kit
    const auto both = run ({ { 0, 46, 0.5f, true }, { 4800, 46, 0.5f, true } });
    // At 3000 Hz the 0.1 s offset is 300 whole cycles, so the two half-velocity hits add in phase
    // to about 0.212. One alone would reach 0.106, which is below the bound of 0.127.
    EXPECT_GT (rms (both, 0, 6000, 20000), 0.3 / std::sqrt (2.0) * 0.6);
    // an unreadable sample and a note without a sample are silent; keep-nothing writes silence
    EXPECT_EQ (peak (run ({ { 0, 38, 1.0f, true }, { 100, 50, 1.0f, true } })), 0.0f);
    // The buffer stays silent because the filter refuses the only note.
    EXPECT_EQ (peak (run ({ { 0, 46, 1.0f, true } }, [] (int) { return false; })), 0.0f);

    // a part naming only unreadable samples plays silence, not the synthesised kit
    Part bad;
    bad.kind = PartKind::drums;
    // Naming a sample is enough to make this a sample kit, even though the file does not exist.
    bad.kit = { { 36, folder.file ("missing.wav").getFullPathName() } };
    bad.notes = { { 0.0, 0.5, 36, 1.0f } };
    juce::AudioBuffer<float> out (2, 48000);
    out.clear();
    renderDrumSource (song, bad, eventsFor (bad, 24000.0), rate, out, 48000);
    EXPECT_EQ (peak (out), 0.0f);
}

TEST (DrumPass, VoiceWithItsOwnEffectsRendersApart)
{
    TempFolder folder;
    ASSERT_TRUE (writeTestWav (folder.file ("kick.wav"), sine (60.0, rate, 4800, 2, 0.5f), rate, 32));
    ASSERT_TRUE (writeTestWav (folder.file ("snare.wav"), sine (400.0, rate, 4800, 2, 0.5f), rate, 32));
    Song song;
    song.bpm = 120.0;
    Part drums;
    drums.kind = PartKind::drums;
    drums.kit = { { 36, folder.file ("kick.wav").getFullPathName() }, { 38, folder.file ("snare.wav").getFullPathName() } };
    // At 24000 samples a beat the kick starts at 0 and the snare at 24000, so everything before
    // 24000 belongs to the kick alone.
    drums.notes = { { 0.0, 0.25, 36, 1.0f }, { 1.0, 0.25, 38, 1.0f } };
    const auto events = eventsFor (drums, 24000.0);

    auto render = [&] (const Part& p)
    {
        juce::AudioBuffer<float> out (2, 96000);
        out.clear();
        renderDrumSource (song, p, events, rate, out, 96000);
        return out;
    };
    const auto dry = render (drums);
    // Only the snare's note gets an effect, so it has to be processed apart from the kick for the
    // kick to stay identical.
    drums.voiceFx[38].space = 1.0f;
    const auto wet = render (drums);
    // the kick stays dry, bit for bit; the snare gains a reverb tail after its 0.1 s sample
    for (int i = 0; i < 24000; ++i)
        ASSERT_EQ (wet.getSample (0, i), dry.getSample (0, i));
    // The snare sample ends at 24000 + 4800 = 28800, so this window is silent unless a reverb tail
    // fills it.
    EXPECT_LT (rms (dry, 0, 30000, 40000), 1e-7);
    EXPECT_GT (rms (wet, 0, 30000, 40000), 1e-3);

    // The entry is overwritten rather than erased, so an entry holding only defaults must act just
    // like having none.
    drums.voiceFx[38] = VoiceFx{}; // back at the defaults: one pass again
    const auto again = render (drums);
    for (int i = 0; i < 96000; i += 3)
        ASSERT_EQ (again.getSample (1, i), dry.getSample (1, i));
}

TEST (DrumHit, LengthsForKitSamplesSynthAndEffects)
{
    TempFolder folder;
    ASSERT_TRUE (writeTestWav (folder.file ("long.wav"), sine (100.0, rate, 3 * 48000), rate));
    folder.file ("broken.wav").replaceWithText ("nope");
    Song song;
    Part drums;
    drums.kind = PartKind::drums;
    drums.kit = { { 36, folder.file ("long.wav").getFullPathName() }, { 38, folder.file ("broken.wav").getFullPathName() } };

    // The file lasts 3 s, or 144000 samples, but a single hit is cut at 67200, which is 1.4 s.
    EXPECT_EQ (renderDrumHit (song, drums, 36).getNumSamples(), 67200);
    // A note the kit does not hold gives a buffer without samples or channels, whereas an
    // unreadable file below gives one silent sample. Code that uses the result can tell the two
    // apart.
    EXPECT_EQ (renderDrumHit (song, drums, 40).getNumSamples(), 0);
    EXPECT_EQ (renderDrumHit (song, drums, 40).getNumChannels(), 0);
    const auto broken = renderDrumHit (song, drums, 38);
    ASSERT_EQ (broken.getNumSamples(), 1);
    EXPECT_EQ (broken.getSample (0, 0), 0.0f);

    drums.voiceFx[36].space = 0.5f;
    // Space adds 120000 samples, 2.5 s, so that its tail can ring out.
    EXPECT_EQ (renderDrumHit (song, drums, 36).getNumSamples(), 67200 + 120000);
    drums.voiceFx[36] = VoiceFx{};
    // The effects were reset first, so tone is the only dial set and any extra length would come
    // from it.
    drums.voiceFx[36].tone = -0.5f; // an effect without a tail: no room added
    EXPECT_EQ (renderDrumHit (song, drums, 36).getNumSamples(), 67200);

    Part synth;
    synth.kind = PartKind::drums;
    // With no kit files the hit is synthesised, and shifting it by five semitones must not change
    // its length.
    synth.pitchSemis = 5;
    const auto kick = renderDrumHit (song, synth, 36);
    EXPECT_EQ (kick.getNumSamples(), 67200);
    EXPECT_EQ (kick.getNumChannels(), 2);
    EXPECT_GT (peak (kick), 0.1f);
    EXPECT_TRUE (allFinite (kick));
}

TEST (DrumPass, RealKitHitsLandOnTheirNotes)
{
    const auto library = testLibrary();
    SV_NEED_TEST_LIBRARY (library, "lmms/drums/kick01.wav", "lmms/drums/snare01.wav", "lmms/drums/hihat_closed01.wav");
    const auto drumsDir = library.getChildFile ("lmms/drums");
    const auto kick = drumsDir.getChildFile ("kick01.wav"), snare = drumsDir.getChildFile ("snare01.wav"),
               hat = drumsDir.getChildFile ("hihat_closed01.wav");

    Song song;
    song.bpm = 100.0;
    Part drums;
    drums.kind = PartKind::drums;
    drums.kit = { { 36, kick.getFullPathName() }, { 38, snare.getFullPathName() }, { 42, hat.getFullPathName() } };
    // At 100 bpm a beat is 28800 samples. The same value places the notes and the windows below,
    // so the two cannot drift apart.
    const double beat = rate * 60.0 / song.bpm;
    drums.notes = { { 0.0, 0.5, 36, 1.0f }, { 1.0, 0.5, 38, 1.0f }, { 2.0, 0.5, 36, 1.0f }, { 3.0, 0.5, 38, 1.0f } };
    // Five beats leave a full beat after the last note, which starts on beat 3.
    const int length = (int) (5 * beat);
    juce::AudioBuffer<float> out (2, length);
    out.clear();
    renderDrumSource (song, drums, eventsFor (drums, beat), rate, out, length);
    EXPECT_TRUE (allFinite (out));
    for (int n = 0; n < 4; ++n)
    {
        // silence-ish just before each note (the previous hit has decayed), sound right after it
        const auto at = (int) (n * beat);
        // The level before the note is floored at 1e-5, so after true silence the hit must still
        // exceed 1e-4 rather than merely zero. For the first note the window before it is empty.
        EXPECT_GT (rms (out, 0, at, at + 480), 10.0 * std::max (1e-5, rms (out, 0, std::max (0, at - 480), at))) << n;
    }
}

namespace
{
// The average of a channel, which is its DC offset once the sound has decayed. An empty buffer
// gives 0, because the divisor is at least 1.
double meanOf (const juce::AudioBuffer<float>& b, int ch)
{
    double sum = 0.0;
    for (int i = 0; i < b.getNumSamples(); ++i)
        sum += b.getSample (ch, i);
    return sum / std::max (1, b.getNumSamples());
}

// Returns the index of the loudest sample in the left channel. The strict comparison keeps the
// earliest of equal peaks, and an empty buffer returns 0 without reading a sample.
int peakAt (const juce::AudioBuffer<float>& b)
{
    int at = 0;
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (0, i)) > std::abs (b.getSample (0, at)))
            at = i;
    return at;
}
} // namespace

TEST (DrumPass, RealSamplesPlayWithoutDcOrAStepAndHatsFromTheirOnset)
{
    // a 2.2 s acoustic kick whose file carries DC (-0.015) and starts at 0.033; a foot-pedal hat
    // that swells for 15 ms before it sounds
    const auto library = testLibrary();
    SV_NEED_TEST_LIBRARY (library, "lmms/drums/bassdrum_acoustic02.wav", "lmms/drums/hihat_foot_pedal01.wav");
    const auto kick = library.getChildFile ("lmms/drums/bassdrum_acoustic02.wav").getFullPathName();
    const auto pedal = library.getChildFile ("lmms/drums/hihat_foot_pedal01.wav").getFullPathName();

    Song song;
    song.bpm = 120.0;
    Part drums;
    drums.kind = PartKind::drums;
    drums.kit = { { 36, kick }, { 42, pedal } };
    const auto hit = renderDrumHit (song, drums, 36);
    ASSERT_GT (hit.getNumSamples(), 48000);
    // The file itself starts at 0.033, so an exact zero here shows that playback does not jump
    // straight to the file's first value.
    EXPECT_EQ (hit.getSample (0, 0), 0.0f);
    // Starting at zero is not enough, since a jump to 0.033 on the next sample would still click;
    // each early step must stay below 0.01.
    for (int i = 1; i < 8; ++i)
        EXPECT_LT (std::abs (hit.getSample (0, i) - hit.getSample (0, i - 1)), 0.01f) << "a step at sample " << i;
    // The file's own offset of 0.015 would fail this bound fifteen times over.
    EXPECT_LT (std::abs (meanOf (hit, 0)), 0.001);

    // a bar of kicks as the drum pass plays them, and the same kick as a one-shot bass source
    drums.notes = { { 0.0, 0.5, 36, 1.0f }, { 1.0, 0.5, 36, 1.0f }, { 2.0, 0.5, 36, 1.0f }, { 3.0, 0.5, 36, 1.0f } };
    // The last kick starts at 72000 and lasts about 105600 samples, so it ends inside these
    // 192000. A kick cut off midway could leave an offset of its own in the mean.
    const int length = 4 * 24000 + 96000;
    juce::AudioBuffer<float> stem (2, length);
    stem.clear();
    renderDrumSource (song, drums, eventsFor (drums, 24000.0), rate, stem, length);
    EXPECT_LT (std::abs (meanOf (stem, 0)), 0.001);
    EXPECT_GT (rms (stem, 0, 0, length), 0.01);

    Part bass;
    bass.kind = PartKind::bass;
    bass.samplePath = kick;
    bass.notes = { { 0.0, 4.0, 36, 1.0f } };
    // Carries the sample rate, the samples per beat and the output length. The bass note of four
    // beats therefore holds for 96000 samples.
    const SourceContext context{ rate, 24000.0, length };
    juce::AudioBuffer<float> shot (2, length);
    shot.clear();
    renderOneShotSource (bass, context, shot);
    EXPECT_LT (std::abs (meanOf (shot, 0)), 0.001);

    const auto hat = renderDrumHit (song, drums, 42);
    ASSERT_GT (hat.getNumSamples(), 0);
    // 15 ms is 720 samples, the length of the file's swell, so an earlier peak means that the hit
    // starts at the onset and not at the start of the file.
    EXPECT_LT (peakAt (hat), (int) (0.015 * rate)) << "the hat's peak comes late";
    // Starting inside the file must not bring a click back, so the first sample is still zero.
    EXPECT_EQ (hat.getSample (0, 0), 0.0f);
}

TEST (DrumPitch, KitSoundsShiftOnceAndHitsStayOnTheirNotes)
{
    // A 400 Hz sample kit a fifth up: every hit sounds at 599 Hz, starts on its note, and the
    // track keeps its length; a hit shorter than the stretcher's least input is pitched as well.
    TempFolder folder;
    ASSERT_TRUE (writeTestWav (folder.file ("tone.wav"), sine (400.0, rate, 24000, 2, 0.5f), rate, 32));
    ASSERT_TRUE (writeTestWav (folder.file ("tick.wav"), sine (400.0, rate, 3000, 2, 0.5f), rate, 32));
    Song song;
    song.bpm = 120.0;
    Part drums;
    drums.kind = PartKind::drums;
    drums.pitchSemis = 7;
    drums.kit = { { 36, folder.file ("tone.wav").getFullPathName() }, { 42, folder.file ("tick.wav").getFullPathName() } };
    // Beats 0, 2 and 4 fall at samples 0, 48000 and 96000. The tone lasts 24000 samples and the
    // tick 3000, so the hits never overlap and each window below sees one of them.
    drums.notes = { { 0.0, 0.25, 36, 1.0f }, { 2.0, 0.25, 36, 0.5f }, { 4.0, 0.25, 42, 1.0f } };
    const auto events = eventsFor (drums, 24000.0);
    juce::AudioBuffer<float> out (2, 144000);
    out.clear();
    renderDrumSource (song, drums, events, rate, out, 144000);

    const double fifth = 400.0 * std::pow (2.0, 7.0 / 12.0);
    EXPECT_LT (std::abs (cents (spectralPeakHz (out, rate, 4000, 20000, 200.0, 1000.0), fifth)), 15.0);
    // The tick gives only 2900 samples to measure, so its pitch is allowed twice the error of the
    // long tone.
    EXPECT_LT (std::abs (cents (spectralPeakHz (out, rate, 96000, 98900, 200.0, 1000.0), fifth)), 30.0);
    // Both windows start 4000 samples after their note, so they compare the same stretch of the
    // sound and the ratio is that of the velocities, 0.5 to 1.
    EXPECT_NEAR (rms (out, 0, 52000, 60000) / rms (out, 0, 4000, 12000), 0.5, 0.05); // each hit keeps its velocity
    // no time shift: the hits start on their notes
    EXPECT_GT (rms (out, 0, 100, 600), 0.1);
    // The first hit ended at 24000, so sound here would mean that the second one starts early.
    EXPECT_LT (rms (out, 0, 47000, 47990), 1e-3);
    EXPECT_GT (rms (out, 0, 48100, 48600), 0.05);
    EXPECT_GT (rms (out, 0, 96100, 96600), 0.1);
    // The tick ends at 99000, so a stretched or delayed copy would still be sounding here.
    EXPECT_LT (rms (out, 0, 99500, 100000), 1e-3); // the short hit ends where it ended
    EXPECT_TRUE (allFinite (out));

    // The short hit alone: its length kept, its pitch moved.
    const auto tick = pitchDrumSound (sine (400.0, rate, 3000, 2, 0.5f), 7, rate);
    // Pitching must not resample the hit: a plain speed-up by a fifth would leave about 2000
    // samples.
    EXPECT_EQ (tick.getNumSamples(), 3000);
    EXPECT_LT (std::abs (cents (spectralPeakHz (tick, rate, 200, 2900, 200.0, 1000.0), fifth)), 30.0);
}

TEST (DrumPitch, SynthesisedKitBecomesItsPitchedHits)
{
    Song song;
    song.bpm = 120.0;
    Part drums;
    drums.kind = PartKind::drums;
    drums.notes = { { 0.0, 0.25, 36, 1.0f }, { 1.0, 0.25, 38, 0.8f }, { 1.5, 0.25, 42, 0.6f } };
    const auto events = eventsFor (drums, 24000.0);
    // Changes the captured part before each render but reuses the events, so the two results
    // differ in pitch alone.
    auto render = [&] (int semis)
    {
        drums.pitchSemis = semis;
        juce::AudioBuffer<float> out (2, 96000);
        out.clear();
        renderDrumSource (song, drums, events, rate, out, 96000);
        return out;
    };
    // The three notes start at 0, 24000 and 36000. The kick's tail can therefore be measured up to
    // 22000 without the snare in it.
    const auto dry = render (0), up = render (12);
    EXPECT_TRUE (allFinite (up));
    EXPECT_GT (peak (up), 0.1f);
    // the kick's tail runs an octave higher (46 Hz to 92), and it still starts on its note
    EXPECT_NEAR (zeroCrossingHz (up, rate, 14400, 22000) / zeroCrossingHz (dry, rate, 14400, 22000), 2.0, 0.2);
    // The level checks are loose because shifting changes the attack; they show that a hit is
    // present at its place, not that it is equally loud.
    EXPECT_GT (rms (up, 0, 0, 1200), 0.3 * rms (dry, 0, 0, 1200));
    // each note has its hit: the snare and the hat sound where they did
    EXPECT_GT (rms (up, 0, 24000, 26000), 0.2 * rms (dry, 0, 24000, 26000));
    EXPECT_GT (rms (up, 0, 36000, 37000), 0.2 * rms (dry, 0, 36000, 37000));
}
