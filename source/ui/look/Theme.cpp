/*
 * Serves colour records and fonts from tables built on first use and kept until the process ends.
 * A font request goes through font or mono to a cached set of typefaces, which makeTypeface fills
 * from embedded data after checking the header, adding the drawn glyphs on the way. fontFrom then
 * wraps the chosen typeface or, if it could not be made, falls back to a default font, so callers
 * need no check of their own.
 */
#include "ui/look/Theme.h"

#include <BinaryData.h> // generated from resources/ by cmake/Ui.cmake

#include <algorithm>
#include <array>

namespace sv::ui
{
namespace
{
    // Colours are 0xAARRGGBB, so opaque ones start with FF. The values fill Theme by position,
    // with dark fixed to true in the middle; the arguments share one type, so swapping two still
    // compiles and only shows on screen.
    Theme makeTheme (const char* name, juce::uint32 panel, juce::uint32 raised, juce::uint32 inset, juce::uint32 text, juce::uint32 textDim,
                     juce::uint32 line, juce::uint32 accentLight, juce::uint32 accent, juce::uint32 accentDeep, juce::uint32 backgroundTop,
                     juce::uint32 backgroundBottom)
    {
        return { name,
                 juce::Colour (panel),
                 juce::Colour (raised),
                 juce::Colour (inset),
                 juce::Colour (text),
                 juce::Colour (textDim),
                 juce::Colour (line),
                 true,
                 juce::Colour (accentLight),
                 juce::Colour (accent),
                 juce::Colour (accentDeep),
                 juce::Colour (backgroundTop),
                 juce::Colour (backgroundBottom) };
    }

    // The glyphs neither family has, in the typeface's own units: the em box is 1 high, the baseline
    // at 0, up is negative. FreeType would otherwise answer the missing-glyph box and the framework's
    // fallback font would never run.
    juce::Path blackCircle()
    {
        juce::Path p;
        // Spans 0.08 to 0.58 across, so the advance of 0.66 leaves equal margins of 0.08, and the
        // circle sits just above the baseline.
        p.addEllipse (0.08f, -0.56f, 0.5f, 0.5f);
        return p;
    }

    juce::Path brailleBlock()
    {
        juce::Path p;
        // Six dots of 0.12 at steps of 0.22, which leaves gaps of 0.10. The right column ends at
        // 0.44, so the advance of 0.54 matches the left margin of 0.10.
        for (int column = 0; column < 2; ++column)
            for (int row = 0; row < 3; ++row)
                p.addEllipse (0.1f + 0.22f * (float) column, -0.68f + 0.22f * (float) row, 0.12f, 0.12f);
        return p;
    }

    juce::Path undertie()
    {
        juce::Path centre;
        centre.startNewSubPath (0.04f, 0.0f);
        // The control point lies 0.2 below the baseline, but a quadratic curve reaches only half
        // of that, so the arc dips to 0.1.
        centre.quadraticTo (0.3f, 0.2f, 0.56f, 0.0f);
        juce::Path p;
        // Glyphs are filled shapes, so the open curve is turned into the outline of a 0.06 wide
        // stroke first.
        juce::PathStrokeType (0.06f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (p, centre);
        return p;
    }

    void addMissingGlyphs (juce::Typeface& typeface)
    {
        auto* custom = dynamic_cast<juce::CustomTypeface*> (&typeface);
        if (custom == nullptr)
            return; // a platform whose typefaces fall back to other fonts by themselves

        // The positions in addedGlyphs must match the shapes drawn here; reordering that array
        // would swap the symbols. The last argument is the advance width.
        custom->addGlyph (addedGlyphs[0], blackCircle(), 0.66f);
        custom->addGlyph (addedGlyphs[1], brailleBlock(), 0.54f);
        custom->addGlyph (addedGlyphs[2], undertie(), 0.6f);
    }

    // An sfnt header: TrueType (0x00010000 or "true"), OpenType ("OTTO") or a collection ("ttcf").
    bool looksLikeFontFile (const void* data, size_t size)
    {
        if (data == nullptr || size < 12)
            return false;
        // Read big-endian, so the file's first byte is the highest: the letters OTTO become
        // 0x4F54544F on any machine.
        const auto tag = juce::ByteOrder::bigEndianInt (data);
        return tag == 0x00010000u || tag == 0x74727565u || tag == 0x4F54544Fu || tag == 0x74746366u;
    }

    // The null test comes first because the name can only be asked of a real typeface. Both
    // makeTypeface and fontFrom rely on this.
    bool usable (const juce::Typeface::Ptr& typeface)
    {
        return typeface != nullptr && typeface->getName().isNotEmpty();
    }

    struct Grotesk
    {
        juce::Typeface::Ptr light, medium, bold;
    };

    struct Mono
    {
        juce::Typeface::Ptr regular, bold;
    };

    const Grotesk& grotesk()
    {
        // Loaded once, on the first request; each pointer may be null, which fontFrom deals with
        // on every call.
        static const Grotesk faces{ detail::makeTypeface (BinaryData::SpaceGroteskLight_ttf, BinaryData::SpaceGroteskLight_ttfSize),
                                    detail::makeTypeface (BinaryData::SpaceGroteskMedium_ttf, BinaryData::SpaceGroteskMedium_ttfSize),
                                    detail::makeTypeface (BinaryData::SpaceGroteskBold_ttf, BinaryData::SpaceGroteskBold_ttfSize) };
        return faces;
    }

    const Mono& spaceMono()
    {
        static const Mono faces{ detail::makeTypeface (BinaryData::SpaceMonoRegular_ttf, BinaryData::SpaceMonoRegular_ttfSize),
                                 detail::makeTypeface (BinaryData::SpaceMonoBold_ttf, BinaryData::SpaceMonoBold_ttfSize) };
        return faces;
    }
} // namespace

const Theme* theme (int index)
{
    static const std::array<Theme, themeCount> themes{
        makeTheme ("violet", 0xFF1B1B1D, 0xFF232326, 0xFF121213, 0xFFF2F2F3, 0xFF8B8B92, 0xFF2C2C30, 0xFFB9A2FF, 0xFF8B5CF6, 0xFF5B34C9,
                   0xFF17161B, 0xFF101011),
        makeTheme ("mint", 0xFF1A1C1B, 0xFF222624, 0xFF111312, 0xFFF1F3F2, 0xFF88918D, 0xFF2B302E, 0xFF8EF0C8, 0xFF2FCF95, 0xFF11865A,
                   0xFF141917, 0xFF0F1110),
        makeTheme ("amber", 0xFF1D1B19, 0xFF262320, 0xFF131211, 0xFFF4F1EE, 0xFF958B81, 0xFF302C28, 0xFFFFCF8A, 0xFFF2A33A, 0xFFA86212,
                   0xFF1A1714, 0xFF111010),
        makeTheme ("sky", 0xFF1A1C1E, 0xFF222528, 0xFF111213, 0xFFF0F3F5, 0xFF87909A, 0xFF2A2E33, 0xFF8FD8FF, 0xFF35A8E6, 0xFF17699A,
                   0xFF14181B, 0xFF0F1112),
    };
    // The clamp comes before the cast, since a negative index would turn into a huge unsigned one:
    // -1 gives the first theme and 9 the last. The array is static, which is what keeps the
    // pointer valid.
    return &themes[(size_t) std::clamp (index, 0, themeCount - 1)];
}

juce::Font font (float height, Weight weight, float kerning)
{
    const auto& faces = grotesk();
    const auto& face = weight == light ? faces.light : weight == bold ? faces.bold : faces.medium;
    return detail::fontFrom (face, height, kerning, false);
}

juce::Font mono (float height, bool bold, float kerning)
{
    const auto& faces = spaceMono();
    return detail::fontFrom (bold ? faces.bold : faces.regular, height, kerning, true);
}

namespace detail
{
    juce::Typeface::Ptr makeTypeface (const void* data, size_t size)
    {
        // The framework's FreeType path dereferences a face it failed to open: hand it font files only.
        if (!looksLikeFontFile (data, size))
            return nullptr;
        auto typeface = juce::Typeface::createSystemTypefaceFor (data, size);
        // A nameless typeface gets no glyphs but is still returned; fontFrom turns it down later.
        if (usable (typeface))
            addMissingGlyphs (*typeface);
        return typeface;
    }

    // Kerning is a share of the font height, so 0.1 at height 10 adds one pixel after each letter.
    // The fallback gets the same height and kerning as the embedded face.
    juce::Font fontFrom (const juce::Typeface::Ptr& typeface, float height, float kerning, bool monospaced)
    {
        if (!usable (typeface))
        {
            const auto& name = monospaced ? juce::Font::getDefaultMonospacedFontName() : juce::Font::getDefaultSansSerifFontName();
            return juce::Font (name, height, juce::Font::plain).withExtraKerningFactor (kerning);
        }
        // A font built from a typeface starts at a default height, so the requested one has to be
        // set.
        return juce::Font (typeface).withHeight (height).withExtraKerningFactor (kerning);
    }
} // namespace detail
} // namespace sv::ui
