#pragma once

// The in-memory song document: plain value records. Only regions inside a part's timeline are
// ticks (1024 per bar); notes and effect hits are beats, sections and per-bar sets are bars,
// chop slices are seconds of their source audio.

#include "song/model/PartKind.h"
#include "song/model/Spans.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sv::song::inline model
{
inline constexpr int ticksPerBar = 1024;
inline constexpr int ticksPerBeat = ticksPerBar / 4;
inline constexpr int maxTracks = 16;
inline constexpr int toneBands = 10; // octave bands centred on 31.25 Hz x 2^i

/** The tone of a recording. */
struct Tone
{
    bool valid = false;
    std::array<float, toneBands> bands{}; // dB, relative to the mean of the bands below 0.45 x rate
    float rolloff = 8000.0f;              // Hz below which 85 % of the power lies
    float air = -30.0f;                   // dB share of the power at or above 8 kHz
    float rms = -20.0f;                   // dBFS
    float crest = 12.0f;                  // dB, peak over RMS

    bool operator== (const Tone&) const = default;
};

/** The groove of a reference, applied to a song's drum notes. Timing values are in sixteenths. */
struct Groove
{
    bool valid = false;
    float swing16 = 0.0f;
    float swing8 = 0.0f;
    float snareLate = 0.0f;
    float kickLate = 0.0f;
    std::array<float, 16> accent{ 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 };
    float humanizeMs = 4.0f;
    float amount = 1.0f;

    bool operator== (const Groove&) const = default;
};

struct Section
{
    std::string name;
    int startBar = 0;
    int bars = 0;
    float energy = 0.0f;

    bool operator== (const Section&) const = default;
};

struct Note
{
    double start = 0.0;  // beats
    double length = 0.0; // beats
    int pitch = 60;      // MIDI note; the drum voice in drum parts
    float velocity = 0.0f;
    bool slide = false; // 808 glide from the note before
    int slice = -1;     // index into the part's chops, -1 for none

    bool operator== (const Note&) const = default;
};

struct ChopSlice
{
    double start = 0.0;  // seconds in the source audio
    double length = 0.0; // seconds
    double pitch = 0.0;  // MIDI note; <= 0 when none was found

    bool operator== (const ChopSlice&) const = default;
};

/** A transition sound placed on the "transitions" track. */
struct FxHit
{
    juce::String path;
    double at = 0.0; // beats
    bool leadIn = false;
    float gainDb = 0.0f;

    bool operator== (const FxHit&) const = default;
};

/** The eight track dials applied to one drum voice. */
struct VoiceFx
{
    float volume = 0.0f, pan = 0.0f, tone = 0.0f;
    float space = 0.0f, echo = 0.0f, warmth = 0.0f, nostalgia = 0.0f, chorus = 0.0f;

    bool isDefault() const noexcept;
    bool operator== (const VoiceFx&) const = default;
};

struct VocalTune
{
    juce::String source; // untuned recording; empty when the part has no tuning
    int key = 0;
    int scale = 0; // 0 major, 1 minor
    float speed = 0.35f;
    float humanize = 0.45f;
    float amount = 1.0f;
    int mask = 0; // pitch classes left out of the targets

    bool operator== (const VocalTune&) const = default;
};

/** The effect chain of a track or of the master. Everything but `analysis` is one block of plain
    values, copied whole between the song, the processor and the rack. */
struct VocalChain
{
    static constexpr int numModules = 7; // eq, comp, sat, deess, width, delay, reverb

    bool on = false;
    std::array<bool, numModules> mods{ true, true, false, true, true, false, true };
    float eqLowCutHz = 90.0f;
    float eqMudDb = 0.0f;
    float eqPresenceDb = 0.0f;
    float eqAirDb = 0.0f;
    float compAmount = 0.4f;
    float satDrive = 0.2f;
    float deessAmount = 0.35f;
    float width = 0.25f;
    float delayMix = 0.18f;
    int delayNote = 1;
    float reverbSize = 0.5f;
    float reverbMix = 0.16f;
    float compSpeed = 0.5f;
    float satTone = 0.0f;
    float satMix = 1.0f;
    float deessWhereHz = 6500.0f;
    float widthFocusHz = 220.0f;
    float delayFeedback = 0.35f;
    float delayTone = 0.0f;
    float delayDuck = 0.5f;
    bool delayPingPong = true;
    float reverbPreDelayMs = 20.0f;
    float reverbTone = 0.0f;
    float reverbDuck = 0.3f;
    float mudHz = 300.0f;
    float presenceHz = 3000.0f;
    float airHz = 10000.0f;
    bool limitOn = false;
    float limitGainDb = 0.0f;
    float limitCeilingDb = -1.0f;
    float limitReleaseMs = 120.0f;
    juce::String analysis; // advice lines of the last vocal analysis

    bool operator== (const VocalChain&) const = default;
};

/** One track of a song. */
struct Part
{
    /** A piece of the part's own audio moved elsewhere; positions in ticks. */
    struct MovedClip
    {
        double start = 0.0;
        double end = 0.0;                              // exclusive; kept only when end > start
        double from = 0.0;                             // source tick that sounds at start
        std::vector<std::pair<double, double>> silent; // silent spans of the source range

        bool operator== (const MovedClip&) const = default;
    };

    std::string name;
    PartKind kind = PartKind::chords;
    int sound = 0;
    float gainDb = 0.0f;
    std::vector<Note> notes;
    int variant = 0;
    juce::String samplePath;
    int loopBars = 0;
    std::vector<int> loopStartBars;
    juce::String source; // shown to the user, e.g. "splice: name"
    juce::String remix;
    juce::StringArray candidates;
    int candidate = 0;
    int pitchSemis = 0;
    bool reversed = false;
    int autoTune = 0;
    bool locked = false;
    juce::Array<int> candidateTunes;
    std::vector<int> barSrc;
    std::map<int, float> barFilter;
    std::set<int> chop;
    std::set<int> stutter;
    std::set<int> gap;
    std::set<int> swell;
    std::uint32_t colour = 0; // ARGB, 0 = none chosen
    juce::String group;
    bool midi = false;
    bool resound = false;
    juce::String grains; // granular settings as JSON text; empty = none
    int flipSeed = 0;
    int flipAmount = 2;
    Spans silent;
    std::map<int, int> barFrom;
    std::set<int> splits; // ticks
    std::vector<MovedClip> moved;
    std::map<int, int> slotShift;
    std::vector<FxHit> fxHits;
    float mixDb = 0.0f;
    int regionStart = 0;
    int regionBars = 0;
    float grainAmount = 0.0f;
    float grainSizeMs = 120.0f;
    float grainChaos = 0.0f;
    float grainPosition = 0.0f;
    int grainRate = 2;
    float pan = 0.0f;
    std::map<int, juce::String> kit;
    std::map<int, VoiceFx> voiceFx; // only non-default entries
    VocalChain vocal;
    VocalTune tune;
    std::vector<ChopSlice> chops;

    bool operator== (const Part&) const = default;
};

struct Song
{
    juce::String title;
    double bpm = 90.0;
    int key = 0; // tonic pitch class
    bool minor = false;
    int style = 0;
    std::vector<Section> sections;
    std::vector<Part> parts;
    std::map<int, juce::String> drumSamples; // drum note -> sample file
    Tone refTone;
    std::array<float, toneBands> matchEqDb{};
    float matchGainDb = 0.0f;
    float playbackMakeupDb = 0.0f;
    bool mixShaped = false;
    Groove groove;

    bool operator== (const Song&) const = default;
};

/** The song's length in bars: the last section's first bar plus its bars (0 without sections). */
int songBars (const std::vector<Section>& sections);
} // namespace sv::song::model
