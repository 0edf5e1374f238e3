/*
 * Converts the grain settings to a JSON-like object and back. Writing copies each field under its
 * own key; reading starts from a default record and overwrites what it finds, so a partial or
 * damaged object still gives a complete record. The helpers below carry the conversion rules:
 * numbers are brought into the range of their target type before the cast, and null counts as
 * absent. Musical ranges are mostly left to the synth, which limits values where it uses them.
 */
#include "audio/grains/GrainSettingsJson.h"

#include <cmath>
#include <limits>

namespace sv::grains
{
namespace
{
    juce::var number (float v)
    {
        return (double) v; // the float widened, not re-rounded to a shorter decimal
    }

    juce::var knobArray (const KnobRow& row)
    {
        juce::Array<juce::var> a;
        for (auto v : row)
            a.add (number (v));
        return a;
    }

    // Conversions as juce::var converts, made safe for doubles outside the target's range.
    int toInt (const juce::var& v)
    {
        // A double beyond the range of int has no defined cast, so it is clamped first: 1e12
        // becomes the largest int, and NaN becomes 0. Other types go through the conversion of var
        // itself.
        if (v.isDouble())
        {
            auto d = (double) v;
            if (std::isnan (d))
                return 0;
            return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), d);
        }
        return (int) v;
    }

    // The fallback is the value the field already holds, so NaN or infinity leaves it unchanged.
    // Finite values too large for a float are clamped, which keeps the cast from overflowing.
    float toFloat (const juce::var& v, float fallback)
    {
        auto d = (double) v;
        if (!std::isfinite (d))
            return fallback;
        constexpr auto limit = (double) std::numeric_limits<float>::max();
        return (float) juce::jlimit (-limit, limit, d);
    }

    // Reads as many values as both sides have: a row of two changes the first two knobs and keeps
    // the rest, and values beyond the sixth are ignored. Anything but an array changes nothing.
    void readRow (const juce::var& v, KnobRow& row)
    {
        if (auto* a = v.getArray())
            for (int i = 0; i < juce::jmin (a->size(), numKnobs); ++i)
                row[(size_t) i] = toFloat (a->getReference (i), row[(size_t) i]);
    }

    // A key that is absent or JSON null keeps the default.
    const juce::var* find (juce::DynamicObject& object, const char* key)
    {
        // The pointer refers into the object's own property set, so it holds only while the object
        // lives unchanged.
        auto* v = object.getProperties().getVarPointer (key);
        return v != nullptr && !v->isVoid() && !v->isUndefined() ? v : nullptr;
    }
} // namespace

juce::var toVar (const Settings& s)
{
    // The object is reference counted; the var returned at the end takes it over and deletes it
    // with the last reference.
    auto* o = new juce::DynamicObject();
    o->setProperty ("mode", s.mode);
    o->setProperty ("sync", s.sync);
    o->setProperty ("chops", s.chops);
    o->setProperty ("clock", s.clock);
    o->setProperty ("knob", knobArray (s.knob));

    juce::Array<juce::var> link;
    for (auto b : s.link)
        link.add (b);
    o->setProperty ("link", link);

    juce::Array<juce::var> cells;
    // Each cell is a pair, [on, chop]. All 16 are written even when 8 chops are in use, so the
    // unused half survives a round trip.
    for (size_t i = 0; i < (size_t) maxChops; ++i)
        cells.add (juce::Array<juce::var>{ s.cellOn[i], s.cellChop[i] });
    o->setProperty ("cells", cells);

    juce::Array<juce::var> chop;
    for (auto& row : s.chop)
        chop.add (knobArray (row));
    o->setProperty ("chop", chop);

    o->setProperty ("env", s.env);
    o->setProperty ("reverse", s.reverse);
    o->setProperty ("choke", s.choke);
    o->setProperty ("hpOn", s.hpOn);
    o->setProperty ("lpOn", s.lpOn);
    o->setProperty ("hpHz", number (s.hpHz));
    o->setProperty ("lpHz", number (s.lpHz));
    o->setProperty ("hpRes", number (s.hpRes));
    o->setProperty ("lpRes", number (s.lpRes));
    o->setProperty ("drive", number (s.drive));
    o->setProperty ("filterMix", number (s.filterMix));
    o->setProperty ("outputDb", number (s.outputDb));
    o->setProperty ("trimStart", number (s.trimStart));
    o->setProperty ("trimEnd", number (s.trimEnd));
    return juce::var (o);
}

Settings fromVar (const juce::var& value)
{
    Settings s;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return s;

    auto readBool = [object] (const char* key, bool& field)
    {
        if (auto* v = find (*object, key))
            field = (bool) *v;
    };
    auto readFloat = [object] (const char* key, float& field)
    {
        if (auto* v = find (*object, key))
            field = toFloat (*v, field);
    };

    if (auto* v = find (*object, "mode"))
        s.mode = juce::jlimit (0, 2, toInt (*v));
    readBool ("sync", s.sync);
    // Just two sizes exist: anything other than 16, such as 12, becomes 8.
    if (auto* v = find (*object, "chops"))
        s.chops = toInt (*v) == 16 ? 16 : 8;
    if (auto* v = find (*object, "clock"))
        s.clock = juce::jlimit (0, numSteps - 1, toInt (*v));

    // Must be read before the chops, whose rows are filled from these values further down.
    if (auto* v = find (*object, "knob"))
        readRow (*v, s.knob);

    // Links beyond the end of a short array stay on, as in the defaults.
    if (auto* v = find (*object, "link"))
        if (auto* a = v->getArray())
            for (int i = 0; i < juce::jmin (a->size(), numKnobs); ++i)
                s.link[(size_t) i] = (bool) a->getReference (i);

    if (auto* v = find (*object, "cells"))
        if (auto* a = v->getArray())
            for (int i = 0; i < juce::jmin (a->size(), maxChops); ++i)
                if (auto* cell = a->getReference (i).getArray())
                {
                    // A cell may hold just its switch; its chop then stays the one with its own
                    // index.
                    if (cell->size() > 0)
                        s.cellOn[(size_t) i] = (bool) cell->getReference (0);
                    // Not clamped here; the synth limits it to the chops in use when the step
                    // plays.
                    if (cell->size() > 1)
                        s.cellChop[(size_t) i] = toInt (cell->getReference (1));
                }

    // Chops without their own values follow the global knobs.
    s.chop = Settings::filledRows (s.knob);
    // Rows are laid over the filled ones, so a row with a single value changes that knob and keeps
    // the global values for the other five.
    if (auto* v = find (*object, "chop"))
        if (auto* a = v->getArray())
            for (int i = 0; i < juce::jmin (a->size(), maxChops); ++i)
                readRow (a->getReference (i), s.chop[(size_t) i]);

    if (auto* v = find (*object, "env"))
        s.env = juce::jlimit (0, numEnvs - 1, toInt (*v));
    readBool ("reverse", s.reverse);
    readBool ("choke", s.choke);
    readBool ("hpOn", s.hpOn);
    readBool ("lpOn", s.lpOn);
    readFloat ("hpHz", s.hpHz);
    readFloat ("lpHz", s.lpHz);
    readFloat ("hpRes", s.hpRes);
    readFloat ("lpRes", s.lpRes);
    readFloat ("drive", s.drive);
    readFloat ("filterMix", s.filterMix);
    readFloat ("outputDb", s.outputDb);
    // Start and end are taken as they come, even crossed; the synth keeps at least 64 samples
    // between them.
    readFloat ("trimStart", s.trimStart);
    readFloat ("trimEnd", s.trimEnd);
    return s;
}
} // namespace sv::grains
