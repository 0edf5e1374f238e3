/*
 * A target is settled in layers: tempo, key and mode from the reference or the weather, then the
 * style, then the explicit wishes, which overwrite what came before. The style step can itself
 * change the tempo, so the requested tempo must be applied after it. chooseTarget seeds its own
 * generator from the options and keeps no state between calls.
 */
#include "song/compose/SongTarget.h"

#include "song/compose/Rng.h"

#include <cmath>

namespace sv::song::inline compose
{
namespace
{
    double clamp01 (double x)
    {
        return std::clamp (x, 0.0, 1.0);
    }

    // Halves away from zero.
    double roundBpm (double bpm)
    {
        return std::round (bpm);
    }

    // Warmth weighs most: a clear day at 20 degrees scores about 0.79 and is major, an overcast
    // dry day at 0 about 0.21 and is minor. The logarithms level off, reaching 1 at a rain of 8
    // and a snow of 2.
    bool minorFromWeather (const Weather& w)
    {
        const auto warmth = clamp01 ((w.temperature + 5.0) / 35.0);
        const auto cloudiness = clamp01 (w.clouds / 100.0);
        const auto wetness = clamp01 (std::log (1.0 + 3.0 * w.rain) / std::log (25.0));
        const auto snowiness = clamp01 (std::log (1.0 + 4.0 * w.snow) / std::log (9.0));
        const auto score = 0.75 * warmth + (w.daylight ? 0.15 : -0.05) - 0.15 * cloudiness - 0.1 * wetness - 0.1 * snowiness + 0.1;
        return score < 0.45;
    }

    // The first matching rule wins, so their order matters. The house rule also writes to the
    // target, pulling 130 bpm down to 128.
    int automaticStyle (bool reference, double density, Target& t, bool referenceMinor)
    {
        const auto bpm = t.bpm;
        if (reference && density > 0.5 && (bpm >= 128.0 || bpm <= 80.0))
            return trap;
        if (reference && bpm >= 130.0 && bpm <= 160.0 && referenceMinor)
            return trap;
        if (density > 0.35 && bpm >= 116.0 && bpm < 132.0)
        {
            t.bpm = std::clamp (t.bpm, 116.0, 128.0);
            return house;
        }
        if (density > 0.35 && bpm >= 84.0 && bpm < 104.0)
            return boomBap;
        // Without a reference the density is exactly 0.35, which passes neither the strict tests
        // above nor this one, so the tempo alone decides.
        if (density < 0.25)
            return t.minor ? brushes : dusty;
        return bpm >= 104.0 ? electronic : dusty;
    }

    bool withinGenreRange (double bpm, const Options& o)
    {
        return bpm >= o.genreBpmLow - 0.5 && bpm <= o.genreBpmHigh + 0.5;
    }
} // namespace

Target chooseTarget (const Profile& profile, const Weather& weather, const Options& options)
{
    auto rng = Rng::forSong (options.seed);
    Target t;
    const bool reference = profile.valid;

    if (reference)
    {
        const auto u = (double) rng.uniform();
        const auto jitter = options.vary ? 0.08 : 0.03;
        // The tempo moves by up to 1.5 percent either way, or 4 with vary: 120 lands in 118 to
        // 122, or 115 to 125.
        t.bpm = roundBpm (profile.bpm * (1.0 + (u - 0.5) * jitter));
        t.key = ((profile.key % 12) + 12) % 12;
        if (options.vary)
        {
            static constexpr int shifts[] = { -2, -1, 1, 2, 3, -3 };
            // No shift is zero, so vary always changes the key here; adding 12 keeps key 0 shifted
            // by -3 at 9.
            t.key = (t.key + shifts[rng.below (6)] + 12) % 12;
        }
        t.minor = profile.minor;
    }
    else
    {
        const auto w = clamp01 (weather.wind / 50.0);
        const auto u = (double) rng.uniform();
        t.bpm = roundBpm (70.0 + 24.0 * w + 10.0 * u);
        t.key = rng.below (12);
        t.minor = minorFromWeather (weather);
    }

    if (options.style >= 0)
    {
        t.style = std::min (options.style, 5);
        // Doubling brings a slow weather tempo up to trap speed, 80 to 160; a reference keeps its
        // own.
        if (t.style == trap && !reference && t.bpm < 100.0)
            t.bpm *= 2.0;
        if (t.style == house)
            t.bpm = std::clamp (t.bpm, 116.0, 128.0);
    }
    else
    {
        const auto density = reference ? (double) profile.busy : 0.35;
        t.style = automaticStyle (reference, density, t, profile.minor);
    }

    if (options.key >= 0)
    {
        t.key = options.key % 12;
        t.minor = options.minor;
    }
    else if (!reference && options.mood != 0)
    {
        t.minor = options.mood < 0;
    }

    t.genreWords = options.genreWords;
    t.wish = options.wish;

    // The asked tempo comes last, so it overrides the style's clamps and doubling.
    if (options.promptBpm > 0.0)
    {
        t.bpm = options.promptBpm;
    }
    else if (options.genreBpm > 0.0)
    {
        const auto daw = options.dawBpm;
        // The host tempo may also fit at half or double time. For a genre range of 130 to 160, a
        // host at 70 fits as 140, yet the target keeps 70.
        const bool dawFits = daw > 0.0 && (withinGenreRange (daw / 2.0, options) || withinGenreRange (daw, options) ||
                                           withinGenreRange (daw * 2.0, options));
        t.bpm = dawFits ? daw : options.genreBpm;
    }
    else if (options.dawBpm > 0.0)
    {
        t.bpm = options.dawBpm;
    }
    return t;
}

juce::String styleName (int style)
{
    static const char* const names[] = { "dusty", "boom bap", "trap", "house", "brushes", "electronic" };
    return names[std::clamp (style, 0, 5)];
}

int styleFromName (const juce::String& name)
{
    // Hyphens and underscores go too, so "Boom-Bap" becomes "boombap" and finds style 1.
    const auto wanted = name.toLowerCase().removeCharacters (" _-");
    for (int s = 0; s <= 5; ++s)
        if (styleName (s).removeCharacters (" ") == wanted)
            return s;
    return -1;
}
} // namespace sv::song::compose
