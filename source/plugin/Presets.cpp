/*
 * Builds the constant table of programs that the rest of the plug-in reads by program number. Each
 * program's settings sit in their own array of id and value pairs, and a small template turns an
 * array into a table entry holding its name, address and length. Nothing is copied: the entries
 * point into the arrays, which live as long as the program runs. A second table lists the ids a
 * program change covers, so an id used in a settings array has to appear there as well.
 */
#include "plugin/Presets.h"

namespace sv::presets
{
namespace
{
    // sound and scale take choice indices; grain is in milliseconds; the rest run 0 to 1.
    constexpr Setting rainyWindow[]{ { "sound", 8 }, { "nostalgia", 0.5f }, { "echo", 0.45f }, { "space", 0.65f }, { "warmth", 0.55f } };
    constexpr Setting musicBox[]{ { "sound", 4 }, { "nostalgia", 0.7f }, { "warmth", 0.6f }, { "drops", 0.55f }, { "position", 0.15f } };
    // Choice indices count from 0, so scale 5 is the sixth scale. This is the only program that
    // sets bass.
    constexpr Setting drive[]{ { "sound", 7 }, { "scale", 5 }, { "nostalgia", 0.3f }, { "echo", 0.6f }, { "bass", 0.6f } };
    constexpr Setting snowGlobe[]{ { "sound", 1 }, { "sparkle", 0.7f }, { "shimmer", 0.7f }, { "nostalgia", 0.2f }, { "space", 0.75f } };
    constexpr Setting filmReel[]{ { "sound", 6 }, { "nostalgia", 0.9f }, { "warmth", 0.7f }, { "drops", 0.4f } };
    constexpr Setting summerPorch[]{ { "sound", 5 }, { "scale", 1 }, { "nostalgia", 0.4f }, { "space", 0.45f } };
    constexpr Setting paperLanterns[]{ { "sound", 9 }, { "echo", 0.55f }, { "space", 0.7f }, { "nostalgia", 0.25f } };
    constexpr Setting sundayMorning[]{ { "sound", 3 }, { "scale", 1 }, { "nostalgia", 0.35f }, { "position", 0.4f } };
    constexpr Setting lighthouse[]{ { "sound", 2 }, { "space", 0.9f }, { "shimmer", 0.6f }, { "drops", 0.45f } };
    constexpr Setting cassetteDiary[]{ { "sound", 8 }, { "nostalgia", 0.85f }, { "texture", 0.6f }, { "warmth", 0.6f } };
    constexpr Setting fireflyField[]{ { "sound", 9 }, { "sparkle", 0.6f }, { "drops", 0.85f }, { "scale", 2 } };
    // Grain is a plain value in milliseconds here, so 280 stands beside settings that stay within
    // 0 to 1. Sound 11 is the highest index used, so the sound choices must number at least
    // twelve.
    constexpr Setting cloudNap[]{ { "sound", 11 }, { "grain", 280 }, { "space", 0.8f }, { "drops", 0.45f }, { "nostalgia", 0.2f } };
    constexpr Setting vinylSunset[]{ { "sound", 10 }, { "nostalgia", 0.7f }, { "scale", 3 }, { "warmth", 0.55f } };
    constexpr Setting tidepools[]{ { "sound", 1 }, { "position", 0.7f }, { "texture", 0.55f }, { "atmos", 0.45f } };
    constexpr Setting atticToys[]{ { "sound", 4 }, { "nostalgia", 0.6f }, { "sparkle", 0.5f }, { "echo", 0.45f } };
    constexpr Setting moonlitLake[]{ { "sound", 10 }, { "space", 0.85f }, { "shimmer", 0.5f }, { "scale", 4 } };
    constexpr Setting fadedPolaroid[]{ { "sound", 3 }, { "nostalgia", 0.75f }, { "warmth", 0.7f }, { "position", 0.55f } };
    constexpr Setting northernLights[]{ { "sound", 2 }, { "shimmer", 0.9f }, { "sparkle", 0.4f }, { "space", 0.85f } };
    // The longest list, with six settings; code that sizes anything by a program's settings must
    // allow for it.
    constexpr Setting lullaby[]{ { "sound", 4 },  { "scale", 1 },    { "drops", 0.5f },
                                 { "pad", 0.6f }, { "space", 0.7f }, { "nostalgia", 0.3f } };
    constexpr Setting trainWindow[]{ { "sound", 5 }, { "echo", 0.5f }, { "nostalgia", 0.5f }, { "texture", 0.45f } };
    constexpr Setting dreamArcade[]{ { "sound", 7 }, { "nostalgia", 0.5f }, { "sparkle", 0.5f }, { "scale", 2 } };
    constexpr Setting forestHut[]{ { "sound", 11 }, { "nostalgia", 0.4f }, { "atmos", 0.5f }, { "warmth", 0.5f } };
    constexpr Setting staticRadio[]{ { "sound", 6 }, { "nostalgia", 1.0f }, { "space", 0.4f } };
    constexpr Setting bloom[]{ { "sound", 3 }, { "position", 0.85f }, { "grain", 300 }, { "space", 0.75f } };
    constexpr Setting glassGarden[]{ { "sound", 1 }, { "nostalgia", 0.1f }, { "scale", 2 }, { "shimmer", 0.5f } };
    // A position of 0 is still written out, so the program gets it whatever the parameter's
    // default is.
    constexpr Setting windChimes[]{ { "sound", 9 }, { "position", 0.0f }, { "sparkle", 0.8f }, { "pad", 0.45f } };
    constexpr Setting hazyAfternoon[]{ { "sound", 8 }, { "warmth", 0.6f }, { "space", 0.5f }, { "nostalgia", 0.45f } };
    constexpr Setting distantChoir[]{ { "sound", 2 }, { "nostalgia", 0.5f }, { "echo", 0.5f }, { "pad", 0.6f } };
    // Sound 0 is named for the same reason: leaving it out would hand the choice to the
    // parameter's default.
    constexpr Setting rainOnTinRoof[]{ { "sound", 0 }, { "atmos", 0.7f }, { "nostalgia", 0.4f }, { "echo", 0.4f } };

    // Taking the array by reference lets the compiler deduce N, so the stored count cannot drift
    // from the list: lullaby gives 6, static radio 3. A plain pointer would not compile here. Only
    // the address is kept, so the array passed in must outlive the entry, as the namespace-level
    // ones above do.
    template <size_t N> constexpr Preset preset (const char* name, const Setting (&settings)[N])
    {
        return { name, settings, (int) N };
    }
} // namespace

// An entry's place is its program number: pure weather is 0, rainy window 1, cloud nap 12 and rain
// on tin roof 29. Inserting or moving an entry renumbers those after it. Pure weather has a null
// settings pointer with a count of 0, so readers must go by the count before they touch the
// pointer. Too many entries fail to compile, but too few would leave trailing ones with a null
// name.
const std::array<Preset, numPresets> all{ Preset{ "pure weather", nullptr, 0 },
                                          preset ("rainy window", rainyWindow),
                                          preset ("grandma's music box", musicBox),
                                          preset ("4am drive", drive),
                                          preset ("snow globe", snowGlobe),
                                          preset ("old film reel", filmReel),
                                          preset ("summer porch", summerPorch),
                                          preset ("paper lanterns", paperLanterns),
                                          preset ("sunday morning", sundayMorning),
                                          preset ("lighthouse", lighthouse),
                                          preset ("cassette diary", cassetteDiary),
                                          preset ("firefly field", fireflyField),
                                          preset ("cloud nap", cloudNap),
                                          preset ("vinyl sunset", vinylSunset),
                                          preset ("tidepools", tidepools),
                                          preset ("attic toys", atticToys),
                                          preset ("moonlit lake", moonlitLake),
                                          preset ("faded polaroid", fadedPolaroid),
                                          preset ("northern lights", northernLights),
                                          preset ("lullaby", lullaby),
                                          preset ("train window", trainWindow),
                                          preset ("dream arcade", dreamArcade),
                                          preset ("forest hut", forestHut),
                                          preset ("static radio", staticRadio),
                                          preset ("bloom", bloom),
                                          preset ("glass garden", glassGarden),
                                          preset ("wind chimes", windChimes),
                                          preset ("hazy afternoon", hazyAfternoon),
                                          preset ("distant choir", distantChoir),
                                          preset ("rain on tin roof", rainOnTinRoof) };

// These ids are plain strings that the compiler does not check against the settings arrays, so the
// spelling must match exactly. The order matters, as a program change works through it from sound
// to nostalgia. No program above names key, so choosing any of them returns key to its default.
// The size is fixed at 16; raise it here and in the header when adding an id.
const std::array<const char*, 16> controlled{ "sound",   "key",      "scale",  "pad",  "drops", "bass",    "grain", "texture",
                                              "sparkle", "position", "warmth", "echo", "space", "shimmer", "atmos", "nostalgia" };
} // namespace sv::presets
