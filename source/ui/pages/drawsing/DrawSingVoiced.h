#pragma once

// The sung take of a Draw & sing section as the page keeps it: the take's audio, the notes as they
// were sent and where they are heard in it, its level and pitch frames, the per-note pieces and the
// last local re-render. Shared by the page, its workers and the note preview; segLock guards segs,
// and heardNotes and sungById once the record is in use.

#include "ui/pages/drawsing/DrawSing.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct DrawSing::Voiced
{
    /** One note's piece, cached by note id. */
    struct Seg
    {
        juce::String cacheKey; // how the piece was made
        std::shared_ptr<juce::AudioBuffer<float>> audio;
        int onset = 0; // samples from the piece's first to the one that lands on the note's start
    };

    std::shared_ptr<juce::AudioBuffer<float>> takeAudio; // from the section's start, 2 channels; null until loaded
    std::vector<Note> heardNotes;                        // as sent, each moved to where the take sings it
    std::map<int, Note> sungById;                        // as sent, unmoved
    double bpm = 120.0;                                  // the song's tempo when the take was loaded
    std::mutex segLock;
    std::map<int, Seg> segs;
    std::atomic<int> generation{ 0 };                   // raised for each re-render asked for
    std::vector<float> levelFrames;                     // peak level per 5 ms, 0..1
    std::vector<double> pitchFrames;                    // MIDI per 5 ms, 0 unvoiced
    std::shared_ptr<juce::AudioBuffer<float>> rendered; // the last finished re-render; null before one
    juce::String voiceName;
    juce::String renderedKey; // the note key rendered was made from

    using Buffer = std::shared_ptr<juce::AudioBuffer<float>>;

    /** The sample a beat falls on; a beat that lands on a sample stays there despite rounding. */
    static int samplesAt (double beats, double samplesPerBeat) { return (int) (beats * samplesPerBeat + 1e-6); }

    /** Reads the take from sectionStart seconds for span seconds into takeAudio with its level
        frames and, with heard notes, its pitch frames and the alignment; false when the file can't
        be read. Before the record is shared: the loading worker. */
    bool load (const juce::File& file, double sectionStart, double span);
    /** Moves each heard note to where the take sings it, by its level and pitch. Loading worker. */
    void align();
    /** Note's stretch of the take as the note now stands (pitch, length, ring-on, shaping), cached by
        id; null when the note has no piece. Any thread. */
    Buffer piece (const Note& note);
    /** The section (span seconds) from the pieces of the notes marked still as sung, joined and
        levelled; null once generation is no longer the record's. Any thread. */
    Buffer render (const std::vector<Note>& notes, const std::vector<bool>& asSung, double span, int generation);

private:
    Buffer asSungPiece (const Note& heard, const juce::String& key, const Note& note, int c0, int a0);
    Buffer shapedPiece (const Note& heard, const juce::String& key, const Note& note, int c0, int a0);
    void keep (int id, const juce::String& key, const Buffer& audio, int onset);
};
