#pragma once

// Library loops laid into a new song as tracks ("loop layers"). Each layer has a role that decides
// in which sections it plays and how loud it sits; the reference recording, when it has stems,
// says which instruments are present in each of its sections; layers whose chords don't agree with
// the main loop play on their own. Song job thread, inside one write.
//
//     LoopLayers layers (song, { &profile, hasKit });
//     putAvoidedLast (picks.choices, avoid);              // a later take
//     layers.agreeWithMain (mainChoice, others, avoid, chromaOf);   // samples-only songs
//     layers.addLoopLayer (mainChoice, "keys", Role::main);

#include "song/analysis/KeyDetect.h"
#include "song/library/Library.h"
#include "song/library/LoopPicking.h"
#include "song/library/SampleFeatures.h"
#include "song/model/Profile.h"
#include "song/model/Song.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sv::song::inline compose
{
/** The role a loop layer plays in the song. The numbers are fixed. */
enum class Role : int
{
    main = 0, // the first music layer, the loop the song is built around
    second = 1,
    third = 2,
    fourth = 3, // also any layer whose chords don't match the main loop
    bass = 4,
    drums = 5,
    percussion = 6,
    pad = 7,
    vocal = 8,
    fx = 9 // only when the library has no risers; ends on the bars before each chorus
};

//==================================================================================================
// Section names: a base name, optionally a space and a number ("verse 2").

/** The text before the first space; the whole name when there is none. */
std::string baseName (const std::string& sectionName);

/** The whole number at the start of the text after the first space; 1 when there is none. */
int sectionNumber (const std::string& sectionName);

//==================================================================================================
// Where layers play.

/** Presence of the instruments in the reference's section that matches a section of the new song:
    byte 0 drums, 1 bass, 2 vocal, 3 music, each 1 when present. All four are present without a
    valid reference with stems, without a matching reference section, or when the matching
    section holds bass alone. */
std::uint32_t refPresence (const Profile& profile, const std::string& sectionName);

/** Presence byte i (0 drums, 1 bass, 2 vocal, 3 music) of a refPresence word. */
inline bool presenceOf (std::uint32_t presence, int byte)
{
    return ((presence >> (8 * byte)) & 0xffu) != 0;
}

/** Whether a layer of the role plays in a section with this base name and number. */
bool plays (Role role, const std::string& base, int number, bool lastChorus, bool drumKit);

//==================================================================================================
// Loop length in song bars.

/** How a loop at loopBpm meets the song tempo: 1, 0.5 (played at double speed) or 2 (half speed). */
double tempoFactor (double loopBpm, double songBpm);

/** The option's file length in song bars: barsOf (path, its own tempo) x the tempo factor, kept only
    when it is a whole number of at least 1; otherwise 0. A null entry or no tempo gives 0. */
int songBarsOf (const LoopOption& option, double songBpm, const LoopBarsFn& barsOf);

//==================================================================================================
// Ranking the options of a write.

/** Stably moves the options whose path is in avoid behind the others, in every choice. */
void putAvoidedLast (std::vector<LoopChoice>& choices, const juce::StringArray& avoid);

/** How well two loops' chords agree, 0..1: the mean Pearson correlation of their tuned bar chroma
    over 8 song bars, mapped from -1..1; 0.6 when either chroma is empty, a length is below 1 or
    no bar pair could be compared. Bars are song bars (the loops' lengths at the song tempo). */
float chordAgreement (const std::vector<Chroma>& mainChroma, int mainBars, int mainTune, const std::vector<Chroma>& chroma, int bars,
                      int tune);

/** The bar chroma of a loop file; empty when it can't be read (bound to LoopJudge::chordsOf). */
using ChromaFn = std::function<std::vector<Chroma> (const juce::String& path)>;

/** Re-ranks the options of each of others (stably, best first) by 2 x their chord agreement with
    mainChoice's first option + their likeness - 0.05 x |tune| - 1.5 when avoided. Returns, per
    entry of others, whether that choice plays on its own (its best agreement is below 0.75; false
    for a null or empty choice). barsOf empty: LoopJudge::loopBars. */
std::vector<bool> rankByChords (double songBpm, const LoopChoice& mainChoice, const std::vector<LoopChoice*>& others,
                                const juce::StringArray& avoid, const ChromaFn& chromaOf, const LoopBarsFn& barsOf = {});

//==================================================================================================
/** The loop layers of one song being written. Holds a reference to the song: it must outlive this. */
class LoopLayers
{
public:
    struct Setup
    {
        const Profile* profile = nullptr;         // the write's reference; null reads as no reference
        bool hasKit = false;                      // the song has one-shot drum samples
        LoopBarsFn barsOf;                        // empty: LoopJudge::loopBars (the file's own length)
        const Library* library = nullptr;         // the full library, for the texts; may be null
        const SampleFeatures* features = nullptr; // for the key note in the texts; may be null
    };

    LoopLayers (Song& song, Setup setup);

    /** rankByChords at the song's tempo, recording for each of others whether it plays on its own. */
    void agreeWithMain (const LoopChoice& mainChoice, const std::vector<LoopChoice*>& others, const juce::StringArray& avoid,
                        const ChromaFn& chromaOf);

    /** True when the choice was found (or set) not to match the main loop's chords. A caller that
        keeps its own flags sets them here before adding the layer. */
    bool playsAlone (const LoopChoice& choice) const;
    void setPlaysAlone (const LoopChoice& choice, bool alone);

    /** The track a choice becomes, placed section by section by its role; nothing when its loop has
        no whole length in song bars or it would play nowhere. Changes nothing. */
    std::optional<Part> makeLoopLayer (const LoopChoice& choice, const juce::String& label, Role role) const;

    /** makeLoopLayer, appended to the song's parts. False when nothing was added (also when the song
        already holds its 16 tracks). */
    bool addLoopLayer (const LoopChoice& choice, const juce::String& label, Role role);

    /** The role a layer is placed by: fourth for a layer that plays alone (unless it is the bass). */
    Role effectiveRole (const LoopChoice& choice, Role role) const;

    static constexpr float aloneBelow = 0.75f;
    static constexpr float unknownAgreement = 0.6f;

private:
    int barsOf (const LoopOption& option) const;

    Song& song;
    Setup setup;
    std::map<juce::String, bool> alone; // by the choice's kind and option paths
};
} // namespace sv::song::compose
