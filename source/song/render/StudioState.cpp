/*
 * Turns a Song into the state a player needs, then hands that state over in a separate step.
 * studioStateFor reads the parts and sections and returns a plain StudioState without touching a
 * player; publishStudioState copies it into the player's slots. Part i goes with slot i
 * throughout, so the flags, chain settings and bar masks share one index. readMixRow works on the
 * same slots but fills the other fields, such as gain and pan, from saved data.
 */
#include "song/render/StudioState.h"

#include "base/DrumNotes.h"
#include "base/JsonFields.h"
#include "song/render/ChainParams.h"

#include <algorithm>

namespace sv::song::inline render
{
namespace
{
    constexpr float sparseEnergy = 0.62f; // sections quieter than this thin their layers
    constexpr float kickEnergy = 0.35f;   // without drum kicks, sections from this energy pump on every beat

    bool namedPerc (const Part& part)
    {
        return juce::String (part.name).toLowerCase().contains ("perc");
    }

    // Looks in three places in turn: bars with a source, notes, and moved clips. The section is
    // half-open: startBar 4 with 4 bars covers bars 4 to 7, or beats 16 up to but not including
    // 32. A note counts by its start alone, so one held over from an earlier section does not.
    bool playsIn (const Part& part, const Section& section)
    {
        const int first = section.startBar, end = section.startBar + section.bars;
        // The bar list may end before the section does, and a section may start below bar 0, so
        // both ends are bounded before indexing.
        for (int bar = std::max (0, first); bar < end && bar < (int) part.barSrc.size(); ++bar)
            if (part.barSrc[(size_t) bar] >= 0)
                return true;
        const double firstBeat = 4.0 * first, endBeat = 4.0 * end;
        for (const auto& note : part.notes)
            if (note.start >= firstBeat && note.start < endBeat)
                return true;
        const double firstTick = (double) first * ticksPerBar, endTick = (double) end * ticksPerBar;
        // A clip counts when it overlaps the section; touching its edge is not enough.
        for (const auto& clip : part.moved)
            if (clip.start < endTick && clip.end > firstTick)
                return true;
        return false;
    }

    // Takes the furthest section end, so sections may come in any order. The floor of 1 gives a
    // mask at least one bar even in a song without sections.
    int songBars (const Song& song)
    {
        int bars = 0;
        for (const auto& s : song.sections)
            bars = std::max (bars, s.startBar + s.bars);
        return std::max (1, bars);
    }
} // namespace

bool isVocalTrackName (const juce::String& name)
{
    const auto lower = name.toLowerCase();
    for (auto* word : { "vocal", "vox", "voice", "chops", "choir" })
        if (lower.contains (word))
            return true;
    return false;
}

int studioMixClass (const Part& part)
{
    const auto name = juce::String (part.name).toLowerCase();
    switch (part.kind)
    {
        case PartKind::drums:
            return 4;
        case PartKind::bass:
            return 3;
        case PartKind::chords:
        case PartKind::pad:
            return 1;
        case PartKind::lead:
        case PartKind::sparkle:
            return 2;
        // The kind says nothing about a loop's role, so words in its name decide, drums first:
        // "drum and bass" gives 4, not 3.
        case PartKind::libraryLoop:
            if (name.contains ("drum") || name.contains ("perc") || name.contains ("beat"))
                return 4;
            if (name.contains ("bass"))
                return 3;
            return 2;
        default:
            return 0;
    }
}

std::vector<double> kickBeatsOf (const Song& song)
{
    std::vector<double> beats;
    for (const auto& part : song.parts)
        if (part.kind == PartKind::drums)
            for (const auto& note : part.notes)
                if (note.pitch == drum::kick)
                    beats.push_back (note.start);
    // The sections step in only when no drum part has a kick at all. A section at bar 2 lasting 2
    // bars then adds beats 8 to 15.
    if (beats.empty())
        for (const auto& section : song.sections)
            if (section.energy >= kickEnergy)
                for (int beat = 4 * section.startBar; beat < 4 * (section.startBar + section.bars); ++beat)
                    beats.push_back (beat);
    std::sort (beats.begin(), beats.end());
    return beats;
}

StudioState studioStateFor (const Song& song)
{
    StudioState state;
    // Parts past the last slot get no track state or mask, though kickBeatsOf still reads their
    // kicks.
    const int count = std::min ((int) song.parts.size(), StudioPlayer::numSlots);
    bool leadVocal = false;
    for (int i = 0; i < count; ++i)
    {
        const auto& part = song.parts[(size_t) i];
        auto& track = state.tracks[(size_t) i];
        const juce::String name (part.name);
        track.isVocal = isVocalTrackName (name);
        track.mixClass = studioMixClass (part);
        const auto source = part.source.toLowerCase();
        track.fromLibrary =
            source.startsWith ("splice") || source.startsWith ("wavs") || source.startsWith ("folder") || source.startsWith ("library");
        track.chainOn = part.vocal.on;
        track.chain = paramsFrom (part.vocal);
        // A choir is a vocal track, but it does not give the song a lead vocal.
        leadVocal = leadVocal || (track.isVocal && !name.toLowerCase().contains ("choir"));
    }

    auto& wide = state.songWide;
    wide.leadVocal = leadVocal;
    wide.kickBpm = wide.barMaskBpm = song.bpm > 0.0 ? song.bpm : 120.0;
    wide.kickBeats = kickBeatsOf (song);

    const int bars = songBars (song);
    wide.barMasks.assign ((size_t) count, std::vector<std::uint8_t> ((size_t) bars, 0));
    for (const auto& section : song.sections)
    {
        if (section.energy >= sparseEnergy)
            continue;
        // Starts afresh for each quiet section. With pad, perc, lead and bass tracks playing at
        // energy 0.5, the pad is kept, perc and lead are marked, and bass is left alone. Track
        // order picks the kept layer, and percussion never takes that place.
        bool keptOne = false;
        for (int i = 0; i < count; ++i)
        {
            const auto& part = song.parts[(size_t) i];
            const auto& track = state.tracks[(size_t) i];
            const bool perc = namedPerc (part);
            // A layer that is silent here must be skipped before the next test, or it would count
            // as the kept one while the layers that do play were marked.
            if (track.isVocal || !(track.mixClass == 1 || track.mixClass == 2 || perc) || !playsIn (part, section))
                continue;
            if (!perc && !keptOne)
            {
                keptOne = true; // the section keeps its first layer
                continue;
            }
            // Marks are set and never cleared, so where sections overlap, a bar marked by one
            // stays marked.
            for (int bar = std::max (0, section.startBar); bar < std::min (bars, section.startBar + section.bars); ++bar)
                wide.barMasks[(size_t) i][(size_t) bar] = 1;
        }
    }
    return state;
}

void publishStudioState (StudioPlayer& player, const StudioState& state)
{
    std::array<sv::chain::Params, StudioPlayer::numSlots> chains;
    for (size_t i = 0; i < chains.size(); ++i)
    {
        const auto& track = state.tracks[i];
        auto& mix = player.mixes[i];
        mix.isVocal = track.isVocal;
        mix.mixClass = track.mixClass;
        mix.fromLibrary = track.fromLibrary;
        mix.chainOn = track.chainOn;
        chains[i] = track.chain;
    }
    player.setAllChainParams (chains);
    player.publishSongState (state.songWide);
}
// Fields fall back one by one to fixed values, not to what the slot held: a row with just "gain"
// also resets pan, mute and the effects.
void readMixRow (const juce::var& row, StudioPlayer::Mix& mix)
{
    mix.gain = sv::numberIn (row, "gain", 0.0f, -100.0f, 24.0f);
    mix.pan = sv::numberIn (row, "pan", 0.0f, -1.0f, 1.0f);
    mix.tone = sv::numberIn (row, "tone", 0.0f, -1.0f, 1.0f);
    mix.mute = sv::switchIn (row, "mute", false);
    mix.solo = sv::switchIn (row, "solo", false);
    mix.space = sv::numberIn (row, "space", 0.0f, 0.0f, 1.0f);
    mix.echo = sv::numberIn (row, "echo", 0.0f, 0.0f, 1.0f);
    mix.warmth = sv::numberIn (row, "warmth", 0.0f, 0.0f, 1.0f);
    mix.nostalgia = sv::numberIn (row, "nostalgia", 0.0f, 0.0f, 1.0f);
    mix.chorus = sv::numberIn (row, "chorus", 0.0f, 0.0f, 1.0f);
    mix.printFx = sv::switchIn (row, "printFx", false);
    mix.dragDry = sv::switchIn (row, "dragDry", false);
    mix.fxBypass = sv::switchIn (row, "fxBypass", false);
}
} // namespace sv::song::render
