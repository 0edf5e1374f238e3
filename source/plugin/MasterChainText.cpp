// The master chain's stored text form, reading it back, and the chain used when nothing is stored.

#include "plugin/Mastering.h"

#include "base/JsonText.h"
#include "song/model/SongFile.h"

#include <cmath>
#include <limits>

namespace
{
using Chain = sv::song::VocalChain;

constexpr int storedValues = 27;
constexpr int storedLimit = 4; // the switch, then gain, ceiling and release

bool truthOf (const juce::var& v)
{
    if (v.isString())
        return v.toString().trim().equalsIgnoreCase ("true") || v.toString().getDoubleValue() != 0.0;
    if (v.isObject() || v.isArray() || v.isVoid())
        return false;
    return (bool) v;
}

// A stored number as a single-precision value; what is not a finite number keeps the fallback.
float numberOf (const juce::var& v, float fallback)
{
    if (v.isObject() || v.isArray() || v.isVoid())
        return fallback;
    const double d = v.isString() ? v.toString().getDoubleValue() : (double) v;
    if (!std::isfinite (d))
        return fallback;
    constexpr double biggest = std::numeric_limits<float>::max();
    return (float) juce::jlimit (-biggest, biggest, d);
}

int integerOf (const juce::var& v, int fallback)
{
    const float f = numberOf (v, (float) fallback);
    constexpr float biggest = 1.0e9f;
    return (int) juce::jlimit (-biggest, biggest, f);
}

// The 27 settings in the record's declared order; the 10th is the delay note, the 21st ping-pong.
void readValues (const juce::Array<juce::var>& vals, Chain& c)
{
    float* numbers[] = { &c.eqLowCutHz,   &c.eqMudDb,
                         &c.eqPresenceDb, &c.eqAirDb,
                         &c.compAmount,   &c.satDrive,
                         &c.deessAmount,  &c.width,
                         &c.delayMix,     nullptr,
                         &c.reverbSize,   &c.reverbMix,
                         &c.compSpeed,    &c.satTone,
                         &c.satMix,       &c.deessWhereHz,
                         &c.widthFocusHz, &c.delayFeedback,
                         &c.delayTone,    &c.delayDuck,
                         nullptr,         &c.reverbPreDelayMs,
                         &c.reverbTone,   &c.reverbDuck,
                         &c.mudHz,        &c.presenceHz,
                         &c.airHz };
    static_assert (std::size (numbers) == storedValues);
    for (int i = 0; i < storedValues; ++i)
        if (auto* field = numbers[i])
            *field = numberOf (vals[i], *field);
    c.delayNote = integerOf (vals[9], c.delayNote);
    c.delayPingPong = truthOf (vals[20]);
}
} // namespace

juce::var sv::plugin::Mastering::chainToVar (const sv::song::VocalChain& chain)
{
    return sv::song::file::chainToVar (chain, false);
}

sv::song::VocalChain sv::plugin::Mastering::defaultChain()
{
    Chain c;
    c.on = true;
    c.mods.fill (false);
    c.limitOn = true;
    return c;
}

sv::song::VocalChain sv::plugin::Mastering::chainFromText (const juce::String& text)
{
    const auto parsed = sv::parseJson (text);
    auto* object = parsed.getDynamicObject();
    if (object == nullptr)
        return defaultChain();

    Chain c;
    c.on = truthOf (object->getProperty ("on"));

    if (auto* mods = object->getProperty ("mods").getArray(); mods != nullptr && mods->size() == Chain::numModules)
        for (int i = 0; i < Chain::numModules; ++i)
            c.mods[(size_t) i] = truthOf ((*mods)[i]);

    if (auto* vals = object->getProperty ("vals").getArray(); vals != nullptr && vals->size() >= storedValues)
        readValues (*vals, c);

    if (!object->hasProperty ("limit"))
    {
        // Chains stored before the limiter existed: an active chain gains it, an inactive one is
        // no chain at all.
        if (!c.on)
            return defaultChain();
        c.limitOn = true;
        return c;
    }
    if (auto* limit = object->getProperty ("limit").getArray(); limit != nullptr && limit->size() >= storedLimit)
    {
        c.limitOn = truthOf ((*limit)[0]);
        c.limitGainDb = numberOf ((*limit)[1], c.limitGainDb);
        c.limitCeilingDb = numberOf ((*limit)[2], c.limitCeilingDb);
        c.limitReleaseMs = numberOf ((*limit)[3], c.limitReleaseMs);
    }
    else
    {
        c.limitOn = false;
    }
    return c;
}
