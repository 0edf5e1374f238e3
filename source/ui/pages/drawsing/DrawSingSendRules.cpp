/*
 * Turns notes into what one request to the voice helper carries. The functions hold no state, so
 * all they need comes in as arguments. phrasesOf, bendsOf and changedRuns rely on notes already
 * sorted by start and don't check it: each compares a note with the ones before it. singRequest
 * comes last, taking the words, tag and score ready-made and adding the key through helperKey.
 */
#include "ui/pages/drawsing/DrawSingSendRules.h"

#include "base/NoteNames.h"

#include <algorithm>
#include <limits>

namespace sv::ui::drawsing
{
std::vector<Line> phrasesOf (const std::vector<Note>& sorted)
{
    std::vector<Line> phrases;
    double latestEnd = std::numeric_limits<double>::lowest(); // so the first note opens the first phrase
    for (const auto& n : sorted)
    {
        // Measured from the latest end, not the previous note's, so a short note over a long one
        // opens no phrase. With notes at beats 0 to 4 and 1 to 2, a third at 4.5 still joins them;
        // at 5 it opens a new phrase.
        if (n.start >= latestEnd + phraseGapBeats)
            phrases.emplace_back();
        phrases.back().notes.push_back (n);
        latestEnd = std::max (latestEnd, n.start + n.length);
    }
    return phrases;
}

juce::StringArray wordsOf (const std::vector<Note>& sorted)
{
    juce::StringArray words;
    for (const auto& n : sorted)
        if (!n.slur)
            words.add (n.word);
    return words;
}

std::vector<sv::song::stack::Bend> bendsOf (const std::vector<Note>& sorted, double secondsPerBeat)
{
    std::vector<sv::song::stack::Bend> bends;
    bends.reserve (sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        const auto& n = sorted[i];
        // A first note has nothing to slide from and gets 0. From pitch 60 to 62 the slide is -2,
        // so it begins two below.
        const float slide = n.sl && i > 0 ? (float) (sorted[i - 1].pitch - n.pitch) : 0.0f;
        bends.push_back ({ n.start * secondsPerBeat, (n.start + n.length) * secondsPerBeat, n.v, slide });
    }
    return bends;
}

Runs changedRuns (const std::vector<Note>& sorted, const std::vector<bool>& kept, double secondsPerBeat)
{
    Runs runs;
    // Notes without a kept mark are left out of the runs.
    const size_t count = std::min (sorted.size(), kept.size());
    const auto end = [&sorted] (size_t i) { return sorted[i].start + sorted[i].length; };
    for (size_t i = 0; i < count;)
    {
        if (kept[i])
        {
            ++i;
            continue;
        }
        const size_t first = i;
        double runEnd = end (i);
        for (++i; i < count && !kept[i] && sorted[i].start < runEnd + phraseGapBeats; ++i)
            runEnd = std::max (runEnd, end (i));
        const size_t last = i - 1;

        Line run;
        run.notes.assign (sorted.begin() + (long) first, sorted.begin() + (long) last + 1);
        runs.changed += (int) run.notes.size();
        runs.phrases.push_back (std::move (run));

        const double previousEnd = first > 0 ? end (first - 1) : -100.0;
        const double nextStart = last + 1 < sorted.size() ? sorted[last + 1].start : 1e9;
        const double from = std::max (previousEnd * secondsPerBeat, sorted[first].start * secondsPerBeat - windowLead);
        const double to = std::min (runEnd * secondsPerBeat + windowTail, nextStart * secondsPerBeat);
        // At 0.5 seconds a beat, a run over beats 4 to 6 with neighbours at 3.9 and 6.5 gets 1.95
        // to 3.25 instead of 1.85 to 3.3.
        runs.windows.emplace_back (std::max (0.0, from), std::max (to, from + minWindow));
    }
    return runs;
}

juce::String helperKey (int key, bool minor)
{
    return sv::noteName (minor ? key : key + 9);
}

int referencePitch (const std::vector<Note>& notes)
{
    if (notes.empty())
        return -1;
    std::vector<int> pitches;
    pitches.reserve (notes.size());
    for (const auto& n : notes)
        pitches.push_back (n.pitch);
    // Works on a copy, since nth_element reorders: 60, 64, 62, 67 gives index 2, which is 64.
    const auto middle = pitches.begin() + (long) (pitches.size() / 2);
    std::nth_element (pitches.begin(), middle, pitches.end());
    return *middle;
}

juce::String tokenFrom (juce::uint64 random)
{
    // The hexadecimal digits from the top, so a small number still fills the 12 with its own digits.
    auto digits = juce::String::toHexString ((juce::int64) random).toLowerCase().substring (0, 12);
    return juce::String::repeatedString ("0", 12 - digits.length()) + digits;
}

juce::String freshToken (const std::function<juce::uint64()>& draw, const std::function<bool (const juce::String&)>& taken)
{
    juce::String token;
    // Ends only on a free token, so draw has to vary its numbers.
    do
        token = tokenFrom (draw());
    while (taken (token));
    return token;
}

juce::String jobTag (double sectionStart, const juce::String& section, const juce::String& token)
{
    return "drawn|" + juce::String (sectionStart, 3) + "|" + section + "|" + token;
}

sv::voice::Client::Request singRequest (SingAsk ask)
{
    sv::voice::Client::Request r;
    r.lyrics = ask.words.joinIntoString (" ");
    r.voice = ask.voice;
    r.key = helperKey (ask.key, ask.minor);
    r.bpm = ask.bpm;
    r.takes = 1;
    r.results = 1;
    r.clean = false;
    r.consent = ask.consent;
    r.tag = ask.tag;
    r.quick = true;
    r.loopBars = 0;
    // The score is moved into the callback, so ask.score is spent from here on.
    r.melodies = [score = std::move (ask.score)]
    {
        juce::Array<juce::var> melodies;
        melodies.add (score);
        return juce::var (melodies);
    };
    return r;
}
} // namespace sv::ui::drawsing
