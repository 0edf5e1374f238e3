/*
 * Compares host parameters with the program's state and carries each difference across. The
 * constructor builds one slot per parameter found, and two passes then walk them: processAudio
 * detects moves against lastAudio and stores them through applyAudio, while timerCallback works
 * with lastHost and lastRead on the message thread. Chain knobs are left to the timer, where
 * writeChain makes them audible and sets a deadline that commitDue later turns into a song edit.
 * After rearm the slots are unprimed, so the next step lets the internal state win over the host's
 * values.
 */
#include "plugin/AutomationSync.h"

#include "plugin/SkyvendaleProcessor.h"
#include "song/model/ChainKnobs.h"
#include "song/render/ChainParams.h"

#include <cmath>

namespace sv::automation
{
namespace
{
    constexpr float hostEpsilon = 0.000001f;     // a normalised move smaller than this is no move
    constexpr float internalTolerance = 0.0001f; // share of a parameter's range an internal edit must pass

    // The values are positions in sv::song::mixFx(), because the constructor stores its loop
    // counter as slot.index; the two orders must stay equal.
    enum MixEffect
    {
        warmth = 0,
        tape = 1,
        chorus = 2,
        filter = 3,
        room = 4,
        echo = 5
    };

    std::atomic<float>* mixField (sv::StudioPlayer::Mix& row, int effect) noexcept
    {
        switch (effect)
        {
            case warmth:
                return &row.warmth;
            case tape:
                return &row.nostalgia;
            case chorus:
                return &row.chorus;
            case filter:
                return &row.tone;
            case room:
                return &row.space;
            case echo:
                return &row.echo;
            default:
                return nullptr;
        }
    }

    // The counterpart of grainSet, with the same indices: choices and switches come back as
    // floats, and hpRes speaks for both resonances.
    float grainRead (const sv::grains::Settings& s, int index)
    {
        if (index >= 0 && index < sv::grains::numKnobs)
            return s.knob[(size_t) index];
        switch (index)
        {
            case 6:
                return s.hpHz;
            case 7:
                return s.lpHz;
            case 8:
                return s.hpRes;
            case 9:
                return s.drive;
            case 10:
                return s.filterMix;
            case 11:
                return s.outputDb;
            case 12:
                return s.trimStart;
            case 13:
                return s.trimEnd;
            case 14:
                return (float) s.mode;
            case 15:
                return (float) s.env;
            case 16:
                return (float) s.clock;
            case 17:
                return s.reverse ? 1.0f : 0.0f;
            case 18:
                return s.sync ? 1.0f : 0.0f;
            case 19:
                return s.choke ? 1.0f : 0.0f;
            case 20:
                return s.hpOn ? 1.0f : 0.0f;
            case 21:
                return s.lpOn ? 1.0f : 0.0f;
            default:
                return 0.0f;
        }
    }
} // namespace

Sync::Sync (SkyvendaleProcessor& owner) : processor (owner)
{
    auto add = [this] (const juce::String& id, Kind kind, int track, int index, int knob)
    {
        auto* param = processor.parameters.getParameter (id);
        if (param == nullptr)
            return;
        Slot slot;
        slot.param = param;
        slot.kind = kind;
        slot.track = track;
        slot.index = index;
        slot.knob = knob;
        // Starting from the present value keeps the first audio pass from taking the initial state
        // for a host move.
        slot.lastAudio = param->getValue();
        // Taken before the push_back, so the size is the position the new slot is about to get.
        if (kind != Kind::chainKnob)
            audioSlots.push_back ((int) slots.size());
        slots.push_back (slot);
    };

    // Room for 22 grain slots, 17 groups of volume, pan and 24 chain knobs, and 16 times 6 mix
    // effects: 22 + 442 + 96 = 560. Without the 408 chain knobs 152 remain for the audio pass.
    slots.reserve (560);
    audioSlots.reserve (152);
    for (int i = 0; i < numGrainParams; ++i)
        add (grainIds()[(size_t) i], Kind::grains, 0, i, 0);

    // Tracks first, the master last: the order the step visits them in.
    for (int t = 0; t <= masterTrack; ++t)
    {
        const auto prefix = trackPrefix (t);
        add (prefix + "vol", Kind::volume, t, 0, 0);
        add (prefix + "pan", Kind::pan, t, 0, 0);
        if (t != masterTrack)
        {
            const auto& mix = sv::song::mixFx();
            for (int m = 0; m < (int) mix.size(); ++m)
                add (prefix + mix[(size_t) m].id, Kind::mixEffect, t, m, 0);
        }
        const auto& chain = sv::song::chainFx();
        for (int e = 0; e < (int) chain.size(); ++e)
            for (int k = 0; k < chain[(size_t) e].knobs.size(); ++k)
                add (prefix + chain[(size_t) e].id + "_" + juce::String (k), Kind::chainKnob, t, e, k);
    }
}

Sync::~Sync()
{
    // Stopped before the members go, since the callback walks slots and uses the processor.
    stopTimer();
}

void Sync::start()
{
    startTimer (intervalMs);
}

void Sync::stop()
{
    stopTimer();
}

void Sync::rearm() noexcept
{
    // Set before the slots are unprimed, so audio passes that begin from here on only record what
    // they see until a full step has run.
    holdAudio = true;
    for (auto& slot : slots)
        slot.primed = false;
}

void Sync::dropPendingChains()
{
    for (int t = 0; t < numTracks; ++t)
    {
        // The held chain and its deadline go together: a deadline left behind would make commitDue
        // write a chain into the new song.
        processor.mastering.dropTrackChain (t);
        commitAt[(size_t) t] = 0.0;
    }
}

void Sync::processAudio() noexcept
{
    // Read once, so the whole pass either applies its moves or only records them.
    const bool hold = holdAudio.load();
    for (const int position : audioSlots)
    {
        auto& slot = slots[(size_t) position];
        const float h = slot.param->getValue();
        if (h == slot.lastAudio) // a NaN on either side never compares equal
            continue;
        // Recorded even while held, so a value that arrived during the hold is not taken for a
        // fresh move when it ends.
        slot.lastAudio = h;
        if (!hold)
            applyAudio (slot, slot.param->convertFrom0to1 (h));
    }
}

void Sync::applyAudio (const Slot& slot, float value) noexcept
{
    if (!std::isfinite (value))
        return; // a broken host value would turn the whole mix into NaN

    const bool master = slot.track == masterTrack;
    if (!master && (slot.track < 0 || slot.track >= numTracks))
        return;
    auto& row = master ? processor.mastering.bus() : processor.player.mixes[(size_t) slot.track];

    switch (slot.kind)
    {
        case Kind::grains:
            // Both synths' live settings are written here; the message thread's own copy,
            // grainSettings(), is updated separately by timerCallback.
            grainSet (processor.sounds.grainSynth().liveSettings(), slot.index, value);
            grainSet (processor.sounds.trackSynth().liveSettings(), slot.index, value);
            break;
        case Kind::volume:
            row.gain = value;
            break;
        case Kind::pan:
            row.pan = value;
            break;
        case Kind::mixEffect:
            if (auto* field = mixField (row, slot.index))
            {
                // The filter's 0 to 1 travel becomes a tone of -1 to 1: 0.75 is stored as 0.5.
                // readWith applies the inverse, so both must change together.
                const float v = juce::jlimit (0.0f, 1.0f, value);
                *field = slot.index == filter ? v * 2.0f - 1.0f : v;
            }
            break;
        case Kind::chainKnob:
        default:
            break;
    }
}

sv::song::VocalChain Sync::chainOf (int track) const
{
    return track == masterTrack ? processor.mastering.chain() : processor.mastering.trackChain (track);
}

float Sync::read (const Slot& slot) const
{
    // An empty cache for a single read. Loops over many slots should share one through readWith,
    // or every chain knob copies its chain again.
    Chains chains;
    return readWith (slot, chains);
}

float Sync::readWith (const Slot& slot, Chains& chains) const
{
    const bool master = slot.track == masterTrack;
    if (slot.kind != Kind::grains && !master && (slot.track < 0 || slot.track >= numTracks))
        return 0.0f;
    // Grains slots use no row; index 0 merely gives the reference something valid to bind to.
    const auto& row = master ? processor.mastering.bus() : processor.player.mixes[(size_t) (slot.kind == Kind::grains ? 0 : slot.track)];

    switch (slot.kind)
    {
        case Kind::grains:
            return grainRead (processor.sounds.grainSettings(), slot.index);
        case Kind::volume:
            return row.gain.load();
        case Kind::pan:
            return row.pan.load();
        case Kind::mixEffect:
            if (master)
                return 0.0f;
            switch (slot.index)
            {
                case filter:
                    return row.tone.load() * 0.5f + 0.5f;
                case warmth:
                    return row.warmth.load();
                case tape:
                    return row.nostalgia.load();
                case chorus:
                    return row.chorus.load();
                case room:
                    return row.space.load();
                case echo:
                    return row.echo.load();
                default:
                    return 0.0f;
            }
        case Kind::chainKnob:
        {
            // One copy of each chain per step: 24 knobs share it.
            auto& chain = chains[(size_t) slot.track];
            if (!chain)
                chain = chainOf (slot.track);
            return sv::song::chainGet (*chain, sv::song::chainFx()[(size_t) slot.index].id, slot.knob);
        }
        default:
            return 0.0f;
    }
}

void Sync::writeChain (const Slot& slot, float value, Chains& chains)
{
    // Edits the step's shared copy, so two knobs of one chain moved in the same step build on each
    // other instead of the second undoing the first.
    auto& chain = chains[(size_t) slot.track];
    if (!chain)
        chain = chainOf (slot.track);
    sv::song::chainSet (*chain, sv::song::chainFx()[(size_t) slot.index].id, slot.knob, value);

    if (slot.track == masterTrack)
    {
        // The master chain lives in the processor and goes with the plug-in state: nothing to commit.
        processor.mastering.setChain (*chain);
        return;
    }

    const auto t = (size_t) slot.track;
    processor.mastering.holdTrackChain (slot.track, *chain);
    processor.player.setChainParams (slot.track, sv::song::paramsFrom (*chain));
    processor.player.mixes[t].chainOn = chain->on;
    // Each change moves the deadline on: changes at 1000 and 1500 ms give one commit, in the first
    // step from 2200 ms.
    commitAt[t] = juce::Time::getMillisecondCounterHiRes() + commitDelayMs;
}

void Sync::commitDue()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    for (int t = 0; t < numTracks; ++t)
    {
        auto& due = commitAt[(size_t) t];
        if (!(due > 0.0) || due > now)
            continue;
        // Cleared before the write, so one deadline means one attempt, whatever setVocalChain
        // answers.
        due = 0.0;
        const bool held = processor.mastering.heldTrackChain (t).has_value();
        const auto chain = processor.mastering.trackChain (t);
        ++commits[(size_t) t];
        // The write comes first in the condition because it must run even when no chain is held; a
        // held chain is dropped only after the song has accepted it.
        if (processor.song.setVocalChain (t, chain) && held)
            processor.mastering.dropTrackChain (t);
    }
}

void Sync::timerCallback()
{
    ++tickCount;
    const bool wasHeld = holdAudio.load();
    bool hostApplied = false;
    Chains chains;

    for (auto& slot : slots)
    {
        auto* param = slot.param;
        const float h = param->getValue();
        const auto& range = param->getNormalisableRange();
        // Scales with the range: 0.0036 dB for a volume of -30 to 6, about 2 Hz for a high cut of
        // 400 to 20000.
        const float tolerance = (range.end - range.start) * internalTolerance;

        // The host is looked at before the internal value, so when both moved in one step the host
        // wins. Unprimed slots skip this branch and push their internal value instead.
        if (slot.primed && std::abs (h - slot.lastHost) > hostEpsilon)
        {
            const float v = param->convertFrom0to1 (h);
            switch (slot.kind)
            {
                case Kind::grains:
                    grainSet (processor.sounds.grainSettings(), slot.index, v);
                    grainsDirty = true;
                    break;
                case Kind::chainKnob:
                    writeChain (slot, v, chains);
                    break;
                default:
                    // Repeats the audio pass's store, so the move also lands when no block has run
                    // since.
                    applyAudio (slot, v);
                    break;
            }
            slot.lastHost = h;
            // Read back instead of keeping v, because the write may have clamped it; otherwise the
            // next step would take the difference for a user's edit and send it to the host.
            slot.lastRead = readWith (slot, chains);
            hostApplied = true;
            continue;
        }

        const float w = readWith (slot, chains);
        // The negated comparison makes a NaN difference count as no edit once the slot is primed.
        if (slot.primed && !(std::abs (w - slot.lastRead) > tolerance))
            continue;

        const float n = param->convertTo0to1 (w);
        if (std::abs (n - h) > hostEpsilon)
        {
            // Once primed, an edit of the user's own is recorded by a host that writes automation.
            if (slot.primed)
                param->beginChangeGesture();
            param->setValueNotifyingHost (n);
            if (slot.primed)
                param->endChangeGesture();
        }
        // Read back because a choice or switch may settle on a value other than n; the next step
        // must not mistake that for a host move.
        slot.lastHost = param->getValue();
        slot.lastRead = w;
        slot.primed = true;
    }

    // Handed over once after the loop, so many grain moves in one step cost a single setSettings.
    if (grainsDirty)
    {
        processor.sounds.grainSynth().setSettings (processor.sounds.grainSettings());
        grainsDirty = false;
    }

    // Runs after the loop, so a chain changed in this step has already had its deadline renewed.
    commitDue();

    if (hostApplied)
        ++changeCount;
    // Lifted only after every slot has been primed and its value pushed.
    if (wasHeld)
        holdAudio = false;
}
} // namespace sv::automation
