/*
 * Renders the drum events of a part, from recorded samples or the synthesised kit, and adds the
 * result to a song buffer. loadDrumSource prepares the sounds once, pitchKit then shifts them, and
 * renderDrumEvents plays a chosen set of notes from them. Notes without effects of their own share
 * one pass; each note with effects gets a separate pass, so that its effects touch nothing else.
 * renderDrumHit takes the same steps for a single hit: load or synthesise, shift, then apply
 * effects.
 */
#include "song/render/DrumPass.h"

#include "audio/dsp/HugePages.h"
#include "base/DrumNotes.h"

#include "song/files/LoopAudio.h"
#include "song/render/DrumKit.h"
#include "song/render/TimeStretch.h"
#include "song/render/VoiceEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace sv::song::inline render
{
namespace
{
    constexpr int blockLength = 256;
    constexpr double hitSeconds = 1.4;    // a synthesised hit rendered on its own
    constexpr float silenceLevel = 1e-5f; // -100 dB: below it a hit's tail is silence
    constexpr double tailSeconds = 0.05;  // shifted past the last audible sample

    const std::map<int, juce::String>& kitOf (const Song& song, const Part& part)
    {
        // A part's kit replaces the song's as a whole; notes missing from it are not looked up in
        // the song.
        return part.kit.empty() ? song.drumSamples : part.kit;
    }

    bool isHat (int note)
    {
        return note == drum::closedHat || note == drum::openHat;
    }

    /** Drops what comes before a hat's onset (where it first reaches half its peak), less a
        millisecond: a foot-pedal hat that swells for 15 ms would otherwise drag on the grid. */
    void trimToOnset (juce::AudioBuffer<float>& sample, double sampleRate)
    {
        const int n = sample.getNumSamples();
        float peak = 0.0f;
        for (int ch = 0; ch < sample.getNumChannels(); ++ch)
            peak = std::max (peak, sample.getMagnitude (ch, 0, n));
        if (!(peak > 0.0f))
            return;
        int onset = n;
        for (int ch = 0; ch < sample.getNumChannels(); ++ch)
        {
            const float* x = sample.getReadPointer (ch);
            // The search ends at the onset found so far, so a later channel can only move it
            // earlier and no channel loses its attack.
            for (int i = 0; i < onset; ++i)
                if (std::abs (x[i]) >= 0.5f * peak)
                {
                    onset = i;
                    break;
                }
        }
        // At 48 kHz an onset at sample 720 cuts 672 samples and keeps 48 before it. A hat that
        // already starts within the first millisecond is left alone.
        const int cut = onset - (int) (sampleRate * 0.001);
        if (cut <= 0 || cut >= n)
            return;
        juce::AudioBuffer<float> trimmed (sample.getNumChannels(), n - cut);
        for (int ch = 0; ch < sample.getNumChannels(); ++ch)
            trimmed.copyFrom (ch, 0, sample, ch, cut, n - cut);
        sample = std::move (trimmed);
    }

    /** A kit sample as the drum pass plays it: without DC or rumble, a hat from its onset, and
        starting from silence. */
    juce::AudioBuffer<float> loadKitSample (const juce::String& path, int note, double sampleRate)
    {
        auto sample = loadAudio (path, sampleRate, 1.0, 60.0);
        if (sample.getNumSamples() < 1)
            return sample;
        // The order matters: an offset or rumble would distort the peak that the onset search
        // relies on, and the fade comes last so that it falls on the start left by the trimming.
        blockSubsonic (sample, sampleRate);
        if (isHat (note))
            trimToOnset (sample, sampleRate);
        fadeInStart (sample, std::max (1, (int) (sampleRate * 0.0005)));
        return sample;
    }

    /** Sample voices of the drum pass; fixed storage, no allocation while playing. */
    class SampleVoices
    {
    public:
        void trigger (const juce::AudioBuffer<float>& sample, int note, float gain)
        {
            // The open hat is recognised by its note number, so the choke also works for
            // synthesised hits that pitchKit has turned into samples.
            if (note == drum::closedHat)
                for (auto& v : voices)
                    if (v.active && v.note == drum::openHat)
                        v.active = false;
            for (auto& v : voices)
                if (!v.active)
                {
                    v = Voice{ &sample, 0, gain, note, true };
                    return;
                }
        }

        void render (float* left, float* right, int n)
        {
            // Clearing first makes this overwrite its block just as DrumKit::render does, so
            // callers can treat both the same way.
            std::fill (left, left + n, 0.0f);
            std::fill (right, right + n, 0.0f);
            for (auto& v : voices)
            {
                if (!v.active)
                    continue;
                const int length = v.sample->getNumSamples();
                const float* l = channelOrLast (*v.sample, 0);
                const float* r = channelOrLast (*v.sample, 1);
                for (int i = 0; i < n && v.position < length; ++i, ++v.position)
                {
                    // The gain falls from 1 with 64 samples left to 1/64 on the last one.
                    const int remaining = length - v.position;
                    const float fade = remaining < 64 ? (float) remaining / 64.0f : 1.0f; // no click at the sample's end
                    left[i] += l[v.position] * v.gain * fade;
                    right[i] += r[v.position] * v.gain * fade;
                }
                if (v.position >= length)
                    v.active = false;
            }
        }

    private:
        struct Voice
        {
            // Not owned: the buffer in the DrumSource must stay in place and unchanged while the
            // voice sounds.
            const juce::AudioBuffer<float>* sample = nullptr;
            int position = 0;
            float gain = 0.0f;
            int note = 0;
            bool active = false;
        };
        std::array<Voice, 48> voices{};
    };
} // namespace

DrumSource loadDrumSource (const Song& song, const Part& part, double sampleRate)
{
    DrumSource source;
    source.sampleRate = sampleRate;
    source.variant = part.variant;
    const auto& kit = kitOf (song, part);
    // Decided by whether a kit is listed and not by what loads. If its files fail to load, those
    // notes stay silent and the synthesised kit does not step in.
    source.playsSamples = !part.kit.empty() || !song.drumSamples.empty();
    for (const auto& [note, path] : kit)
    {
        auto sample = loadKitSample (path, note, sampleRate);
        if (sample.getNumSamples() >= 1)
            source.samples[note] = std::move (sample);
    }
    return source;
}

void renderDrumEvents (float* left, float* right, const std::function<bool (int)>& keep, const DrumSource& source,
                       const std::vector<Event>& events, int length)
{
    if (length < 1)
        return;
    // Note ends are ignored, so a drum rings out whatever the note's length. An empty `keep` lets
    // all notes through.
    auto wanted = [&] (const Event& e) { return e.start && (!keep || keep (e.pitch)); };

    if (source.playsSamples)
    {
        // Voices are made anew for each call, so a pass starts from silence and nothing rings over
        // from the one before.
        auto voices = std::make_unique<SampleVoices>();
        playEvents (
            events, length, blockLength, [&] (int from, int count) { voices->render (left + from, right + from, count); },
            [&] (const Event& e)
            {
                if (!wanted (e))
                    return;
                if (auto sample = source.samples.find (e.pitch); sample != source.samples.end())
                    voices->trigger (sample->second, e.pitch, e.velocity);
            });
        return;
    }

    auto kit = std::make_unique<DrumKit>();
    kit->prepare (source.sampleRate, source.variant);
    playEvents (
        events, length, blockLength, [&] (int from, int count) { kit->render (left + from, right + from, count); },
        [&] (const Event& e)
        {
            if (wanted (e))
                kit->hit (e.pitch, e.velocity);
        });
}

namespace
{
    /** One hit of the synthesised kit alone, at full velocity. */
    juce::AudioBuffer<float> synthesisedHit (double sampleRate, int variant, int note)
    {
        // 1.4 s is longer than the longest voice of the kit, the kick at 0.9 s, so no hit is cut
        // off.
        const int length = (int) (hitSeconds * sampleRate);
        auto kit = std::make_unique<DrumKit>();
        kit->prepare (sampleRate, variant);
        kit->hit (note, 1.0f);
        juce::AudioBuffer<float> hit (2, length);
        for (int from = 0; from < length; from += blockLength)
            kit->render (hit.getWritePointer (0, from), hit.getWritePointer (1, from), std::min (blockLength, length - from));
        return hit;
    }

    bool isSilent (const juce::AudioBuffer<float>& buffer, int length)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* x = buffer.getReadPointer (ch);
            if (std::any_of (x, x + length, [] (float v) { return v != 0.0f; }))
                return false;
        }
        return true;
    }
} // namespace

juce::AudioBuffer<float> pitchDrumSound (const juce::AudioBuffer<float>& sound, int semitones, double sampleRate)
{
    const int length = sound.getNumSamples();
    // Only what sounds is shifted: a hit's silent tail (most of a synthesised hat) stays silence.
    int audible = 0;
    for (int ch = 0; ch < 2 && sound.getNumChannels() > 0; ++ch)
    {
        const float* x = channelOrLast (sound, ch);
        // The scan runs backwards and stops at the end found for the channel before, so the result
        // is the later of the two ends.
        for (int i = length; i > audible; --i)
            if (std::abs (x[i - 1]) > silenceLevel)
            {
                audible = i;
                break;
            }
    }
    // At 48 kHz, a hit of 67200 samples that is audible for 7200 is copied as 9600. The extra 50
    // ms leaves room for sound that the shift spreads past the old end.
    const int shifted = std::min (length, audible + (int) (tailSeconds * sampleRate));
    // Very short sounds are padded with silence to twice the stretcher's shortest input, so that
    // they can be shifted as well.
    juce::AudioBuffer<float> padded (2, std::max (shifted, 2 * shortestStretchInput));
    padded.clear();
    for (int ch = 0; ch < 2 && shifted > 0; ++ch)
        padded.copyFrom (ch, 0, channelOrLast (sound, ch), shifted);
    if (semitones != 0 && shifted > 0)
        padded = stretchAndPitch (padded, padded.getNumSamples(), semitones, sampleRate, false, false);
    // Restores the original length and fills the rest with zeros, so a shifted sound takes as long
    // as the unshifted one. The result is stereo whatever the input was.
    padded.setSize (2, length, true, true);
    return padded;
}

void pitchKit (DrumSource& source, int semitones, const std::vector<Event>& events)
{
    if (semitones == 0)
        return;
    if (!source.playsSamples)
    {
        // The synthesised kit becomes its hits, each rendered alone at full velocity.
        std::set<int> notes;
        // Only notes that start in these events get a sample, so the same events must be passed to
        // renderDrumEvents; a note missing here would be silent there.
        for (const auto& e : events)
            if (e.start)
                notes.insert (e.pitch);
        for (const int note : notes)
            source.samples[note] = synthesisedHit (source.sampleRate, source.variant, note);
        // From here on the source plays as samples, and an event's velocity scales the finished
        // hit, after the kit's saturation.
        source.playsSamples = true;
    }
    for (auto& [note, sample] : source.samples)
        sample = pitchDrumSound (sample, semitones, source.sampleRate);
}

void renderDrumSource (const Song& song, const Part& part, const std::vector<Event>& events, double sampleRate,
                       juce::AudioBuffer<float>& out, int length)
{
    length = std::min (length, out.getNumSamples());
    if (length < 1 || out.getNumChannels() < 2)
        return;
    auto source = loadDrumSource (song, part, sampleRate);
    // Comes before any pass, because the voices point into these samples and all passes should
    // play the same shifted sounds.
    pitchKit (source, part.pitchSemis, events);

    std::vector<int> ownEffects; // ascending: std::map order
    for (const auto& [note, fx] : part.voiceFx)
        if (!fx.isDefault())
            ownEffects.push_back (note);
    // The shared pass takes the notes for which this is false and the loop below takes the others,
    // so a hit is not rendered twice.
    auto hasOwnEffects = [&] (int note) { return std::binary_search (ownEffects.begin(), ownEffects.end(), note); };

    auto sharedVoices = [&] (int note) { return !hasOwnEffects (note); };
    juce::AudioBuffer<float> pass;
    auto makePass = [&]
    {
        // Allocated on first use: a part without effects of its own that renders into silence
        // never needs the second buffer.
        if (pass.getNumSamples() == 0)
        {
            pass.setSize (2, length);
            sv::adviseHugePages (pass);
        }
    };

    // Into silence the shared pass is rendered in place: no second whole-song buffer to fault in.
    if (isSilent (out, length))
    {
        // Allowed only because rendering overwrites its target; anything already in `out` would be
        // lost, hence the exact check for zeros.
        renderDrumEvents (out.getWritePointer (0), out.getWritePointer (1), sharedVoices, source, events, length);
    }
    else
    {
        makePass();
        renderDrumEvents (pass.getWritePointer (0), pass.getWritePointer (1), sharedVoices, source, events, length);
        for (int ch = 0; ch < 2; ++ch)
            out.addFrom (ch, 0, pass, ch, 0, length);
    }

    for (const int note : ownEffects)
    {
        makePass();
        pass.clear();
        renderDrumEvents (
            pass.getWritePointer (0), pass.getWritePointer (1), [note] (int n) { return n == note; }, source, events, length);
        // Effects run over the whole pass, so an echo or reverb from one hit carries on under the
        // next hits of the same note.
        applyVoiceFx (pass, part.voiceFx.at (note), sampleRate, song.bpm);
        for (int ch = 0; ch < 2; ++ch)
            out.addFrom (ch, 0, pass, ch, 0, length);
    }
}

juce::AudioBuffer<float> renderDrumHit (const Song& song, const Part& part, int note, double)
{
    // Decaying tails sink into denormal numbers, which are slow on many processors; they count as
    // zero while this object lives.
    juce::ScopedNoDenormals noDenormals;
    // The hit is made at 48 kHz whatever rate the caller passes, since the last parameter is
    // unnamed and unused.
    constexpr double rate = 48000.0;
    const int hitLength = (int) (hitSeconds * rate);
    const auto& kit = kitOf (song, part);

    juce::AudioBuffer<float> hit;
    if (!kit.empty())
    {
        const auto entry = kit.find (note);
        // A kit without this note returns an empty buffer, while a listed file that does not load
        // gives one silent sample through the clamp below.
        if (entry == kit.end())
            return {};
        const auto sample = loadKitSample (entry->second, note, rate);
        hit.setSize (2, std::clamp (sample.getNumSamples(), 1, hitLength));
        hit.clear();
        for (int ch = 0; ch < 2 && sample.getNumSamples() > 0; ++ch)
            hit.copyFrom (ch, 0, sample, ch, 0, hit.getNumSamples());
    }
    else
    {
        hit = synthesisedHit (rate, part.variant, note);
    }

    // Shifting comes before the effects, as in renderDrumSource, so echo and reverb are not
    // shifted themselves.
    if (part.pitchSemis != 0)
        hit = pitchDrumSound (hit, part.pitchSemis, rate);

    if (const auto fx = part.voiceFx.find (note); fx != part.voiceFx.end() && !fx->second.isDefault())
    {
        // The silence must be added before the effects run, because they work within the buffer
        // they are given and their tail would otherwise be cut at the end of the hit.
        if (fx->second.space > 0.002f || fx->second.echo > 0.002f)
            hit.setSize (2, hit.getNumSamples() + 120000, true, true); // room for the 2.5 s tail
        applyVoiceFx (hit, fx->second, rate, song.bpm);
    }
    return hit;
}
} // namespace sv::song::render
