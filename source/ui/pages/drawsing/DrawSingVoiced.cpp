// The sung take's loading and the section's local re-render from its pieces.

#include "ui/pages/drawsing/DrawSingVoiced.h"

#include "base/AudioIn.h"
#include "song/analysis/PitchTrack.h"
#include "song/render/VocalLevel.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
using Note = DrawSing::Note;

constexpr double rate = 48000.0;
constexpr int hop = 240;
constexpr int unknownOnset = 576; // a piece without a cache entry lands 12 ms before its note
constexpr int halfCrossfade = 192;
// 384 samples, or 8 ms at 48 kHz, centred on the join.
constexpr int crossfade = 2 * halfCrossfade;
constexpr double sameBeat = 1e-6;
constexpr float silentGain = -100.0f; // dB

// A piece on the section's timeline, in samples. Its first sample falls on place, so the sample
// heard at a time is at - place; from and to (exclusive) bound the part that is heard and are only
// ever drawn inwards.
struct Placed
{
    DrawSing::Voiced::Buffer audio;
    int place = 0, from = 0, to = 0, noteStart = 0, noteEnd = 0;
    float gain = 1.0f;
    bool asSung = false;
};
} // namespace

bool DrawSing::Voiced::load (const juce::File& file, double sectionStart, double span)
{
    auto opened = sv::audioin::openChecked (file);
    if (opened.reader == nullptr || opened.sampleRate <= 0.0)
        return false;
    const double r = opened.sampleRate;
    const auto first = (juce::int64) (sectionStart * r);
    // At least one frame even when the section starts past the file's end, and few enough to fit
    // an int.
    const auto n = (int) std::clamp (std::min (opened.frames - first, (juce::int64) (r * span)), (juce::int64) 1, (juce::int64) (1 << 30));
    auto take = std::make_shared<juce::AudioBuffer<float>> (2, n);
    take->clear();
    if (!opened.reader->read (take.get(), 0, n, first, true, true))
        return false;
    if (opened.channels == 1)
        take->copyFrom (1, 0, *take, 0, 0, n);
    takeAudio = take;

    // 5 ms of the file's own rate, 240 samples at 48 kHz. A last stretch shorter than that gets no
    // frame.
    const int step = std::max (1, (int) (r / 200.0));
    std::vector<float> peaks;
    for (int from = 0; from + step <= n; from += step)
        peaks.push_back (take->hasBeenCleared() ? 0.0f : take->getMagnitude (0, from, step));
    // The floor keeps a silent take from dividing by zero. The root below lifts quiet frames: a
    // quarter of the loudest peak becomes 0.5.
    const float loudest = std::max (peaks.empty() ? 0.0f : *std::max_element (peaks.begin(), peaks.end()), 1e-6f);
    levelFrames.clear();
    for (const float peak : peaks)
        levelFrames.push_back (std::sqrt (peak / loudest));

    // Comes last, because the alignment works from the level and pitch frames.
    if (!heardNotes.empty())
    {
        const float* left = take->getReadPointer (0);
        pitchFrames = sv::song::tune::track (std::vector<float> (left, left + n), rate, hop);
        align();
    }
    return true;
}

// Places each marked note's piece, trims neighbours that overlap, then mixes them all into one
// stereo buffer. Unmarked notes leave their place silent.
DrawSing::Voiced::Buffer DrawSing::Voiced::render (const std::vector<Note>& notes, const std::vector<bool>& asSung, double span, int wanted)
{
    const double perBeat = 60.0 / bpm * rate;
    std::vector<size_t> order;
    for (size_t i = 0; i < notes.size() && i < asSung.size(); ++i)
        if (asSung[i])
            order.push_back (i);
    // The joins below look just at neighbours in this list, so it has to run in order of start.
    std::stable_sort (order.begin(), order.end(), [&notes] (size_t a, size_t b) { return notes[a].start < notes[b].start; });

    std::vector<Placed> pieces;
    for (const size_t i : order)
    {
        if (generation.load() != wanted)
            return nullptr; // a newer render was asked for
        const auto& note = notes[i];
        auto audio = piece (note);
        if (audio == nullptr)
            continue;
        Placed p;
        p.noteStart = samplesAt (note.start, perBeat);
        p.noteEnd = samplesAt (note.start + note.length, perBeat);
        {
            const std::scoped_lock lock (segLock);
            const auto seg = segs.find (note.id);
            // Puts the piece's onset sample on the note's start. At 120 bpm a note on beat 2
            // starts at 48000, so without a cache entry its piece is placed at 47424.
            p.place = p.noteStart - (seg != segs.end() ? seg->second.onset : unknownOnset);
            const auto sent = sungById.find (note.id);
            p.asSung = sent != sungById.end() && sent->second.pitch == note.pitch &&
                       std::abs (sent->second.start - note.start) <= sameBeat && std::abs (sent->second.length - note.length) <= sameBeat &&
                       note.r < 0.0f;
        }
        p.gain = note.g > silentGain ? juce::Decibels::decibelsToGain (note.g, -1000.0f) : 0.0f;
        p.from = p.place;
        p.to = p.place + audio->getNumSamples();
        p.audio = std::move (audio);
        pieces.push_back (std::move (p));
    }

    // Overlapping neighbours meet at one point with a short crossfade around it.
    for (size_t i = 0; i + 1 < pieces.size(); ++i)
    {
        auto& a = pieces[i];
        auto& b = pieces[i + 1];
        if (a.to <= b.from)
            continue;
        // Two untouched neighbours meet halfway through their overlap: an end at 1000 and a start
        // at 800 join at 900. Otherwise the later note cuts in at its own start if the earlier
        // still lasts, or else once the earlier has ended and the later piece has begun.
        int join = 0;
        if (a.asSung && b.asSung)
            join = (a.to + b.from) / 2;
        else if (b.noteStart < a.noteEnd)
            join = b.noteStart;
        else
            join = std::max (b.from, a.noteEnd);
        a.to = std::min (join + halfCrossfade, a.to);
        b.from = std::max (join - halfCrossfade, b.from);
    }

    auto out = std::make_shared<juce::AudioBuffer<float>> (2, std::max (1, (int) (span * rate)));
    out->clear();
    const int length = out->getNumSamples();
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        const auto& p = pieces[i];
        const int pieceLength = p.audio->getNumSamples();
        // Only trimmed edges fade; an untrimmed one plays as the piece has it. At the join both
        // ramps stand at 192 / 384 = 0.5, so a full-length crossfade adds up to 1.
        const bool fadesIn = i > 0 && p.from > p.place;
        const bool fadesOut = i + 1 < pieces.size() && p.to < p.place + pieceLength;
        // Keeps both indexes in range. A piece placed before the section's start, at -576 say,
        // loses those samples.
        const int first = std::max ({ p.from, 0, p.place });
        const int last = std::min ({ p.to, length, p.place + pieceLength });
        for (int at = first; at < last; ++at)
        {
            float g = p.gain;
            if (fadesIn)
                g *= juce::jlimit (0.0f, 1.0f, (float) (at - p.from) / crossfade);
            if (fadesOut)
                g *= juce::jlimit (0.0f, 1.0f, (float) (p.to - at) / crossfade);
            for (int c = 0; c < 2; ++c)
                out->addSample (c, at, p.audio->getSample (c, at - p.place) * g);
        }
    }
    // Runs on the finished mix, in place, so the joined pieces are levelled as one sound.
    sv::song::vocallevel::process (*out, rate, 3.0f, 40.0f, true);
    return out;
}
