#pragma once

// The first stage of writing a song: header, scale, title, the plan of sections and a chord
// progression per kind of section. The later stages (parts, drums) work on the same state.

#include "base/Weather.h"
#include "song/compose/Harmony.h"
#include "song/compose/Rng.h"
#include "song/model/Profile.h"
#include "song/model/Song.h"
#include "song/model/Target.h"

#include <map>
#include <string>
#include <vector>

namespace sv::song::inline compose
{
/** One planned section. */
struct Plan
{
    std::string name; // "intro", "verse", ... or a label taken from the reference
    int bars = 0;
    float energy = 0.0f;
    const RefSection* ref = nullptr; // the reference section this one follows
};

/** Everything the stages of one song write share: the inputs, the one generator every draw comes
    from, and the working figures of the plan. */
struct Composition
{
    Composition (const Profile& p, const Weather& w, const Options& o) : profile (p), weather (w), options (o), rng (Rng::forSong (o.seed))
    {
    }

    const Profile& profile;
    const Weather& weather;
    const Options& options;
    Rng rng;
    Target target;
    Song song;
    const Scale* scale = &getScale (majorScale);
    float busy = 0.35f;                                   // 0..1, how busy the parts play
    std::vector<Plan> plan;                               // one entry per song section, same order
    std::map<std::string, std::vector<int>> progressions; // scale degrees per plan name

    bool reference() const noexcept { return profile.valid; }

    /** Pitch class of a scale degree in the song's key. */
    int pitchClass (int degree) const noexcept { return ((scale->semitones (degree) + song.key) % 12 + 12) % 12; }
};

/** Energy of a section by its name: intro 0.25, verse 0.5, pre-chorus 0.62, chorus 0.9,
    bridge 0.55, anything else 0.3. */
float sectionEnergy (const std::string& name);

/** An adjective and a noun, two draws. */
juce::String titleFor (Rng& rng, bool minor);

/** Runs the plan stage: target, header, scale, busyness, title, plan, sections and progressions. */
void planSong (Composition& c);
} // namespace sv::song::compose
