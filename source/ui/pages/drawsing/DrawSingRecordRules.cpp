/*
 * Turns recorded audio, dropped files and played keys into notes on the page's beat grid. Audio is
 * mixed down by monoOf and levelled by scaleToPeak, and pageNotesOf moves the transcribed notes
 * onto the section's beats, while played keys go through notesOfKeys. Both take an offset in
 * beats, which recordOffset derives from the start recordFrom picked. splitWords comes last, since
 * it needs finished notes in start order and the levels levelFrames makes. No state is kept
 * between calls.
 */
#include "ui/pages/drawsing/DrawSingRecordRules.h"

#include "base/SafeFile.h"
#include "ui/pages/drawsing/DrawSingFollowRules.h"
#include "ui/pages/drawsing/DrawSingRules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace sv::ui::drawsing
{
namespace
{
    constexpr double wordGapSeconds = 0.12; // a pause longer than this starts a word
    constexpr double dipSeconds = 0.07;     // how far around a note's start its dip is looked for
    constexpr float quietestMean = 1e-6f;
} // namespace

bool isMelodyFile (const juce::String& path)
{
    const auto extension = juce::File::createFileWithoutCheckingPath (path).getFileExtension().toLowerCase();
    for (const auto* known : { ".wav", ".aif", ".aiff", ".flac", ".mp3", ".m4a", ".ogg" })
        if (extension == known)
            return true;
    return false;
}

int firstMelodyFile (const juce::StringArray& paths)
{
    for (int i = 0; i < paths.size(); ++i)
        if (isMelodyFile (paths[i]))
            return i;
    return -1;
}

sv::song::transcribe::Options melodyOptions (const sv::song::job::Status& status)
{
    sv::song::transcribe::Options o;
    // The same tempo floor as in the beat conversions below, so notes found at this tempo and
    // offsets in beats agree.
    o.bpm = std::max (status.song.bpm, minRecordBpm);
    o.key = status.song.key;
    o.scale = status.song.minor ? 1 : 0;
    o.lowest = 36;
    o.highest = 96;
    return o;
}

double recordFrom (double sectionStart, double bpm)
{
    // 240 / bpm is four beats in seconds. At 120 bpm a section at 10 s is recorded from 8 s, while
    // one at 1 s is cut to 0 and gets a shorter lead-in.
    return std::max (sectionStart - 240.0 / std::max (bpm, minRecordBpm), 0.0);
}

double recordOffset (double from, double sectionStart, double bpm)
{
    // Measured from the real start, so a lead-in cut short at the song's start still lines up: at
    // 120 bpm, 8 s against a section at 10 s gives -4, and 0 s against 1 s gives -2.
    return (from - sectionStart) * std::max (bpm, minRecordBpm) / 60.0;
}

std::vector<Note> notesOfKeys (const std::vector<PageContext::MelodyKey>& keys, double rate, double bpm, double offset)
{
    const double sr = std::max (rate, lowestKeyRate);
    const double t = std::max (bpm, minRecordBpm);
    std::vector<Note> notes;
    // Holds indices, not pointers, because push_back may move the notes.
    std::map<int, size_t> open; // pitch to its open note
    for (const auto& key : keys)
    {
        // Samples to seconds to beats: time 24000 at 48000 Hz and 120 bpm is 0.5 s, so beat 1, and
        // with an offset of -4 the note lands at -3.
        const double beat = (double) key.time / sr * t / 60.0 + offset;
        if (key.on)
        {
            Note n;
            n.start = beat;
            n.length = 0.25;
            n.pitch = key.note;
            // A repeated note-on overwrites the index, so the earlier note keeps its quarter beat.
            // A note never released keeps it too, and a note-off without an open note is ignored.
            open[key.note] = notes.size();
            notes.push_back (n);
        }
        else if (const auto found = open.find (key.note); found != open.end())
        {
            auto& n = notes[found->second];
            n.length = std::max (beat - n.start, 1.0 / 32.0);
            open.erase (found);
        }
    }
    return notes;
}

std::vector<Note> pageNotesOf (const std::vector<sv::song::Note>& found, double offset)
{
    std::vector<Note> notes;
    notes.reserve (found.size());
    for (const auto& f : found)
    {
        Note n;
        n.start = f.start + offset;
        n.length = f.length;
        n.pitch = f.pitch;
        notes.push_back (n);
    }
    return notes;
}

std::vector<float> monoOf (const juce::AudioBuffer<float>& audio, int from, int to)
{
    from = std::clamp (from, 0, audio.getNumSamples());
    // Clamped against the already clamped from, so the size below can't be negative; a reversed
    // range gives an empty result.
    to = std::clamp (to, from, audio.getNumSamples());
    std::vector<float> mono ((size_t) (to - from), 0.0f);
    if (audio.getNumChannels() < 1)
        return mono;
    const float* left = audio.getReadPointer (0);
    // For a mono buffer this is channel 0 again, so the mean is the channel itself.
    const float* right = audio.getReadPointer (std::min (1, audio.getNumChannels() - 1));
    for (int i = from; i < to; ++i)
        mono[(size_t) (i - from)] = 0.5f * (left[i] + right[i]);
    return mono;
}

float peakOf (const std::vector<float>& signal)
{
    float peak = 0.0f;
    for (const float s : signal)
        peak = std::max (peak, std::abs (s));
    return peak;
}

void scaleToPeak (std::vector<float>& signal, float floor)
{
    const float peak = peakOf (signal);
    // With a floor of 0 or more this also keeps a silent signal from dividing by zero.
    if (peak <= floor)
        return;
    const float gain = melodyPeak / peak;
    for (auto& s : signal)
        s *= gain;
}

int levelFrameLength (double rate)
{
    // 240 samples at 48000 Hz, 220 at 44100 Hz. The minimum of 1 keeps the loop in levelFrames
    // advancing.
    return std::max (1, (int) std::floor (rate / 200.0));
}

std::vector<float> levelFrames (const std::vector<float>& signal, double rate)
{
    const int frame = levelFrameLength (rate);
    const int n = (int) signal.size();
    std::vector<float> levels;
    levels.reserve ((size_t) (n / frame));
    // A remainder shorter than a frame gets no level.
    for (int start = 0; start + frame <= n; start += frame)
    {
        // Neighbouring windows overlap, which smooths the levels. With frames of 240 the second
        // covers samples 120 to 600, the first only 0 to 360, so the sum is divided by the real
        // count.
        const int from = std::max (0, start - frame / 2);
        const int to = std::min (n, start + frame + frame / 2);
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += (double) signal[(size_t) i] * signal[(size_t) i];
        levels.push_back ((float) std::sqrt (sum / std::max (1, to - from)));
    }
    return levels;
}

TakeSpan takeSpan (double sectionStart, double start, double rate, juce::int64 length)
{
    const double lead = sectionStart - start;
    // For a take from 8 s and a section at 10 s, lead is 2: at 48000 Hz up to 122 s are wanted and
    // skip is 96000. A take starting after the section has a negative lead and skips nothing.
    const auto wanted = (juce::int64) ((lead + pastSectionSeconds) * rate);
    TakeSpan span;
    // Limited while still 64 bits wide, so narrowing to int can't overflow.
    span.n = (int) std::clamp (std::min (wanted, length), (juce::int64) 0, (juce::int64) std::numeric_limits<int>::max());
    span.skip = std::clamp ((int) (lead * rate), 0, span.n);
    return span;
}

double takeStartFor (double takeStart, double sectionStart)
{
    return takeStart >= 0.0 && takeStart <= sectionStart ? takeStart : sectionStart;
}

int resampledLength (int n, double rate)
{
    return rate > 0.0 ? (int) std::floor ((double) n / (rate / songRate)) : 0;
}

juce::int64 leadSilence (double start)
{
    return (juce::int64) std::floor (songRate * std::max (start, 0.0));
}

// Changes only the slur flags. Notes and levels must share one time origin, because a note's beat
// is turned straight into a frame index.
void splitWords (std::vector<Note>& notes, const std::vector<float>& levels, double frameSeconds, double bpm, int words)
{
    // A frame length of 0 or less would also keep the frame loops below from ending.
    if (words < 1 || notes.size() < 2 || frameSeconds <= 0.0)
        return;
    const double perBeat = 60.0 / std::max (bpm, minRecordBpm);
    // Frames outside the take read as silence.
    const auto level = [&levels] (juce::int64 k) { return k >= 0 && k < (juce::int64) levels.size() ? levels[(size_t) k] : 0.0f; };
    const auto meanLevel = [&] (const Note& n)
    {
        // Only the middle half of the note counts, so the dips at its ends don't lower the mean it
        // is compared with.
        const double from = (n.start + n.length * 0.25) * perBeat, to = (n.start + n.length * 0.75) * perBeat;
        double sum = 0.0;
        int count = 0;
        for (auto k = (juce::int64) std::ceil (from / frameSeconds); (double) k * frameSeconds <= to; ++k, ++count)
            sum += level (k);
        // A note too short to contain a frame start takes the frame around its middle.
        return count > 0 ? (float) (sum / count) : level ((juce::int64) std::floor ((from + to) * 0.5 / frameSeconds));
    };

    struct Candidate
    {
        float score;
        size_t index;
    };
    std::vector<Candidate> candidates;
    // The first note starts a word whatever its level.
    int starting = 1;
    notes[0].slur = false;
    for (size_t i = 1; i < notes.size(); ++i)
    {
        const auto& before = notes[i - 1];
        auto& n = notes[i];
        // Pauses start words even beyond the wanted count; words only limits how many dips are
        // added.
        if ((n.start - (before.start + before.length)) * perBeat > wordGapSeconds)
        {
            n.slur = false;
            ++starting;
            continue;
        }
        n.slur = true;
        const double at = n.start * perBeat;
        float dip = std::numeric_limits<float>::max();
        for (auto k = (juce::int64) std::ceil ((at - dipSeconds) / frameSeconds); (double) k * frameSeconds <= at + dipSeconds; ++k)
            dip = std::min (dip, level (k));
        if (dip == std::numeric_limits<float>::max())
            dip = level ((juce::int64) std::floor (at / frameSeconds));
        // The dip relative to the quieter neighbour, so soft and loud passages compare fairly: a
        // dip of 0.02 between means of 0.2 and 0.1 scores 0.2. Lower is deeper, and quietestMean
        // prevents a division by zero.
        candidates.push_back ({ dip / std::max (std::min (meanLevel (before), meanLevel (n)), quietestMean), i });
    }
    // Stable, so of equal dips the earlier note wins.
    std::stable_sort (candidates.begin(), candidates.end(), [] (const Candidate& a, const Candidate& b) { return a.score < b.score; });
    for (const auto& c : candidates)
    {
        if (starting >= words)
            break;
        notes[c.index].slur = false;
        ++starting;
    }
}

juce::String takeId (juce::uint64 random)
{
    // Padding comes first so small numbers still give eight digits. The id is the upper 32 bits:
    // 255 becomes "00000000".
    return juce::String::toHexString ((juce::int64) random).paddedLeft ('0', 16).substring (0, 8);
}

juce::String takeFileName (const juce::String& section, const juce::String& id)
{
    // The extension is added after the name is made safe, so that step can't alter it.
    return sv::base::safeFileName ("drawn " + section + " " + id, "drawn") + ".wav";
}
} // namespace sv::ui::drawsing
