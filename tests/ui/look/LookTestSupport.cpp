/*
 * Runs painting code against a software image and returns the pixels together with the text that
 * was drawn. draw() ties a RecordingContext to one Drawing's image and run list, so a single paint
 * pass fills both, and drawComponent() goes through it too. A global test environment keeps JUCE's
 * GUI side running around the tests.
 */
#include "LookTestSupport.h"

#include <cstdlib>

namespace svtest
{
namespace
{
    class Environment : public ::testing::Environment
    {
    public:
        void SetUp() override { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
        void TearDown() override { gui.reset(); }

    private:
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    };

    // Registered during static initialisation, before the tests run. GoogleTest owns and deletes
    // the object, and JUCE starts only in SetUp.
    [[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new Environment);

    // The software renderer, noting each glyph with the font it is drawn in.
    class RecordingContext : public juce::LowLevelGraphicsSoftwareRenderer
    {
    public:
        RecordingContext (const juce::Image& image, std::vector<TextRun>& out) : LowLevelGraphicsSoftwareRenderer (image), runs (out) {}

        void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
        {
            const auto font = getFont();
            const auto x = transform.getTranslationX();
            const auto y = transform.getTranslationY();
            auto* typeface = font.getTypefacePtr().get();
            // The resolved face is noted, so a fallback shows up in a test.
            const auto name = typeface != nullptr ? typeface->getName() : font.getTypefaceName();
            const auto style = typeface != nullptr ? typeface->getStyle() : font.getTypefaceStyle();
            // Reads the glyph number as a character code; a typeface that numbers its glyphs
            // otherwise would give unreadable text.
            const auto ch = juce::String::charToString ((juce::juce_wchar) glyphNumber);
            // The glyph must also lie strictly right of the last one: with lastX 20, x 28 extends
            // the run and x 10 starts another. A second text further right in the same font and on
            // the same baseline therefore merges.
            const auto sameRun = !runs.empty() && runs.back().typeface == name && runs.back().style == style &&
                                 runs.back().height == font.getHeight() && std::abs (runs.back().baseline - y) < 0.01f &&
                                 x > runs.back().lastX;
            if (sameRun)
            {
                runs.back().text += ch;
                runs.back().lastX = x;
            }
            else
            {
                runs.push_back ({ ch, name, style, font.getHeight(), x, x, y });
            }
            LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
        }

    private:
        std::vector<TextRun>& runs;
    };
} // namespace

// The result points into runs, so it is valid only while this Drawing and its list stay unchanged.
const TextRun* Drawing::find (const juce::String& text) const
{
    for (const auto& run : runs)
        if (run.text == text)
            return &run;
    return nullptr;
}

const TextRun* Drawing::startingWith (const juce::String& text) const
{
    const auto wanted = text.removeCharacters (" ");
    for (const auto& run : runs)
        if (run.text.startsWith (wanted))
            return &run;
    return nullptr;
}

Drawing draw (int width, int height, const std::function<void (juce::Graphics&)>& paint, juce::Colour fill)
{
    Drawing d;
    d.image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    {
        // The inner scope ends the context, which refers to d.runs, before d is returned.
        RecordingContext context (d.image, d.runs);
        juce::Graphics g (context);
        if (!fill.isTransparent())
            g.fillAll (fill);
        paint (g);
    }
    return d;
}

Drawing drawComponent (juce::Component& component, juce::Colour fill)
{
    // The component needs its size set first; passing true makes the framework ignore the
    // component's own alpha.
    return draw (
        component.getWidth(), component.getHeight(), [&] (juce::Graphics& g) { component.paintEntireComponent (g, true); }, fill);
}

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance &&
           std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance && std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
}

juce::File galleryFolder()
{
    return juce::File (SV_GALLERY_DIR);
}
} // namespace svtest
