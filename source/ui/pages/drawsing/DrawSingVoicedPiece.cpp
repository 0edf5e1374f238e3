// One note's piece of the sung take. A note sung as it stands is a plain cut with short fades; any
// other is cut with 0.2 s of context either side, its pitch curve reshaped (straighten, drift,
// vibrato amount), shifted and stretched to its new pitch and length with the formants kept, then
// trimmed to the note. segLock is held only to read the notes and the cache, never over audio work.

#include "ui/pages/drawsing/DrawSingVoiced.h"

#include "song/analysis/TuneApply.h"
#include "song/render/TimeStretch.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
using Note = DrawSing::Note;
using Buffer = DrawSing::Voiced::Buffer;

constexpr double rate = 48000.0;
constexpr int hop = 240;
constexpr int edge = 288;           // samples kept before the heard start (and after an as-sung end)
constexpr int contextBefore = 9888; // 0.2 s plus 288 samples before the heard start
constexpr double after = 0.2;       // seconds of context after the note
constexpr double baseTail = 0.006;  // seconds kept after the heard end
constexpr int shortestContext = 255;
constexpr int shortestPiece = 63;
constexpr int asSungFade = 192, fadeIn = 480, fadeOut = 1440;
constexpr double sameBeat = 1e-6;
constexpr double deviationLimit = 3.0; // semitones; further off is another note or a bad frame
constexpr int slowFrames = 15;

bool shaped (const Note& n)
{
    return n.st > 0.0f || std::abs (n.driftIn) > 0.005f || std::abs (n.driftOut) > 0.005f || std::abs (n.va) > 0.005f;
}

bool sameTimeAndPitch (const Note& a, const Note& b)
{
    return a.pitch == b.pitch && std::abs (a.start - b.start) <= sameBeat && std::abs (a.length - b.length) <= sameBeat;
}

bool unshaped (const Note& n)
{
    return n.r < 0.0f && n.st <= 0.0f && std::abs (n.fc) <= 0.05f && !shaped (n) && std::abs (n.fm) <= 0.02f;
}

/** A 2-channel copy of the take's [from, to), the second channel from the first on a mono take. */
juce::AudioBuffer<float> cut (const juce::AudioBuffer<float>& take, int from, int to)
{
    juce::AudioBuffer<float> out (2, to - from);
    for (int c = 0; c < 2; ++c)
        out.copyFrom (c, 0, take, std::min (c, take.getNumChannels() - 1), from, to - from);
    return out;
}

void fade (juce::AudioBuffer<float>& b, int in, int out)
{
    const int n = b.getNumSamples();
    b.applyGainRamp (0, in, 0.0f, 1.0f);
    b.applyGainRamp (n - out, out, 1.0f, 0.0f);
}

/** Semitones to add per frame of the cut so its pitch follows the note's shaping. */
std::vector<float> pitchCorrection (const std::vector<double>& pitch, const Note& heard, const Note& n, int begin, int e, int c0, int a0)
{
    const int frames = (e + hop - 1) / hop;
    std::vector<std::optional<double>> dev ((size_t) frames);
    std::vector<double> frac ((size_t) frames);
    for (int k = 0; k < frames; ++k)
    {
        const int t = begin + hop * k;
        const size_t f = (size_t) (t / hop);
        if (f < pitch.size() && t >= c0 - hop && t <= a0 + hop && pitch[f] > 0.0)
            if (const double d = pitch[f] - heard.pitch; std::abs (d) < deviationLimit)
                dev[(size_t) k] = d;
        frac[(size_t) k] = juce::jlimit (0.0, 1.0, (double) (t - c0) / std::max (1, a0 - c0));
    }

    std::vector<float> corr ((size_t) frames);
    double c = 0.0;
    bool first = true;
    for (int k = 0; k < frames; ++k)
    {
        if (!dev[(size_t) k].has_value())
        {
            c *= 0.8;
            corr[(size_t) k] = (float) c;
            continue;
        }
        double sum = 0.0;
        int count = 0;
        for (int j = std::max (0, k - slowFrames); j <= std::min (frames - 1, k + slowFrames); ++j)
            if (dev[(size_t) j].has_value())
            {
                sum += *dev[(size_t) j];
                ++count;
            }
        const double slow = count > 0 ? sum / count : 0.0;
        const double fast = *dev[(size_t) k] - slow;
        const double x = frac[(size_t) k];
        const double drift = 1.0 + n.driftIn * std::max (0.0, 1.0 - 2.0 * x) + n.driftOut * std::max (0.0, 2.0 * x - 1.0);
        const double target = (1.0 - n.st) * (drift * slow + (1.0 + n.va) * fast);
        const double raw = target - *dev[(size_t) k];
        c = first ? raw : c + 0.5 * (raw - c);
        first = false;
        corr[(size_t) k] = (float) c;
    }
    return corr;
}

juce::String cacheKey (const Note& n, int shift, double ratio)
{
    return juce::String (shift) + ":" + juce::String (ratio, 4) + ":" + juce::String (n.r) + ":" + juce::String (n.st, 2) + ":" +
           juce::String (n.fc, 1) + ":" + juce::String (n.driftIn, 2) + ":" + juce::String (n.driftOut, 2) + ":" + juce::String (n.va, 2) +
           ":" + juce::String (n.fm, 2);
}
} // namespace

void DrawSing::Voiced::keep (int id, const juce::String& key, const Buffer& audio, int onset)
{
    const std::scoped_lock lock (segLock);
    segs[id] = Seg{ key, audio, onset }; // two workers may build one piece: the later one stays
}

DrawSing::Voiced::Buffer DrawSing::Voiced::piece (const Note& note)
{
    if (takeAudio == nullptr || takeAudio->getNumChannels() < 1)
        return nullptr;
    Note heard;
    std::optional<Note> sent;
    juce::String key;
    {
        const std::scoped_lock lock (segLock);
        const auto found = std::find_if (heardNotes.begin(), heardNotes.end(), [&note] (const Note& h) { return h.id == note.id; });
        if (found == heardNotes.end())
            return nullptr;
        heard = *found;
        if (const auto s = sungById.find (note.id); s != sungById.end())
            sent = s->second;
        const int shift = note.pitch - heard.pitch;
        const double ratio = juce::jlimit (0.25, 4.0, note.length / std::max (heard.length, 0.05));
        key = cacheKey (note, shift, ratio);
        if (const auto seg = segs.find (note.id); seg != segs.end() && seg->second.cacheKey == key)
            return seg->second.audio;
    }

    const double perBeat = 60.0 / bpm * rate;
    const int c0 = DrawSing::Voiced::samplesAt (heard.start, perBeat);
    const int a0 = DrawSing::Voiced::samplesAt (heard.start + heard.length, perBeat);
    if (sent.has_value() && sameTimeAndPitch (*sent, note) && unshaped (note))
        return asSungPiece (heard, key, note, c0, a0);
    return shapedPiece (heard, key, note, c0, a0);
}

DrawSing::Voiced::Buffer DrawSing::Voiced::asSungPiece (const Note& heard, const juce::String& key, const Note& note, int c0, int a0)
{
    const auto& take = *takeAudio;
    const int from = std::max (c0, edge) - edge;
    const int to = std::min (a0 + edge, take.getNumSamples());
    if (to - from <= shortestPiece)
        return nullptr;
    auto audio = std::make_shared<juce::AudioBuffer<float>> (cut (take, from, to));
    const int faded = std::min ((to - from) / 3, asSungFade);
    fade (*audio, faded, faded);
    // Its own key: an as-sung piece is a plain copy, cut afresh each time.
    const int onset = (int) std::lround (60.0 / bpm * (note.start - heard.start) * rate) + c0 - from;
    keep (note.id, key + ":asSung", audio, onset);
    return audio;
}

DrawSing::Voiced::Buffer DrawSing::Voiced::shapedPiece (const Note& heard, const juce::String& key, const Note& note, int c0, int a0)
{
    const auto& take = *takeAudio;
    const double tail = baseTail + (note.r >= 0.0f ? note.r * 0.001 : 0.0);
    const int begin = std::max (0, c0 - contextBefore);
    const int end = std::min (a0 + (int) ((after + tail) * rate), take.getNumSamples());
    const int e = end - begin;
    if (e <= shortestContext)
        return nullptr;
    auto input = cut (take, begin, end);

    if (shaped (note) && !pitchFrames.empty())
        input = sv::song::tune::shiftByCurve (input, rate, pitchCorrection (pitchFrames, heard, note, begin, e, c0, a0), hop);

    const int shift = note.pitch - heard.pitch;
    const double ratio = juce::jlimit (0.25, 4.0, note.length / std::max (heard.length, 0.05));
    if (std::abs (shift) > 0 || std::abs (ratio - 1.0) > 0.001 || std::abs (note.fc) > 0.05f || std::abs (note.fm) > 0.02f)
    {
        const int outLen = std::max (1, (int) std::lround (ratio * e));
        // The finer engine only where the formants move: it alone scales them, at several times the cost.
        const bool formantMoves = std::abs (note.fm) > 0.02f;
        const auto engine = formantMoves ? sv::song::render::StretchEngine::finer : sv::song::render::StretchEngine::faster;
        auto moved = sv::song::render::stretchAndPitch (input, outLen, note.fc * 0.01 + shift, rate, false, true, engine,
                                                        std::pow (2.0, note.fm / 12.0));
        if (moved.getNumSamples() == outLen && moved.getNumChannels() >= 2)
            input = std::move (moved); // otherwise the piece keeps the pitch and length it was sung with
    }

    const int o = input.getNumSamples();
    const double scale = (double) o / e;
    const int from = std::max (0, (int) ((c0 - begin - edge) * scale));
    const int to = std::min ((int) ((tail * rate + a0 - begin) * scale), o);
    if (to - from <= shortestPiece)
        return nullptr;
    auto audio = std::make_shared<juce::AudioBuffer<float>> (cut (input, from, to));
    const int length = to - from;
    fade (*audio, std::min (length / 3, fadeIn), std::min (length / 3, fadeOut));
    keep (note.id, key, audio, (int) (scale * (c0 - begin)) - from);
    return audio;
}
