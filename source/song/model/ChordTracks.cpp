/*
 * Turns a chord progression into note events: each chord becomes pitch classes, then keys near the
 * middle note of the chord before it, then pairs of note-on and note-off. That middle note is
 * carried from chord to chord, so the order of the progression shapes the voicing, and a chord
 * that is left out does not move it. Events are added to what the given sequences already hold;
 * the note tracks are sorted and paired once all chords are in.
 */
#include "song/model/ChordTracks.h"

#include "base/NoteNames.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline model::chords
{
namespace
{
    constexpr double ticksPerBeat = 960.0;
    constexpr int firstCentre = 64;
    constexpr int lowestVoice = 52, highestVoice = 76;
    constexpr int bassBase = 36;
    constexpr juce::uint8 chordVelocity = 89, bassVelocity = 102;

    int pitchClass (int value)
    {
        // C++ remainders keep the sign, so 12 is added before the second one: -1 stays -1, then
        // becomes 11.
        return ((value % 12) + 12) % 12;
    }
} // namespace

std::vector<int> pitchClasses (const Chord& chord)
{
    const int root = pitchClass (chord.root);
    std::vector<int> classes{ root, pitchClass (root + (chord.minor || chord.diminished ? 3 : 4)),
                              pitchClass (root + (chord.diminished ? 6 : 7)) };
    if (chord.seventh)
        classes.push_back (pitchClass (root + chord.seventhSemis));
    return classes;
}

juce::String name (const Chord& chord)
{
    if (!chord.valid)
        return "-";
    juce::String text = sv::noteNameOf (chord.root);
    if (chord.diminished)
        text << "dim";
    else if (chord.minor)
        text << "m";
    if (chord.seventh)
        text << (!chord.minor && !chord.diminished && chord.seventhSemis == 11 ? "maj7" : "7");
    if (pitchClass (chord.bass) != pitchClass (chord.root))
        text << "/" << sv::noteNameOf (chord.bass);
    return text;
}

void chordTracks (const std::vector<Chord>& progression, juce::MidiMessageSequence& chordTrack, juce::MidiMessageSequence& bassTrack,
                  juce::MidiMessageSequence* markerTrack)
{
    int centre = firstCentre;
    for (const auto& chord : progression)
    {
        // A chord without length sounds nowhere; left in, its notes would overlap the next chord's.
        if (!chord.valid || !std::isfinite (chord.start) || !std::isfinite (chord.length) || chord.start < 0.0 || chord.length <= 0.0)
            continue;
        const double start = chord.start * ticksPerBeat;
        // Leaves out a chord with no room for a note of one tick before the last tick.
        if (start + 1.0 > lastMidiTick)
            continue;
        // A very short chord still ends after it starts, so every note-off pairs with its note-on.
        const double end = std::min (lastMidiTick, std::max (start + 1.0, (chord.start + chord.length) * ticksPerBeat - 1.0));

        std::vector<int> voiced;
        for (const int p : pitchClasses (chord))
        {
            int n = p + 60;
            // Shifts the tone by octaves to within 6 semitones of the centre: with 64, a tone at
            // 71 is 7 above and drops to 59.
            while (n - centre > 6)
                n -= 12;
            while (centre - n > 6)
                n += 12;
            voiced.push_back (std::clamp (n, lowestVoice, highestVoice));
        }
        std::stable_sort (voiced.begin(), voiced.end());
        // Taken while duplicates still count, from at least three tones; of four it is the upper
        // middle one.
        centre = voiced[voiced.size() / 2];
        // Two tones clamped onto one key are one note: a second note-on of a sounding key would be
        // paired with a note-off of no length, leaving a stray note-off behind.
        voiced.erase (std::unique (voiced.begin(), voiced.end()), voiced.end());

        for (const int n : voiced)
        {
            chordTrack.addEvent (juce::MidiMessage::noteOn (1, n, chordVelocity), start);
            chordTrack.addEvent (juce::MidiMessage::noteOff (1, n, (juce::uint8) 0), end);
        }
        const int bass = bassBase + pitchClass (chord.bass);
        bassTrack.addEvent (juce::MidiMessage::noteOn (2, bass, bassVelocity), start);
        bassTrack.addEvent (juce::MidiMessage::noteOff (2, bass, (juce::uint8) 0), end);
        if (markerTrack != nullptr)
            markerTrack->addEvent (juce::MidiMessage::textMetaEvent (6, name (chord)), start);
    }
    // Pairing looks forward from each note-on for its note-off, so the events must be in time
    // order first.
    chordTrack.sort();
    bassTrack.sort();
    chordTrack.updateMatchedPairs();
    bassTrack.updateMatchedPairs();
}
} // namespace sv::song::model::chords
