/*
 * Turns notes into JSON values and back, flattens them to a text key and compares them with the
 * notes of a sung take. notesToVar and notesFromVar share one table of property names, and the
 * reader checks and clamps what it finds, so its notes are already within range. noteKey writes
 * section, voice and notes as text, to which saveSignature adds the lyrics and the token. The
 * table of names is the only thing that lives between calls, and it is constant.
 */
#include "ui/pages/drawsing/DrawSingNotes.h"

#include <charconv>
#include <cmath>
#include <string>

namespace sv::ui::drawsing
{
namespace
{
    // The property names, made once because building a juce::Identifier looks its text up in a
    // shared pool. "do" is a C++ keyword, hence dOut.
    struct Keys
    {
        const juce::Identifier b{ "b" }, l{ "l" }, p{ "p" }, w{ "w" }, s{ "s" }, v{ "v" }, sl{ "sl" }, id{ "id" }, g{ "g" }, r{ "r" },
            st{ "st" }, fc{ "fc" }, di{ "di" }, dOut{ "do" }, va{ "va" }, fm{ "fm" };
    };

    const Keys& keys()
    {
        // Built on the first call; C++ guards that step, so threads may arrive here together.
        static const Keys k;
        return k;
    }

    /** A member of object, or null when it is missing or JSON null. */
    const juce::var* member (const juce::NamedValueSet& object, const juce::Identifier& key)
    {
        const auto* value = object.getVarPointer (key);
        return value != nullptr && !value->isVoid() ? value : nullptr;
    }

    // The fallback covers only a missing or null key. Other types go through var's own conversion:
    // the text "2.5" reads as 2.5, and text without a number as 0.
    double number (const juce::NamedValueSet& object, const juce::Identifier& key, double fallback)
    {
        const auto* value = member (object, key);
        return value != nullptr ? (double) *value : fallback;
    }

    float clampedFloat (double value, float low, float high)
    {
        // Clamped while still a double, as a value such as 1e300 doesn't fit a float.
        return (float) juce::jlimit ((double) low, (double) high, value);
    }

    /** juce::String (double) streams six significant digits, as printf's %g does; to_chars writes the
        same text without a stream, which the key built on every tick needs. */
    void appendNumber (std::string& out, double value)
    {
        char text[32];
        // Whole numbers below a million take the quicker integer way. 1000000 itself goes on to
        // the general format and becomes "1e+06", as %g has it.
        if (value == std::floor (value) && std::abs (value) < 1.0e6) // also what %g writes whole
        {
            if (value == 0.0)
            {
                // The integer cast would lose the sign that %g keeps, so -0.0 is written apart.
                out += std::signbit (value) ? "-0" : "0";
                return;
            }
            const auto end = std::to_chars (text, text + sizeof (text), (long long) value).ptr;
            out.append (text, end);
            return;
        }
        // Six digits also set what counts as a change: 1.23456789 becomes "1.23457", while 100 and
        // 100.0001 both give "100".
        const auto end = std::to_chars (text, text + sizeof (text), value, std::chars_format::general, 6).ptr;
        out.append (text, end);
    }
} // namespace

// Each lane has its own dead zone. A fine pitch of 0.04 with the other lanes at 0 isn't saved and
// reads back as 0.
bool hasLanes (const Note& note)
{
    return std::abs (note.fc) > 0.05f || std::abs (note.driftIn) > 0.005f || std::abs (note.driftOut) > 0.005f ||
           std::abs (note.va) > 0.005f || std::abs (note.fm) > 0.02f;
}

juce::var notesToVar (const std::vector<Note>& notes)
{
    const auto& k = keys();
    juce::Array<juce::var> array;
    array.ensureStorageAllocated ((int) notes.size());
    for (const auto& n : notes)
    {
        // The object is reference counted; the var made from it at the end of the loop takes it
        // over.
        auto* o = new juce::DynamicObject();
        o->setProperty (k.b, n.start);
        o->setProperty (k.l, n.length);
        o->setProperty (k.p, n.pitch);
        o->setProperty (k.w, n.word);
        o->setProperty (k.s, n.slur);
        o->setProperty (k.v, (double) n.v);
        o->setProperty (k.sl, n.sl);
        o->setProperty (k.id, n.id);
        o->setProperty (k.g, (double) n.g);
        o->setProperty (k.r, (double) n.r);
        // Left out at 0, which is also the default the reader falls back to, so the round trip
        // agrees.
        if (n.st > 0.0f)
            o->setProperty (k.st, (double) n.st);
        if (hasLanes (n))
        {
            o->setProperty (k.fc, (double) n.fc);
            o->setProperty (k.di, (double) n.driftIn);
            o->setProperty (k.dOut, (double) n.driftOut);
            o->setProperty (k.va, (double) n.va);
            o->setProperty (k.fm, (double) n.fm);
        }
        array.add (juce::var (o));
    }
    return array;
}

std::vector<Note> notesFromVar (const juce::var& value)
{
    std::vector<Note> notes;
    const auto* array = value.getArray();
    if (array == nullptr)
        return notes;
    const auto& k = keys();
    notes.reserve ((size_t) array->size());
    for (const auto& element : *array)
    {
        auto* object = element.getDynamicObject();
        if (object == nullptr)
            continue;
        const auto& o = object->getProperties();
        const double b = number (o, k.b, 0.0), l = number (o, k.l, 0.0), p = number (o, k.p, 0.0), v = number (o, k.v, 0.0);
        const double id = number (o, k.id, 0.0), g = number (o, k.g, 0.0), r = number (o, k.r, -1.0), st = number (o, k.st, 0.0);
        const double fc = number (o, k.fc, 0.0), di = number (o, k.di, 0.0), dOut = number (o, k.dOut, 0.0);
        const double va = number (o, k.va, 0.0), fm = number (o, k.fm, 0.0);
        bool finite = true;
        // Checked before any clamping, because jlimit lets a NaN through and casting one to int is
        // undefined. One bad number drops the whole note.
        for (const double x : { b, l, p, v, id, g, r, st, fc, di, dOut, va, fm })
            finite = finite && std::isfinite (x);
        if (!finite)
            continue; // a hand-edited file must not reach the renderer with a NaN

        Note n;
        n.start = std::max (0.0, b);
        n.length = std::max (minLength, l);
        // The cast cuts the fraction off: 60.7 becomes 60. Clamping first keeps it within an int.
        n.pitch = (int) juce::jlimit (0.0, 127.0, p);
        if (const auto* word = member (o, k.w))
            n.word = word->toString();
        const auto* hold = member (o, k.s);
        n.slur = hold != nullptr && (bool) *hold;
        n.v = clampedFloat (v, 0.0f, 1.0f);
        const auto* slide = member (o, k.sl);
        n.sl = slide != nullptr && (bool) *slide;
        n.id = (int) juce::jlimit (0.0, (double) maxNoteId, id);
        n.g = clampedFloat (g, minGain, maxGain);
        // Any negative ring-on becomes exactly -1, so -0.5 reads as -1 and 2000 as 1500.
        n.r = r < 0.0 ? -1.0f : clampedFloat (r, 0.0f, maxRingOn);
        n.st = clampedFloat (st, 0.0f, 1.0f);
        n.fc = clampedFloat (fc, -maxFinePitch, maxFinePitch);
        n.driftIn = clampedFloat (di, -maxDrift, maxDrift);
        n.driftOut = clampedFloat (dOut, -maxDrift, maxDrift);
        n.va = clampedFloat (va, -maxVibratoAmount, maxVibratoAmount);
        n.fm = clampedFloat (fm, -maxFormant, maxFormant);
        notes.push_back (std::move (n));
    }
    return notes;
}

// Section 2, voice "a" and one plain note at beat 0, one beat long, pitch 60, word "la", ring-on
// -1, give "2:a:0,1,60,la,0,0,0,0,-1,0,0,0,0,0,0;".
juce::String noteKey (int section, const juce::String& voice, const std::vector<Note>& notes)
{
    std::string key;
    // An estimate that spares most reallocations; a longer key still grows as needed.
    key.reserve (24 + (size_t) voice.getNumBytesAsUTF8() + notes.size() * 64);
    appendNumber (key, section);
    key += ':';
    key += voice.toRawUTF8();
    key += ':';
    for (const auto& n : notes)
    {
        appendNumber (key, n.start);
        key += ',';
        appendNumber (key, n.length);
        key += ',';
        appendNumber (key, n.pitch);
        key += ',';
        key += n.word.toRawUTF8();
        key += n.slur ? ",1," : ",0,";
        appendNumber (key, n.v);
        key += n.sl ? ",1," : ",0,";
        for (const float x : { n.g, n.r, n.st, n.fc, n.driftIn, n.driftOut, n.va })
        {
            appendNumber (key, x);
            key += ',';
        }
        // Formant stands outside the loop because ";" and not a comma follows it.
        appendNumber (key, n.fm);
        key += ';';
    }
    return juce::String::fromUTF8 (key.data(), (int) key.size());
}

juce::String saveSignature (const juce::String& key, const juce::String& lyrics, const juce::String& token)
{
    return key + "|" + lyrics + "|" + token;
}

// Start, length and pitch aren't compared, so a note that was moved or stretched still counts as
// sung.
bool sungAlike (const Note& note, const Note& sung)
{
    return note.word == sung.word && note.slur == sung.slur && note.v == sung.v && note.sl == sung.sl;
}

bool stillAsSung (const Note& note, const std::vector<Note>& take)
{
    // The first note with the same id decides; an empty take, or one without that id, gives false.
    for (const auto& sung : take)
        if (sung.id == note.id)
            return sungAlike (note, sung);
    return false;
}

int topPitchFor (const std::vector<Note>& notes)
{
    if (notes.empty())
        return 67;
    int highest = notes.front().pitch;
    for (const auto& n : notes)
        highest = std::max (highest, n.pitch);
    // A highest pitch of 72 gives 76, 50 gives 54 and so 67, and 90 gives 94 and so 88.
    return juce::jlimit (67, 88, highest + 4);
}
} // namespace sv::ui::drawsing
