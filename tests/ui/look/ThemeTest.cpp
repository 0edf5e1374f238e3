/*
 * Pins down the theme table and the fonts that the look is built from. The theme tests compare
 * each entry with literal colours and check how an index picks an entry. The font tests look at
 * the typeface behind a font, at its sharing between calls and at the fallback for an unusable
 * one. Where only the result on screen counts, they draw through svtest::draw() and examine the
 * recorded runs or measure the pixels with inkOf().
 */
#include "LookTestSupport.h"

namespace
{
// Rows are filled by position, so the order of these fields must match the order of the numbers in
// expectedThemes. Colours are plain 0xAARRGGBB values, compared exactly with getARGB().
struct ThemeRow
{
    const char* name;
    juce::uint32 panel, raised, inset, text, textDim, line, accentLight, accent, accentDeep, backgroundTop, backgroundBottom;
};

// The four themes as the design gives them, field by field.
const ThemeRow expectedThemes[] = {
    { "violet", 0xFF1B1B1D, 0xFF232326, 0xFF121213, 0xFFF2F2F3, 0xFF8B8B92, 0xFF2C2C30, 0xFFB9A2FF, 0xFF8B5CF6, 0xFF5B34C9, 0xFF17161B,
      0xFF101011 },
    { "mint", 0xFF1A1C1B, 0xFF222624, 0xFF111312, 0xFFF1F3F2, 0xFF88918D, 0xFF2B302E, 0xFF8EF0C8, 0xFF2FCF95, 0xFF11865A, 0xFF141917,
      0xFF0F1110 },
    { "amber", 0xFF1D1B19, 0xFF262320, 0xFF131211, 0xFFF4F1EE, 0xFF958B81, 0xFF302C28, 0xFFFFCF8A, 0xFFF2A33A, 0xFFA86212, 0xFF1A1714,
      0xFF111010 },
    { "sky", 0xFF1A1C1E, 0xFF222528, 0xFF111213, 0xFFF0F3F5, 0xFF87909A, 0xFF2A2E33, 0xFF8FD8FF, 0xFF35A8E6, 0xFF17699A, 0xFF14181B,
      0xFF0F1112 },
};

// The position in expectedThemes is the theme's index, so reordering either table fails here. The
// loop bound has to follow the number of rows.
TEST (Theme, TableHoldsTheFourThemesFieldByField)
{
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        const auto& e = expectedThemes[i];
        const auto& t = *sv::ui::theme (i);
        EXPECT_STREQ (t.name, e.name);
        EXPECT_EQ (t.panel.getARGB(), e.panel);
        EXPECT_EQ (t.raised.getARGB(), e.raised);
        EXPECT_EQ (t.inset.getARGB(), e.inset);
        EXPECT_EQ (t.text.getARGB(), e.text);
        EXPECT_EQ (t.textDim.getARGB(), e.textDim);
        EXPECT_EQ (t.line.getARGB(), e.line);
        // Has no column in ThemeRow because the four themes share the value; a light theme would
        // need one.
        EXPECT_TRUE (t.dark);
        EXPECT_EQ (t.accentLight.getARGB(), e.accentLight);
        EXPECT_EQ (t.accent.getARGB(), e.accent);
        EXPECT_EQ (t.accentDeep.getARGB(), e.accentDeep);
        EXPECT_EQ (t.backgroundTop.getARGB(), e.backgroundTop);
        EXPECT_EQ (t.backgroundBottom.getARGB(), e.backgroundBottom);
    }
}

// An index outside 0 to 3 goes to the nearest end: -5 gives violet and 42 gives sky.
TEST (Theme, IndexIsClampedAndPointersAreStable)
{
    const struct
    {
        int index;
        const char* name;
    } cases[] = { { -5, "violet" }, { 0, "violet" }, { 1, "mint" }, { 2, "amber" }, { 3, "sky" }, { 9, "sky" }, { 42, "sky" } };
    for (const auto& c : cases)
        EXPECT_STREQ (sv::ui::theme (c.index)->name, c.name) << c.index;
    // These compare addresses, not contents: a theme built afresh for each call would fail even
    // with equal colours.
    EXPECT_EQ (sv::ui::theme (3), sv::ui::theme (42));
    EXPECT_EQ (sv::ui::theme (-5), sv::ui::theme (0));
    EXPECT_EQ (sv::ui::theme (2), sv::ui::theme (2));
}

// Checks the typeface that a font resolves to, since the font's own name could be right while
// another face is drawn. A weight outside the enum gives Medium on either side, not the nearest
// weight.
TEST (Fonts, WeightsAndFamiliesComeFromTheEmbeddedFaces)
{
    const struct
    {
        juce::Font font;
        const char* family;
        const char* style;
    } cases[] = {
        { sv::ui::font (12, sv::ui::light, 0), "Space Grotesk", "Light" },
        { sv::ui::font (12, sv::ui::medium, 0), "Space Grotesk", "Medium" },
        { sv::ui::font (12, sv::ui::bold, 0), "Space Grotesk", "Bold" },
        { sv::ui::font (12, (sv::ui::Weight) 7, 0), "Space Grotesk", "Medium" }, // out of range: Medium
        { sv::ui::font (12, (sv::ui::Weight) -1, 0), "Space Grotesk", "Medium" },
        { sv::ui::mono (12, false, 0), "Space Mono", "Regular" },
        { sv::ui::mono (12, true, 0), "Space Mono", "Bold" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.family) + " " + c.style);
        auto typeface = c.font.getTypefacePtr();
        // The lines below dereference the pointer, so a null ends the whole test, later rows
        // included.
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), c.family);
        EXPECT_EQ (typeface->getStyle(), c.style);
    }
}

TEST (Fonts, HeightAndKerningAreTheAskedOnesAndFacesAreMadeOnce)
{
    const auto f = sv::ui::font (13.5f, sv::ui::medium, 0.08f);
    EXPECT_FLOAT_EQ (f.getHeight(), 13.5f);
    EXPECT_FLOAT_EQ (f.getExtraKerningFactor(), 0.08f);
    EXPECT_FLOAT_EQ (f.getHorizontalScale(), 1.0f);
    const auto m = sv::ui::mono (9.5f, true, 0.16f);
    EXPECT_FLOAT_EQ (m.getHeight(), 9.5f);
    EXPECT_FLOAT_EQ (m.getExtraKerningFactor(), 0.16f);

    // Pointer equality shows that size and kerning belong to the font alone: 10 and 30 px bold
    // share one typeface object.
    EXPECT_EQ (sv::ui::font (10, sv::ui::bold, 0).getTypefacePtr(), sv::ui::font (30, sv::ui::bold, 1).getTypefacePtr());
    EXPECT_EQ (sv::ui::mono (10, false, 0).getTypefacePtr(), sv::ui::mono (20, false, 0.5f).getTypefacePtr());
    // Guards against the checks above passing because every weight got the same face.
    EXPECT_NE (sv::ui::font (10, sv::ui::light, 0).getTypefacePtr(), sv::ui::font (10, sv::ui::bold, 0).getTypefacePtr());
}

TEST (Fonts, ATypefaceTheFrameworkCannotMakeIsNeverUsed)
{
    const char notAFont[] = "this is not a font file at all";
    // Both the whole text and a four-byte piece must be turned down with null, which fontFrom()
    // then has to cope with.
    EXPECT_EQ (sv::ui::detail::makeTypeface (notAFont, sizeof (notAFont)), nullptr);
    EXPECT_EQ (sv::ui::detail::makeTypeface (notAFont, 4), nullptr);
    // On Linux the framework answers a family it cannot find with a typeface without a face or name.
    const juce::Typeface::Ptr broken[] = { nullptr,
                                           juce::Typeface::createSystemTypefaceFor (juce::Font ("No Such Family Anywhere", 12.0f, 0)) };
    for (const auto& typeface : broken)
    {
        // The last argument picks the default family, false for sans serif and true for
        // monospaced. The asked height and kerning must survive the fallback.
        const auto sans = sv::ui::detail::fontFrom (typeface, 17.0f, 0.1f, false);
        EXPECT_EQ (sans.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_FLOAT_EQ (sans.getHeight(), 17.0f);
        EXPECT_FLOAT_EQ (sans.getExtraKerningFactor(), 0.1f);

        const auto monospaced = sv::ui::detail::fontFrom (typeface, 11.0f, 0.2f, true);
        EXPECT_EQ (monospaced.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
        EXPECT_FLOAT_EQ (monospaced.getHeight(), 11.0f);
        EXPECT_FLOAT_EQ (monospaced.getExtraKerningFactor(), 0.2f);

        // Drawing with the stand-in works.
        auto d = svtest::draw (60, 20,
                               [&] (juce::Graphics& g)
                               {
                                   g.setFont (sans);
                                   g.drawText ("ok", 0, 0, 60, 20, juce::Justification::centred);
                               });
        EXPECT_NE (d.find ("ok"), nullptr);
    }
}

// The inked pixels' bounds, and the share of that box they fill.
struct Ink
{
    juce::Rectangle<int> bounds;
    double fill = 0.0;
    bool centre = false;
};

// Counts pixels above half alpha, which leaves out the faint antialiased edge, and grows the box
// around them. Ink at (2, 3) and (4, 3) alone gives a 3 by 1 box, a fill of 2/3 and no centre, as
// (3, 3) is empty. An image without ink keeps the defaults.
Ink inkOf (const juce::Image& image)
{
    Ink ink;
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 128)
            {
                ink.bounds = count++ == 0 ? juce::Rectangle<int> (x, y, 1, 1) : ink.bounds.getUnion ({ x, y, 1, 1 });
            }
    if (count > 0)
    {
        ink.fill = (double) count / (ink.bounds.getWidth() * ink.bounds.getHeight());
        ink.centre = image.getPixelAt (ink.bounds.getCentreX(), ink.bounds.getCentreY()).getAlpha() > 200;
    }
    return ink;
}

TEST (Fonts, TheGlyphsNeitherFamilyHasAreDrawnNotBoxed)
{
    // "●" in both families: a filled round shape, where the missing-glyph box is an outline with an
    // empty middle.
    for (const auto& f : { sv::ui::font (40, sv::ui::medium, 0), sv::ui::mono (40, false, 0), sv::ui::font (40, sv::ui::light, 0) })
    {
        SCOPED_TRACE (f.getTypefacePtr()->getStyle());
        auto d = svtest::draw (80, 60,
                               [&] (juce::Graphics& g)
                               {
                                   // Opaque white on the transparent image makes each pixel's
                                   // alpha the glyph's coverage, which is what inkOf() reads.
                                   g.setColour (juce::Colours::white);
                                   g.setFont (f);
                                   g.drawSingleLineText (juce::String::charToString (0x25CF), 10, 45);
                               });
        const auto ink = inkOf (d.image);
        // Also stops the test before the division below when nothing was drawn and the height is
        // 0.
        ASSERT_GT (ink.bounds.getWidth(), 10);
        EXPECT_NEAR ((double) ink.bounds.getWidth() / ink.bounds.getHeight(), 1.0, 0.1); // round, not a tall box
        EXPECT_TRUE (ink.centre);
        // The tolerance accepts about 0.705 to 0.865, so a solid square, at 1.0, fails.
        EXPECT_NEAR (ink.fill, 0.785, 0.08); // a filled circle covers pi/4 of its square
    }

    // The other two are there and have shapes of their own.
    for (auto ch : { (juce::juce_wchar) 0x283F, (juce::juce_wchar) 0x203F })
    {
        juce::Path shape;
        auto typeface = sv::ui::font (20, sv::ui::medium, 0).getTypefacePtr();
        ASSERT_TRUE (typeface->getOutlineForGlyph ((int) ch, shape));
        EXPECT_FALSE (shape.isEmpty());
        juce::Path box;
        typeface->getOutlineForGlyph (0x25A1, box); // a glyph the family lacks: the framework's box
        // Different bounds are enough to prove that the outline isn't the box; two shapes with
        // equal bounds would fail here even if they differed inside.
        EXPECT_NE (shape.getBounds(), box.getBounds());
    }
}

} // namespace
