#pragma once

// What Draw & sing sends the voice helper, without a window: the phrases, words and bends of the
// sorted notes, the runs of changed notes with the windows their new singing replaces, the key the
// helper sings in, the reference pitch, the job's token and tag, and the create request. Pure
// functions. Any thread.

#include "services/VoiceClient.h"
#include "song/render/VocalStack.h"
#include "ui/pages/drawsing/DrawSingNotes.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>
#include <vector>

namespace sv::ui::drawsing
{
using Line = sv::song::lyricmelody::Line;

inline constexpr double phraseGapBeats = 1.0; // a rest this long starts a new phrase (and closes a run)
inline constexpr double windowLead = 0.15;    // seconds sung before a run's first note
inline constexpr double windowTail = 0.3;     // and after its last note rings out
inline constexpr double minWindow = 0.05;     // seconds; a squeezed window is never shorter

/** The sorted notes as phrases: a note starting a beat or more after the latest end so far opens one. */
std::vector<Line> phrasesOf (const std::vector<Note>& sorted);
/** The words the helper sings: every note's that does not hold the word before it (empty ones kept). */
juce::StringArray wordsOf (const std::vector<Note>& sorted);
/** One bend per note, seconds from the section's start; a slide in is the previous pitch minus its own. */
std::vector<sv::song::stack::Bend> bendsOf (const std::vector<Note>& sorted, double secondsPerBeat);

/** The runs of changed notes (kept[i]: sorted[i] is still as sung), each a phrase of its own, and
    the window of seconds from the section's start in which its new singing replaces the take. */
struct Runs
{
    std::vector<Line> phrases;
    std::vector<std::pair<double, double>> windows;
    int changed = 0; // notes not still as sung
};
Runs changedRuns (const std::vector<Note>& sorted, const std::vector<bool>& kept, double secondsPerBeat);

/** The key the helper is told: the song's own when minor, else its relative minor. */
juce::String helperKey (int key, bool minor);

/** The middle pitch of the notes (the upper one of an even count); -1 without notes. */
int referencePitch (const std::vector<Note>& notes);

/** A job token: 12 lower-case hexadecimal digits from a random 64-bit number, zero-padded. */
juce::String tokenFrom (juce::uint64 random);
/** A token from draw's numbers that no take holds yet (taken): drawn again while one does. */
juce::String freshToken (const std::function<juce::uint64()>& draw, const std::function<bool (const juce::String&)>& taken);

/** "drawn|" + the section's start (3 decimals) + "|" + its name + "|" + token. */
juce::String jobTag (double sectionStart, const juce::String& section, const juce::String& token);

/** What a sending asks the helper for. */
struct SingAsk
{
    juce::StringArray words;
    juce::String voice, tag;
    int key = 0;
    bool minor = false;
    double bpm = 120.0;
    bool consent = false;
    juce::var score; // the helper's score, sent as the one melody
};
/** The create request for ask: one take, one result, quick, no cleaning, the section's audio left
    to the caller. */
sv::voice::Client::Request singRequest (SingAsk ask);
} // namespace sv::ui::drawsing
