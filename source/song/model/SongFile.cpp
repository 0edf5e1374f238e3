/*
 * Turns Song and Part objects into juce::var trees and builds them again from such trees. Writing
 * nests small converters, with fractional numbers passing through num. Reading goes the other way:
 * get and at fetch an element or a shared void value, and the read functions turn that into a
 * number, text or fallback, so a missing key needs no check of its own. Many entries are plain
 * arrays whose positions carry the meaning, so a change to one side's order or length must be
 * matched on the other. readSong assembles a local Song and hands it over after the outer shape is
 * accepted.
 */
#include "song/model/SongFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace sv::song::inline model::file
{
namespace
{
    // ---- writing ----------------------------------------------------------------------------

    juce::var num (double value)
    {
        // JSON has no notation for NaN or infinity, so they must be replaced before they get into
        // the tree.
        return std::isfinite (value) ? juce::var (value) : juce::var (0.0);
    }

    juce::var array (std::initializer_list<juce::var> values)
    {
        juce::Array<juce::var> a;
        a.ensureStorageAllocated ((int) values.size());
        for (auto& v : values)
            a.add (v);
        return a;
    }

    juce::var noteToVar (const Note& n)
    {
        juce::Array<juce::var> a{ num (n.start), num (n.length), n.pitch, num (n.velocity) };
        // The array's length tells the reader what it holds: 4 elements for a plain note, 5 for a
        // slide, 6 for a slice. A slice has to write its slide flag even when false, so that the
        // slice number lands at index 5; slice 3 without slide ends in 0, 3. A negative slice
        // means none and is not written.
        if (n.slice >= 0)
        {
            a.add (n.slide ? 1 : 0);
            a.add (n.slice);
        }
        else if (n.slide)
        {
            a.add (1);
        }
        return a;
    }

    juce::var toneToVar (const Tone& t)
    {
        // The returned var takes a counted reference to this object, which is freed with the last
        // var that refers to it, so no delete is needed here or in the other converters.
        auto* o = new juce::DynamicObject();
        o->setProperty ("valid", t.valid);
        o->setProperty ("bands", floats (t.bands.data(), (int) t.bands.size()));
        o->setProperty ("rolloff", num (t.rolloff));
        o->setProperty ("air", num (t.air));
        o->setProperty ("rms", num (t.rms));
        o->setProperty ("crest", num (t.crest));
        return o;
    }

    juce::var grooveToVar (const Groove& g)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("valid", g.valid);
        o->setProperty ("swing16", num (g.swing16));
        o->setProperty ("swing8", num (g.swing8));
        o->setProperty ("snareLate", num (g.snareLate));
        o->setProperty ("kickLate", num (g.kickLate));
        o->setProperty ("accent", floats (g.accent.data(), (int) g.accent.size()));
        o->setProperty ("humanizeMs", num (g.humanizeMs));
        o->setProperty ("amount", num (g.amount));
        return o;
    }

    juce::var chainObject (const VocalChain& c)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("on", c.on);
        juce::Array<juce::var> mods;
        for (bool m : c.mods)
            mods.add (m);
        o->setProperty ("mods", mods);
        // chainFromVar reads these 27 values by index, for example delayNote at 9 and
        // delayPingPong at 20. New values can only go at the end; inserting or reordering one
        // would shift the meaning of values in files already saved.
        o->setProperty ("vals", array ({ num (c.eqLowCutHz),   num (c.eqMudDb),
                                         num (c.eqPresenceDb), num (c.eqAirDb),
                                         num (c.compAmount),   num (c.satDrive),
                                         num (c.deessAmount),  num (c.width),
                                         num (c.delayMix),     c.delayNote,
                                         num (c.reverbSize),   num (c.reverbMix),
                                         num (c.compSpeed),    num (c.satTone),
                                         num (c.satMix),       num (c.deessWhereHz),
                                         num (c.widthFocusHz), num (c.delayFeedback),
                                         num (c.delayTone),    num (c.delayDuck),
                                         c.delayPingPong,      num (c.reverbPreDelayMs),
                                         num (c.reverbTone),   num (c.reverbDuck),
                                         num (c.mudHz),        num (c.presenceHz),
                                         num (c.airHz) }));
        // The limiter has its own key, so it is read whatever the length of the "vals" array.
        o->setProperty ("limit", array ({ c.limitOn, num (c.limitGainDb), num (c.limitCeilingDb), num (c.limitReleaseMs) }));
        o->setProperty ("analysis", c.analysis);
        return o;
    }

    template <typename Map> juce::var pairsToVar (const Map& map)
    {
        // Gives a list of two-element arrays, the form in which barFilter, kit and drumSamples are
        // read back through forEachEntry.
        juce::Array<juce::var> a;
        for (auto& [key, value] : map)
        {
            // The choice is made at compile time because num accepts only numbers, while other
            // maps hold text that must be stored as it is.
            if constexpr (std::is_same_v<typename Map::mapped_type, float>)
                a.add (array ({ key, num (value) }));
            else
                a.add (array ({ key, value }));
        }
        return a;
    }

    template <typename Map> juce::var flatPairsToVar (const Map& map)
    {
        // Keys and values alternate in a single array, so {4: 2, 9: 1} becomes [4, 2, 9, 1].
        // readFlatPairs is the counterpart; the nested form of pairsToVar would not be understood
        // by it.
        juce::Array<juce::var> a;
        for (auto& [key, value] : map)
        {
            a.add (key);
            a.add (value);
        }
        return a;
    }

    // ---- reading ----------------------------------------------------------------------------

    const juce::var& nothing()
    {
        // at and get return references, so the void value they fall back on must outlive the call.
        // One constant static serves every caller and is never changed.
        static const juce::var none;
        return none;
    }

    /** The elements of v, or null when v is not an array. */
    const juce::Array<juce::var>* elementsOf (const juce::var& v)
    {
        return v.getArray();
    }

    int sizeOf (const juce::var& v)
    {
        // A value that is no array counts as size 0, so one minimum-size test rejects both wrong
        // types and short arrays.
        auto* a = v.getArray();
        return a != nullptr ? a->size() : 0;
    }

    /** Element i of an array, or void when v is no array or too short. */
    const juce::var& at (const juce::var& v, int i)
    {
        auto* a = v.getArray();
        return a != nullptr && i >= 0 && i < a->size() ? a->getReference (i) : nothing();
    }

    // The reference points into the object itself, or to the shared void value when v is no object
    // or lacks the key. It stays usable only while that object is alive and its properties are
    // unchanged.
    const juce::var& get (const juce::var& object, const char* key)
    {
        if (auto* o = object.getDynamicObject())
            if (auto* value = o->getProperties().getVarPointer (key))
                return *value;
        return nothing();
    }

    /** A number as a double; strings are read as numbers; other types as 0. */
    double asDouble (const juce::var& v)
    {
        if (v.isInt() || v.isInt64() || v.isDouble() || v.isBool())
            return (double) v;
        // Text that does not start with a number gives 0 here, not a caller's fallback.
        if (v.isString())
            return v.toString().getDoubleValue();
        return 0.0;
    }

    /** Finite doubles as they are; infinities (from absurd literals) and NaN as fallback. */
    double readDouble (const juce::var& v, double fallback = 0.0)
    {
        // The fallback stands for a missing or non-finite value only. Text such as "abc", or an
        // array, has already become 0 in asDouble and is returned as 0.
        if (v.isVoid())
            return fallback;
        auto d = asDouble (v);
        return std::isfinite (d) ? d : fallback;
    }

    float readFloat (const juce::var& v, float fallback = 0.0f)
    {
        if (v.isVoid())
            return fallback;
        auto d = asDouble (v);
        // NaN has to be caught before the clamp, which cannot order it. Infinities are not
        // replaced as in readDouble but limited to the largest float, as are finite doubles such
        // as 1e300, because converting an out-of-range double to float is undefined.
        if (std::isnan (d))
            return fallback;
        constexpr double biggest = std::numeric_limits<float>::max();
        return (float) juce::jlimit (-biggest, biggest, d);
    }

    std::int64_t readInt64 (const juce::var& v)
    {
        // Whole numbers skip the detour through double, which is exact only up to 2^53:
        // 9007199254740993 would come back as 9007199254740992.
        if (v.isInt() || v.isInt64() || v.isBool())
            return (std::int64_t) static_cast<juce::int64> (v);
        auto d = asDouble (v);
        if (std::isnan (d))
            return 0;
        // 2^63 is exactly representable; anything at or beyond it is clamped before the cast.
        constexpr double limit = 9223372036854775808.0;
        if (d >= limit)
            return std::numeric_limits<std::int64_t>::max();
        if (d <= -limit)
            return std::numeric_limits<std::int64_t>::min();
        return (std::int64_t) d; // truncates toward zero
    }

    int readInt (const juce::var& v, int fallback = 0)
    {
        if (v.isVoid())
            return fallback;
        // Clamping happens in 64 bits before the narrowing, so 3000000000 becomes 2147483647
        // instead of wrapping to a negative number. Fractions are already cut off by then: 2.9
        // gives 2 and -2.9 gives -2.
        return (int) juce::jlimit<std::int64_t> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), readInt64 (v));
    }

    bool readBool (const juce::var& v, bool fallback = false)
    {
        if (v.isVoid())
            return fallback;
        if (v.isBool())
            return (bool) v;
        // Text counts as true when it is "true" in any case, with or without surrounding spaces,
        // or when it reads as a non-zero number. So " True " and "1" are true, while "0" and "no"
        // are false.
        if (v.isString())
            return v.toString().trim().equalsIgnoreCase ("true") || asDouble (v) != 0.0;
        if (v.isObject() || v.isArray())
            return false;
        return asDouble (v) != 0.0;
    }

    /** Strings as they are, numbers and bools as their text; arrays and objects as empty. */
    juce::String readString (const juce::var& v)
    {
        if (v.isString() || v.isInt() || v.isInt64() || v.isDouble() || v.isBool())
            return v.toString();
        return {};
    }

    /** n numbers into dest; elements beyond the array's end leave dest as it was. */
    void readFloatsInto (const juce::var& v, float* dest, int n)
    {
        // The smaller of the two counts bounds the loop, so a long array cannot write past dest
        // and a short one fills only its beginning. Whatever the caller put in dest beforehand is
        // the default for the rest.
        auto count = juce::jmin (n, sizeOf (v));
        for (int i = 0; i < count; ++i)
            dest[i] = readFloat (at (v, i));
    }

    int clampTick (double t)
    {
        // The limits are applied while the value is still a double, since casting a number beyond
        // int's range is undefined. Rounding sends 2.5 to 3 and -2.5 to -3.
        return (int) juce::jlimit ((double) -maxTick, (double) maxTick, std::round (t)); // round: halves away from zero
    }

    /** Moved clips keep fractional ticks, within the same limits. */
    double clampFractionalTick (double t)
    {
        return juce::jlimit ((double) -maxTick, (double) maxTick, t);
    }

    int barToTick (int bar)
    {
        // The product is formed in double because a bar number read from a file can be as large as
        // an int allows, and multiplying it as an int could overflow before clampTick sees it.
        return clampTick ((double) bar * ticksPerBar);
    }

    Section sectionFromVar (const juce::var& e)
    {
        Section s;
        s.name = readString (at (e, 0)).toStdString();
        // far beyond any song, and small enough that bar sums and ticks never overflow
        constexpr int mostBars = 1 << 20;
        // With both values held to 1048576 either way, startBar + bars stays within 2097152 either
        // way.
        s.startBar = std::clamp (readInt (at (e, 1)), -mostBars, mostBars);
        s.bars = std::clamp (readInt (at (e, 2)), -mostBars, mostBars);
        s.energy = readFloat (at (e, 3));
        return s;
    }

    Tone toneFromVar (const juce::var& v)
    {
        Tone t;
        t.valid = readBool (get (v, "valid"));
        // Cleared first so that bands missing from a short or absent array read as zero, whatever
        // a new Tone starts with.
        t.bands = {};
        readFloatsInto (get (v, "bands"), t.bands.data(), (int) t.bands.size());
        // These fallbacks also fill the whole Tone when the song has no "refTone" at all, because
        // readSong calls this without checking; valid is then false.
        t.rolloff = readFloat (get (v, "rolloff"), 8000.0f);
        t.air = readFloat (get (v, "air"), -30.0f);
        t.rms = readFloat (get (v, "rms"), -20.0f);
        t.crest = readFloat (get (v, "crest"), 12.0f);
        return t;
    }

    Groove grooveFromVar (const juce::var& v)
    {
        Groove g;
        g.valid = readBool (get (v, "valid"));
        g.swing16 = readFloat (get (v, "swing16"));
        g.swing8 = readFloat (get (v, "swing8"));
        g.snareLate = readFloat (get (v, "snareLate"));
        g.kickLate = readFloat (get (v, "kickLate"));
        // accent is not cleared beforehand, so entries the array lacks keep the values a new
        // Groove starts with.
        readFloatsInto (get (v, "accent"), g.accent.data(), (int) g.accent.size());
        g.humanizeMs = readFloat (get (v, "humanizeMs"), 4.0f);
        g.amount = readFloat (get (v, "amount"), 1.0f);
        return g;
    }

    // Fills a chain the caller already holds, so whatever the three arrays leave out keeps its
    // present value. The on flag and the analysis text are different: they are set every time, to
    // false and empty when absent.
    void chainFromVar (const juce::var& v, VocalChain& c)
    {
        c.on = readBool (get (v, "on"));

        auto& mods = get (v, "mods");
        // Switches are matched to modules by position alone, so a list of any other length is
        // ignored as a whole and the switches stay as they were.
        if (sizeOf (mods) == VocalChain::numModules)
            for (int i = 0; i < VocalChain::numModules; ++i)
                c.mods[(size_t) i] = readBool (at (mods, i));

        // Older files hold 12 or 24 values; fields beyond the array keep their defaults.
        auto& vals = get (v, "vals");
        auto n = sizeOf (vals);
        // An element inside the array that is null or text without a number reads as 0, not as the
        // field's default; defaults survive only for a block that is skipped entirely.
        auto f = [&] (int i) { return readFloat (at (vals, i)); };
        // The three tests build on each other: 24 values fill the first two blocks and leave
        // mudHz, presenceHz and airHz alone. A length in between counts as the step below, so of
        // 20 values only the first 12 are used.
        if (n >= 12)
        {
            c.eqLowCutHz = f (0);
            c.eqMudDb = f (1);
            c.eqPresenceDb = f (2);
            c.eqAirDb = f (3);
            c.compAmount = f (4);
            c.satDrive = f (5);
            c.deessAmount = f (6);
            c.width = f (7);
            c.delayMix = f (8);
            c.delayNote = readInt (at (vals, 9));
            c.reverbSize = f (10);
            c.reverbMix = f (11);
        }
        if (n >= 24)
        {
            c.compSpeed = f (12);
            c.satTone = f (13);
            c.satMix = f (14);
            c.deessWhereHz = f (15);
            c.widthFocusHz = f (16);
            c.delayFeedback = f (17);
            c.delayTone = f (18);
            c.delayDuck = f (19);
            c.delayPingPong = readBool (at (vals, 20));
            c.reverbPreDelayMs = f (21);
            c.reverbTone = f (22);
            c.reverbDuck = f (23);
        }
        if (n >= 27)
        {
            c.mudHz = f (24);
            c.presenceHz = f (25);
            c.airHz = f (26);
        }

        auto& limit = get (v, "limit");
        // The four limiter values are taken together or not at all, so a short array never mixes
        // file values with defaults.
        if (sizeOf (limit) >= 4)
        {
            c.limitOn = readBool (at (limit, 0));
            c.limitGainDb = readFloat (at (limit, 1));
            c.limitCeilingDb = readFloat (at (limit, 2));
            c.limitReleaseMs = readFloat (at (limit, 3));
        }
        c.analysis = readString (get (v, "analysis"));
    }

    /** Applies f to every element that is an array of at least minSize elements; others are skipped. */
    template <typename Fn> void forEachEntry (const juce::var& list, int minSize, Fn&& f)
    {
        // A list that is no array yields no calls. Entries longer than minSize are passed on too,
        // so f may look for optional elements at the end, as the notes and moved clips do.
        if (auto* a = elementsOf (list))
            for (auto& e : *a)
                if (sizeOf (e) >= minSize)
                    f (e);
    }

    /** Flat lists of key, value, key, value...; an odd last value is ignored. */
    void readFlatPairs (const juce::var& v, std::map<int, int>& out)
    {
        // readInts keeps one result per element, turning unreadable ones into 0, so a bad element
        // spoils its own pair without shifting the keys and values after it.
        auto x = readInts (v);
        // Comparing i + 1 with the size avoids size() - 1, which would wrap to a huge number for
        // an empty list. When a key occurs twice, the later value wins.
        for (size_t i = 0; i + 1 < x.size(); i += 2)
            out[x[i]] = x[i + 1];
    }

    void readIntSet (const juce::var& v, std::set<int>& out)
    {
        for (int x : readInts (v))
            out.insert (x);
    }
} // namespace

juce::var chainToVar (const VocalChain& chain, bool withAnalysis)
{
    // chainObject gives a new object on each call, so removing the property here affects only this
    // result. It is always an object, which is why the pointer is used without a check.
    auto v = chainObject (chain);
    if (!withAnalysis)
        v.getDynamicObject()->removeProperty ("analysis");
    return v;
}

juce::var strings (const juce::StringArray& values)
{
    juce::Array<juce::var> a;
    a.ensureStorageAllocated (values.size());
    for (auto& s : values)
        a.add (s);
    return a;
}

juce::var ints (const std::vector<int>& values)
{
    juce::Array<juce::var> a;
    a.ensureStorageAllocated ((int) values.size());
    for (int x : values)
        a.add (x);
    return a;
}

juce::var ints (const std::set<int>& values)
{
    // A set iterates in ascending order, so the array is sorted and free of duplicates, and equal
    // sets produce equal output.
    return ints (std::vector<int> (values.begin(), values.end()));
}

juce::var floats (const float* values, int count)
{
    juce::Array<juce::var> a;
    for (int i = 0; i < count; ++i)
        a.add (num (values[i]));
    return a;
}

std::vector<int> readInts (const juce::var& v)
{
    std::vector<int> out;
    if (auto* a = elementsOf (v))
    {
        out.reserve ((size_t) a->size());
        // Elements are converted, never dropped, so positions in the result match those in the
        // array. The callers that read pairs depend on this.
        for (auto& e : *a)
            out.push_back (readInt (e));
    }
    return out;
}

// Writes most keys every time but leaves out locked, moved, grains, voiceFx, vocal, tune, chops
// and kit when they have nothing to store. partFromVar must therefore treat the absence of one of
// these as its empty or default state.
juce::var partToVar (const Part& p)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("name", juce::String (p.name));
    // The enum's number is what gets stored, so renumbering PartKind would change the kind of
    // parts in files already saved.
    o->setProperty ("kind", (int) p.kind);
    o->setProperty ("sound", p.sound);
    o->setProperty ("gainDb", num (p.gainDb));
    o->setProperty ("variant", p.variant);

    juce::Array<juce::var> notes;
    notes.ensureStorageAllocated ((int) p.notes.size());
    for (auto& n : p.notes)
        notes.add (noteToVar (n));
    o->setProperty ("notes", notes);

    o->setProperty ("samplePath", p.samplePath);
    o->setProperty ("loopBars", p.loopBars);
    o->setProperty ("loopStartBars", ints (p.loopStartBars));
    o->setProperty ("source", p.source);
    o->setProperty ("remix", p.remix);
    o->setProperty ("candidates", strings (p.candidates));
    o->setProperty ("candidate", p.candidate);
    o->setProperty ("pitchSemis", p.pitchSemis);
    o->setProperty ("reversed", p.reversed);
    o->setProperty ("autoTune", p.autoTune);
    if (p.locked)
        o->setProperty ("locked", true);
    o->setProperty ("candidateTunes", ints (std::vector<int> (p.candidateTunes.begin(), p.candidateTunes.end())));
    o->setProperty ("barSrc", ints (p.barSrc));
    o->setProperty ("barFilter", pairsToVar (p.barFilter));
    o->setProperty ("chop", ints (p.chop));
    o->setProperty ("stutter", ints (p.stutter));
    o->setProperty ("gap", ints (p.gap));
    o->setProperty ("swell", ints (p.swell));

    // Each range becomes two neighbouring numbers, so ranges 0 to 96 and 192 to 240 are written as
    // [0, 96, 192, 240].
    std::vector<int> silent;
    for (auto& [first, end] : p.silent.ranges)
    {
        silent.push_back (first);
        silent.push_back (end);
    }
    o->setProperty ("silentTicks", ints (silent));
    // Records the grid in which silentTicks, splitTicks and moved are measured. partFromVar uses
    // it to rescale those three, so it must describe the numbers actually written beside it.
    o->setProperty ("ticksPerBar", writtenTicksPerBar);
    o->setProperty ("splitTicks", ints (p.splits));

    if (!p.moved.empty())
    {
        juce::Array<juce::var> moved;
        for (auto& m : p.moved)
        {
            // The clip's silent spans go into one flat list at index 3. They pass through num and
            // not ints because moved clips may lie on fractional ticks.
            juce::Array<juce::var> spans;
            for (auto& [first, end] : m.silent)
            {
                spans.add (num (first));
                spans.add (num (end));
            }
            moved.add (array ({ num (m.start), num (m.end), num (m.from), spans }));
        }
        o->setProperty ("moved", moved);
    }

    o->setProperty ("barFrom", flatPairsToVar (p.barFrom));
    o->setProperty ("slotShift", flatPairsToVar (p.slotShift));
    // Widened to 64 bits because a colour with its top bit set, such as 0xff000000 or 4278190080,
    // does not fit an int and would be stored as a negative number.
    o->setProperty ("colour", (juce::int64) p.colour);
    o->setProperty ("group", p.group);
    o->setProperty ("resound", p.resound);
    if (p.grains.isNotEmpty())
        o->setProperty ("grains", p.grains);
    o->setProperty ("midi", p.midi);
    o->setProperty ("flipSeed", p.flipSeed);
    o->setProperty ("flipAmount", p.flipAmount);

    juce::Array<juce::var> hits;
    for (auto& h : p.fxHits)
        hits.add (array ({ h.path, num (h.at), h.leadIn, num (h.gainDb) }));
    o->setProperty ("fxHits", hits);

    o->setProperty ("mixDb", num (p.mixDb));
    o->setProperty ("regionStart", p.regionStart);
    o->setProperty ("regionBars", p.regionBars);
    o->setProperty ("grainAmount", num (p.grainAmount));
    o->setProperty ("grainSizeMs", num (p.grainSizeMs));
    o->setProperty ("grainChaos", num (p.grainChaos));
    o->setProperty ("grainPosition", num (p.grainPosition));
    o->setProperty ("grainRate", p.grainRate);
    o->setProperty ("pan", num (p.pan));

    // Each entry is the note followed by eight values. The reader passes elements 1 to 8 to
    // VoiceFx in this same order, so the order here must agree with that of its members.
    if (!p.voiceFx.empty())
    {
        juce::Array<juce::var> voices;
        for (auto& [note, fx] : p.voiceFx)
            voices.add (array ({ note, num (fx.volume), num (fx.pan), num (fx.tone), num (fx.space), num (fx.echo), num (fx.warmth),
                                 num (fx.nostalgia), num (fx.chorus) }));
        o->setProperty ("voiceFx", voices);
    }

    // A chain that is off and has no analysis is not stored, so after loading it is back at the
    // values of a new VocalChain. An analysis alone is enough to keep the chain.
    if (p.vocal.on || p.vocal.analysis.isNotEmpty())
        o->setProperty ("vocal", chainObject (p.vocal));

    // The source decides whether there is a tune to store. partFromVar ignores arrays of fewer
    // than seven elements, so all seven are written together.
    if (p.tune.source.isNotEmpty())
    {
        auto& t = p.tune;
        o->setProperty ("tune", array ({ t.source, t.key, t.scale, num (t.speed), num (t.humanize), num (t.amount), t.mask }));
    }

    if (!p.chops.empty())
    {
        juce::Array<juce::var> chops;
        for (auto& c : p.chops)
            chops.add (array ({ num (c.start), num (c.length), num (c.pitch) }));
        o->setProperty ("chops", chops);
    }

    if (!p.kit.empty())
        o->setProperty ("kit", pairsToVar (p.kit));

    return o;
}

juce::var songToVar (const Song& s)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("title", s.title);
    o->setProperty ("bpm", num (s.bpm));
    o->setProperty ("key", s.key);
    o->setProperty ("minor", s.minor);
    o->setProperty ("style", s.style);

    juce::Array<juce::var> sections;
    for (auto& sec : s.sections)
        sections.add (array ({ juce::String (sec.name), sec.startBar, sec.bars, num (sec.energy) }));
    o->setProperty ("sections", sections);

    juce::Array<juce::var> parts;
    parts.ensureStorageAllocated ((int) s.parts.size());
    for (auto& p : s.parts)
        parts.add (partToVar (p));
    o->setProperty ("parts", parts);

    o->setProperty ("drumSamples", pairsToVar (s.drumSamples));
    o->setProperty ("refTone", toneToVar (s.refTone));
    o->setProperty ("matchEqDb", floats (s.matchEqDb.data(), (int) s.matchEqDb.size()));
    o->setProperty ("matchGainDb", num (s.matchGainDb));
    o->setProperty ("playbackMakeupDb", num (s.playbackMakeupDb));
    o->setProperty ("mixShaped", s.mixShaped);
    o->setProperty ("groove", grooveToVar (s.groove));
    return o;
}

// Has no way to fail: a v that is no object makes every get return void, and the result is a part
// made of the fallbacks given below.
Part partFromVar (const juce::var& v)
{
    Part p;
    p.name = readString (get (v, "name")).toStdString();
    p.kind = (PartKind) readInt (get (v, "kind")); // unknown numbers are kept as read
    p.sound = readInt (get (v, "sound"));
    p.gainDb = readFloat (get (v, "gainDb"));
    p.variant = readInt (get (v, "variant"));

    forEachEntry (get (v, "notes"), 4,
                  [&] (const juce::var& e)
                  {
                      Note n;
                      n.start = readDouble (at (e, 0));
                      n.length = readDouble (at (e, 1));
                      n.pitch = readInt (at (e, 2));
                      n.velocity = readFloat (at (e, 3));
                      n.slide = sizeOf (e) > 4 && readBool (at (e, 4));
                      // The length test supplies -1 for notes without a slice. readInt on a
                      // missing element would give 0, which is a valid slice number, and would
                      // turn plain notes into slices.
                      n.slice = sizeOf (e) > 5 ? readInt (at (e, 5)) : -1;
                      p.notes.push_back (n);
                  });

    auto& tune = get (v, "tune");
    // Taken as a whole or not at all; a shorter array leaves the tune as a new Part has it.
    if (sizeOf (tune) >= 7)
    {
        p.tune.source = readString (at (tune, 0));
        p.tune.key = readInt (at (tune, 1));
        p.tune.scale = readInt (at (tune, 2));
        p.tune.speed = readFloat (at (tune, 3));
        p.tune.humanize = readFloat (at (tune, 4));
        p.tune.amount = readFloat (at (tune, 5));
        p.tune.mask = readInt (at (tune, 6));
    }

    forEachEntry (get (v, "chops"), 3,
                  [&] (const juce::var& e) {
                      p.chops.push_back ({ readDouble (at (e, 0)), readDouble (at (e, 1)), readDouble (at (e, 2)) });
                  });

    p.samplePath = readString (get (v, "samplePath"));
    p.loopBars = readInt (get (v, "loopBars"));
    p.loopStartBars = readInts (get (v, "loopStartBars"));
    p.source = readString (get (v, "source"));
    p.remix = readString (get (v, "remix"));
    if (auto* candidates = elementsOf (get (v, "candidates")))
        for (auto& c : *candidates)
            p.candidates.add (readString (c));
    p.candidate = readInt (get (v, "candidate"));
    p.pitchSemis = readInt (get (v, "pitchSemis"));
    p.reversed = readBool (get (v, "reversed"));
    p.autoTune = readInt (get (v, "autoTune"));
    p.locked = readBool (get (v, "locked"));
    for (int t : readInts (get (v, "candidateTunes")))
        p.candidateTunes.add (t);
    p.barSrc = readInts (get (v, "barSrc"));

    forEachEntry (get (v, "barFilter"), 2, [&] (const juce::var& e) { p.barFilter[readInt (at (e, 0))] = readFloat (at (e, 1)); });

    readIntSet (get (v, "chop"), p.chop);
    readIntSet (get (v, "stutter"), p.stutter);
    readIntSet (get (v, "gap"), p.gap);
    readIntSet (get (v, "swell"), p.swell);

    // Older files list whole bars; both forms are applied.
    for (int bar : readInts (get (v, "silent")))
    {
        // Bar numbers do not depend on the tick grid, so these two older lists are converted with
        // the current ticksPerBar and must not be multiplied by scale. Bar 2 is silent from 2 *
        // ticksPerBar to 3 * ticksPerBar. The end is added up in double and clamped again.
        auto first = barToTick (bar);
        p.silent.add (first, clampTick ((double) first + ticksPerBar));
    }
    for (int bar : readInts (get (v, "splits")))
        p.splits.insert (barToTick (bar));

    // A missing key means the older grid. Zero or a negative number is treated the same way, since
    // it would otherwise divide by zero or mirror positions around the start.
    auto tpb = readInt (get (v, "ticksPerBar"), olderTicksPerBar);
    if (tpb <= 0)
        tpb = olderTicksPerBar;
    // Converts file ticks into current ticks. On a grid of 64, tick 32 becomes half of
    // ticksPerBar; a file on the current grid gets exactly 1. The cast keeps the division from
    // being cut to a whole number.
    const double scale = (double) ticksPerBar / tpb;

    auto silentTicks = readInts (get (v, "silentTicks"));
    // Both ends are scaled and rounded by the same rule, so two ranges that share an edge in the
    // file still share it afterwards. An odd last number has no partner and is ignored.
    for (size_t i = 0; i + 1 < silentTicks.size(); i += 2)
        p.silent.add (clampTick (silentTicks[i] * scale), clampTick (silentTicks[i + 1] * scale));
    // A split that falls on a position already added from the older bar list is stored once, as
    // splits is a set.
    for (int t : readInts (get (v, "splitTicks")))
        p.splits.insert (clampTick (t * scale));

    forEachEntry (get (v, "moved"), 3,
                  [&] (const juce::var& e)
                  {
                      Part::MovedClip clip;
                      // Scales like the lists above but does not round, so a clip placed between
                      // ticks stays there.
                      auto tick = [&] (const juce::var& x) { return clampFractionalTick (readDouble (x) * scale); };
                      clip.start = tick (at (e, 0));
                      clip.end = tick (at (e, 1));
                      clip.from = tick (at (e, 2));
                      // Only the first three elements are required. Without a fourth, spans is
                      // void, its size is 0 and the clip has no silent spans.
                      auto& spans = at (e, 3);
                      for (int i = 0; i + 1 < sizeOf (spans); i += 2)
                          clip.silent.emplace_back (tick (at (spans, i)), tick (at (spans, i + 1)));
                      // Tested after scaling and clamping, so this drops empty and reversed clips
                      // as well as those whose two ends were both beyond the same limit and now
                      // coincide.
                      if (clip.end > clip.start)
                          p.moved.push_back (std::move (clip));
                  });

    readFlatPairs (get (v, "barFrom"), p.barFrom);
    readFlatPairs (get (v, "slotShift"), p.slotShift);

    // Going through unsigned types makes the narrowing wrap in a defined way, so a colour stored
    // as a negative int also works: -16777216 gives 0xff000000.
    p.colour = (std::uint32_t) (std::uint64_t) readInt64 (get (v, "colour")); // low 32 bits: ARGB
    p.group = readString (get (v, "group"));
    p.resound = readBool (get (v, "resound"));
    p.grains = readString (get (v, "grains"));
    p.midi = readBool (get (v, "midi"));
    p.flipSeed = readInt (get (v, "flipSeed"));
    // The fallback applies only where the key is absent, as partToVar writes it every time; a
    // stored 0 stays 0. The same goes for grainSizeMs and grainRate below.
    p.flipAmount = readInt (get (v, "flipAmount"), 2);

    forEachEntry (get (v, "fxHits"), 4,
                  [&] (const juce::var& e) {
                      p.fxHits.push_back ({ readString (at (e, 0)), readDouble (at (e, 1)), readBool (at (e, 2)), readFloat (at (e, 3)) });
                  });

    p.mixDb = readFloat (get (v, "mixDb"));
    p.regionStart = readInt (get (v, "regionStart"));
    p.regionBars = readInt (get (v, "regionBars"));
    p.grainAmount = readFloat (get (v, "grainAmount"));
    p.grainSizeMs = readFloat (get (v, "grainSizeMs"), 120.0f);
    p.grainChaos = readFloat (get (v, "grainChaos"));
    p.grainPosition = readFloat (get (v, "grainPosition"));
    p.grainRate = readInt (get (v, "grainRate"), 2);
    p.pan = readFloat (get (v, "pan"));

    // A repeated key replaces the earlier entry, so the last one in the file counts.
    forEachEntry (get (v, "kit"), 2, [&] (const juce::var& e) { p.kit[readInt (at (e, 0))] = readString (at (e, 1)); });

    auto& vocal = get (v, "vocal");
    // Without a "vocal" object the chain is not touched and stays as a new Part has it, matching
    // the case in which partToVar leaves the key out.
    if (vocal.getDynamicObject() != nullptr)
        chainFromVar (vocal, p.vocal);

    forEachEntry (get (v, "voiceFx"), 9,
                  [&] (const juce::var& e)
                  {
                      auto f = [&] (int i) { return readFloat (at (e, i)); };
                      VoiceFx fx{ f (1), f (2), f (3), f (4), f (5), f (6), f (7), f (8) };
                      // Default settings are not stored, so the map lists only notes that differ,
                      // and a part whose entries are all default is written again without
                      // "voiceFx".
                      if (!fx.isDefault())
                          p.voiceFx[readInt (at (e, 0))] = fx;
                  });
    return p;
}

juce::Result readSong (const juce::var& v, Song& out)
{
    if (v.getDynamicObject() == nullptr)
        return juce::Result::fail ("not a song: expected a JSON object");
    auto* parts = elementsOf (get (v, "parts"));
    if (parts == nullptr)
        return juce::Result::fail ("not a song: it has no \"parts\" array");

    // Everything is collected here first, so the two refusals above return before out has been
    // touched.
    Song s;
    s.title = readString (get (v, "title"));
    s.bpm = readDouble (get (v, "bpm"));
    s.key = readInt (get (v, "key"));
    s.minor = readBool (get (v, "minor"));
    s.style = readInt (get (v, "style"));

    forEachEntry (get (v, "sections"), 4, [&] (const juce::var& e) { s.sections.push_back (sectionFromVar (e)); });

    s.parts.reserve ((size_t) parts->size());
    // Every element yields a part, even one that is no object, so the number and order of parts
    // match the file.
    for (auto& p : *parts)
        s.parts.push_back (partFromVar (p));

    forEachEntry (get (v, "drumSamples"), 2, [&] (const juce::var& e) { s.drumSamples[readInt (at (e, 0))] = readString (at (e, 1)); });

    s.refTone = toneFromVar (get (v, "refTone"));
    readFloatsInto (get (v, "matchEqDb"), s.matchEqDb.data(), (int) s.matchEqDb.size());
    s.matchGainDb = readFloat (get (v, "matchGainDb"));
    s.playbackMakeupDb = readFloat (get (v, "playbackMakeupDb"));
    s.mixShaped = readBool (get (v, "mixShaped"));
    auto& groove = get (v, "groove");
    // Checked here because grooveFromVar on a missing value would replace the groove of a new Song
    // with its own fallbacks.
    if (groove.getDynamicObject() != nullptr)
        s.groove = grooveFromVar (groove);

    // Handed over before the last two checks, so a caller told that the tempo or sections are
    // missing still receives everything else that was read. A failed result alone therefore does
    // not mean that out is unchanged.
    out = std::move (s);
    // A missing or unreadable bpm arrives here as 0 and is refused along with negative ones, while
    // the text "120" has been read as 120 and passes.
    if (!(out.bpm > 0.0))
        return juce::Result::fail ("the song has no tempo (bpm must be above 0)");
    if (out.sections.empty())
        return juce::Result::fail ("the song has no sections");
    return juce::Result::ok();
}

bool songFromVar (const juce::var& v, Song& out)
{
    // Drops the message, so a caller that must tell the user why loading failed needs readSong.
    return readSong (v, out).wasOk();
}
} // namespace sv::song::model::file
