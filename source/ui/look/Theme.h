#pragma once

// The four colour themes and the two embedded type families every page paints with.
// Message thread; the first calls may come from any thread (function-local statics).

#include <juce_graphics/juce_graphics.h>

namespace sv::ui
{
/** One colour theme: a constant record, never changed once built. */
struct Theme
{
    const char* name;
    juce::Colour panel;  // cards on the editor's background
    juce::Colour raised; // raised controls: default button, knob body
    juce::Colour inset;  // darkest base: menus, alerts, tooltips, call-outs, windows
    juce::Colour text;
    juce::Colour textDim; // secondary text
    juce::Colour line;    // outlines and separators
    bool dark;
    juce::Colour accentLight;
    juce::Colour accent;
    juce::Colour accentDeep;
    juce::Colour backgroundTop;
    juce::Colour backgroundBottom;
};

inline constexpr int themeCount = 4;

/** The theme for an index clamped to 0..3; the pointer stays valid for the whole process. */
const Theme* theme (int index);

enum Weight
{
    light = 0,
    medium = 1,
    bold = 2
};

/** Space Grotesk: light gives Light, bold gives Bold, any other value Medium. */
juce::Font font (float height, Weight weight, float kerning);

/** Space Mono, Bold or Regular. */
juce::Font mono (float height, bool bold, float kerning);

/** The glyphs added to both families because neither has them (drawn, not from the font files). */
inline constexpr juce::juce_wchar addedGlyphs[] = { 0x25CF /* ● */, 0x283F /* ⠿ */, 0x203F /* ‿ */ };
} // namespace sv::ui

namespace sv::ui::detail
{
/** A font of the typeface at that height and kerning; a typeface the framework could not make (none,
    or one with no name) is never used: the default sans-serif or monospaced font stands in. */
juce::Font fontFrom (const juce::Typeface::Ptr& typeface, float height, float kerning, bool monospaced);

/** The typeface made from embedded font data, with the added glyphs; null or nameless when the data
    is not a font. */
juce::Typeface::Ptr makeTypeface (const void* data, size_t size);
} // namespace sv::ui::detail
