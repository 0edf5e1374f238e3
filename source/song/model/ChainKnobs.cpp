/*
 * Translates between normalised 0..1 knob values and the units a VocalChain stores. An id is
 * looked up in chainFx, its position picks the row in knobTable, and the Knob found there tells
 * chainGet and chainSet which field to use and how to map it. The same position indexes the
 * chain's mods flags in chainFlag. The order of modules and knobs must therefore agree across both
 * tables and the stored flags. The tables are built once and never change.
 */
#include "song/model/ChainKnobs.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline model
{
namespace
{
    constexpr float ln10 = 2.3025851f; // Release: 10 ms at 0
    constexpr float ln80 = 4.3820267f; // ... 800 ms at 1

    // Chooses the formula in chainGet and chainSet; the two switches must stay inverse to each
    // other.
    enum class Map
    {
        linear, // stored = lo + span v, read back clamped
        amount, // stored 0..1 as is, read back unclamped
        note,   // integer 0..2
        release // logarithmic 10..800 ms
    };

    using VC = VocalChain;

    // Where one knob's value lives in the chain and how it is scaled.
    struct Knob
    {
        float VC::*field; // null for the integer Note knob
        Map map;
        // Used by the linear map alone: the value at 0 and the distance to the value at 1, not the
        // upper end. Low Cut with 20 and 380 runs from 20 to 400 Hz.
        float lo = 0.0f, span = 1.0f;
    };

    // One row per module in chainFx order, with knobs in the order of its labels. A row out of
    // place would make a knob change another module's field.
    const std::vector<std::vector<Knob>>& knobTable()
    {
        static const std::vector<std::vector<Knob>> table{
            { { &VC::eqLowCutHz, Map::linear, 20.0f, 380.0f },
              { &VC::eqMudDb, Map::linear, -12.0f, 12.0f },
              { &VC::eqPresenceDb, Map::linear, -6.0f, 14.0f },
              { &VC::eqAirDb, Map::linear, -6.0f, 14.0f } },
            { { &VC::compAmount, Map::amount }, { &VC::compSpeed, Map::amount } },
            { { &VC::satDrive, Map::amount }, { &VC::satTone, Map::linear, -1.0f, 2.0f }, { &VC::satMix, Map::amount } },
            { { &VC::deessAmount, Map::amount }, { &VC::deessWhereHz, Map::linear, 4000.0f, 6000.0f } },
            { { &VC::width, Map::amount }, { &VC::widthFocusHz, Map::linear, 80.0f, 520.0f } },
            { { &VC::delayMix, Map::amount },
              { &VC::delayFeedback, Map::linear, 0.0f, 0.9f },
              { nullptr, Map::note },
              { &VC::delayTone, Map::linear, -1.0f, 2.0f } },
            { { &VC::reverbMix, Map::amount },
              { &VC::reverbSize, Map::amount },
              { &VC::reverbPreDelayMs, Map::linear, 0.0f, 120.0f },
              { &VC::reverbTone, Map::linear, -1.0f, 2.0f } },
            { { &VC::limitGainDb, Map::linear, 0.0f, 18.0f },
              { &VC::limitCeilingDb, Map::linear, -6.0f, 6.0f },
              { &VC::limitReleaseMs, Map::release } },
        };
        return table;
    }

    // The position in chainFx, or -1 for an id that is not a chain module, which includes the
    // mixFx ids.
    int moduleIndex (const juce::String& id)
    {
        auto& table = chainFx();
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].id == id)
                return (int) i;
        return -1;
    }

    const Knob* findKnob (const juce::String& id, int k)
    {
        const int m = moduleIndex (id);
        if (m < 0)
            return nullptr;
        auto& knobs = knobTable()[(size_t) m];
        // Every k out of range, negative ones too, falls on the last knob: k = -1 or 7 on "comp"
        // gives Speed. Each row therefore needs at least one knob.
        return &knobs[(size_t) (k >= 0 && k < (int) knobs.size() ? k : (int) knobs.size() - 1)];
    }
} // namespace

const std::vector<ChainFx>& chainFx()
{
    static const std::vector<ChainFx> table{
        { "eq", "EQ", { "Low Cut", "Mud", "Presence", "Air" } },
        { "comp", "Compressor", { "Amount", "Speed" } },
        { "sat", "Saturator", { "Drive", "Tone", "Mix" } },
        { "deess", "De-esser", { "Amount", "Where" } },
        { "width", "Width", { "Width", "Focus" } },
        { "delay", "Delay", { "Mix", "Feedback", "Note", "Tone" } },
        { "reverb", "Reverb", { "Mix", "Size", "Pre-delay", "Tone" } },
        { "limit", "Limiter", { "Gain", "Ceiling", "Release" } },
    };
    return table;
}

const std::vector<MixFx>& mixFx()
{
    static const std::vector<MixFx> list{
        { "warmth", "Warmth" }, { "tape", "Tape" }, { "chorus", "Chorus" }, { "filter", "Filter" }, { "room", "Room" }, { "echo", "Echo" },
    };
    return list;
}

// The inverse of chainSet within the knob's range; linear and release values stored beyond it read
// as the nearest end.
float chainGet (const VocalChain& chain, const juce::String& id, int k)
{
    auto* knob = findKnob (id, k);
    if (knob == nullptr)
        return 0.0f;

    // The map decides before field is touched, because the Note knob's field is null and must not
    // be followed.
    switch (knob->map)
    {
        case Map::note:
            return (float) chain.delayNote * 0.5f;
        case Map::amount:
            return chain.*knob->field;
        case Map::release:
            if (!(chain.*knob->field > 0.0f)) // a broken stored value reads as the shortest release
                return 0.0f;
            // Equal knob steps multiply the time by equal factors: about 89.4 ms, which is 10
            // times the square root of 80, reads as 0.5.
            return std::clamp ((std::log (chain.*knob->field) - ln10) / ln80, 0.0f, 1.0f);
        case Map::linear:
        default:
            return std::clamp ((chain.*knob->field - knob->lo) / knob->span, 0.0f, 1.0f);
    }
}

void chainSet (VocalChain& chain, const juce::String& id, int k, float v)
{
    auto* knob = findKnob (id, k);
    if (knob == nullptr)
        return;

    // Clamped before mapping, so a finite v outside 0..1 cannot store a value beyond the knob's
    // range.
    v = std::clamp (v, 0.0f, 1.0f);
    switch (knob->map)
    {
        case Map::note:
            // Three steps: 0.25 gives 0.5 and rounds to 0, 0.5 gives 1, and 0.75 gives 1.5 and
            // rounds to 2. chainGet then returns 0, 0.5 or 1, not the exact value set.
            chain.delayNote = (int) std::nearbyint (2.0f * v); // halves to even
            break;
        case Map::amount:
            chain.*knob->field = v;
            break;
        case Map::release:
            chain.*knob->field = std::exp (ln10 + ln80 * v);
            break;
        case Map::linear:
        default:
            // Low Cut at 0.5 stores 20 + 380 * 0.5 = 210 Hz.
            chain.*knob->field = knob->lo + knob->span * v;
            break;
    }
}

// The pointer leads into chain itself, so writing through it switches the module, and it must not
// outlive chain.
bool* chainFlag (VocalChain& chain, const juce::String& id)
{
    const int m = moduleIndex (id);
    if (m < 0)
        return nullptr;
    // The limiter's flag is kept apart from mods, so this test has to come before the indexing
    // below.
    if (id == "limit")
        return &chain.limitOn;
    return &chain.mods[(size_t) m];
}
} // namespace sv::song::model
