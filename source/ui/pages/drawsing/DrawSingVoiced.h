#pragma once

// The sung take of a Draw & sing section as the page keeps it: the take's audio, the notes as they
// were sent and where they are heard in it, its level and pitch frames, the per-note pieces and the
// last local re-render. Shared by the page, its workers and the note preview; segLock guards segs,
// and heardNotes and sungById once the record is in use.

#include "ui/pages/drawsing/DrawSing.h"

#include <juce_audio_basics/juce_audio_basics.h>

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
};
