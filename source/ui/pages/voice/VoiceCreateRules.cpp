/*
 * Turns the voice page's inputs into what is sent to the voice client. createRequest fills the
 * request, with completeStyle and createTag supplying two of its fields, while writeMelodies runs
 * separately and answers with scores. Nothing is kept between calls.
 */
#include "ui/pages/voice/VoiceCreateRules.h"

#include "song/compose/LyricMelody.h"

#include <algorithm>

namespace sv::ui::voicepage
{
namespace
{
    // Matches substrings and expects text already in lower case; both callers convert it first.
    bool containsAny (const juce::String& lower, std::initializer_list<const char*> words)
    {
        return std::any_of (words.begin(), words.end(), [&] (const char* w) { return lower.contains (w); });
    }
} // namespace

bool rapStyle (const juce::String& style)
{
    return containsAny (style.toLowerCase(), { "hip hop", "hip-hop", "hiphop", "rap", "trap", "drill", "grime" });
}

juce::String completeStyle (const juce::String& style)
{
    const auto trimmed = style.trim();
    if (containsAny (trimmed.toLowerCase(), { "vocal", "voice", "vox", "sing", "sung", "rapper", "rapping", "choir", "falsetto", "tenor",
                                              "baritone", "soprano", "alto" }))
        return trimmed;
    // "R&B" becomes "R&B, lead vocals, clear lyrics", "drill" becomes "drill, rap vocals, clear
    // lyrics", and an empty style gives just "lead vocals, clear lyrics".
    return trimmed + (trimmed.isEmpty() ? "" : ", ") + (rapStyle (trimmed) ? "rap vocals, clear lyrics" : "lead vocals, clear lyrics");
}

juce::String createTag (const SectionChoice& section)
{
    // A section named Hook that starts at 12.5 s gives "12.500|Hook".
    return juce::String (section.start, 3) + "|" + section.name;
}

sv::voice::Client::Request createRequest (const CreateInputs& in)
{
    sv::voice::Client::Request r;
    r.lyrics = in.words;
    r.style = completeStyle (in.style);
    r.voice = in.voice;
    r.key = in.key;
    r.bpm = in.bpm;
    r.tune = (float) in.tuning;
    r.runs = juce::roundToInt (in.runs);
    r.consent = in.consent;
    r.tag = createTag (in.section);
    if (in.mode == 0)
    {
        r.takes = r.results = in.versionCount;
        r.clean = false;
    }
    else
    {
        r.takes = r.results = 1;
        r.clean = in.noiseRemoval;
        // The take is set in this mode only, so a path left over from an earlier recording doesn't
        // travel with a melody request.
        r.take = in.take;
    }
    return r;
}

juce::var writeMelodies (const MelodyAsk& ask, bool songOpen, const sv::song::Song& song,
                         const std::vector<sv::song::chords::Chord>& chords)
{
    const int sectionCount = (int) song.sections.size();
    if (ask.count < 1 || ask.index < 0 || !songOpen || ask.index + ask.count > sectionCount)
        return {};
    const auto& first = song.sections[(size_t) ask.index];
    const auto& last = song.sections[(size_t) (ask.index + ask.count - 1)];
    // From the first section's start to the last one's end: starts at bars 8 and 16 with a last
    // length of 8 give 16 + 8 - 8 = 16 bars.
    const int bars = last.startBar + last.bars - first.startBar;
    const auto lines = sv::song::lyricmelody::sungLines (ask.words);
    if (lines.isEmpty() || bars <= 0)
        return {};

    juce::Array<juce::var> scores;
    const int melodies = std::clamp (ask.versions, 1, 3);
    for (int i = 0; i < melodies; ++i)
    {
        // The start is passed as four beats to a bar, so bar 8 is beat 32. The seed is unsigned
        // and simply wraps when the step carries it past its range.
        const auto melody = sv::song::lyricmelody::write (lines, bars, song.key, song.minor, ask.rap, chords, first.startBar * 4.0,
                                                          ask.seed + melodySeedStep * (std::uint32_t) i);
        scores.add (sv::song::lyricmelody::toScore (melody, song.bpm));
    }
    return scores;
}
} // namespace sv::ui::voicepage
