/*
 * Finds or makes a picture for a voice name and draws it on a rounded card. drawVoiceArt picks the
 * source, and falls back to drawGeneratedArt when there is no valid image. User pictures pass
 * through two cached stages: userPicture keeps a decoded copy of limited size, and drawVoiceArt
 * keeps further copies cut to the size on screen. Both stages build on pictureCacheKey, so a file
 * with a new modification time is decoded and cut afresh. The record of failed files is
 * process-wide and has no lock.
 */
#include "ui/widgets/VoiceArt.h"

#include "song/files/AppFolder.h"

#include <BinaryData.h> // generated from resources/ by cmake/Ui.cmake

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>

namespace sv::ai
{
namespace
{
    constexpr int maxPictureSide = 600;
    constexpr juce::int64 maxDrawnPixels = 2400 * 2400; // larger areas are drawn scaled, not kept

    juce::String keyOf (const juce::String& name)
    {
        // Only the first separator counts: "Mia - Soft - Low" has the key "Mia".
        const auto dash = name.indexOf (" - ");
        return (dash < 0 ? name : name.substring (0, dash)).trim();
    }

    juce::Path cardShape (juce::Rectangle<float> r)
    {
        juce::Path p;
        p.addRoundedRectangle (r, 0.18f * r.getWidth());
        return p;
    }

    /** File versions (path and time) that failed to decode; bounded so it never grows without end. */
    std::set<std::pair<juce::String, juce::int64>>& failedPictures()
    {
        static std::set<std::pair<juce::String, juce::int64>> failed;
        return failed;
    }
} // namespace

bool isOfficial (const juce::String& name)
{
    const auto key = keyOf (name);
    return key.equalsIgnoreCase ("Veskar_Sing") || key.equalsIgnoreCase ("Veskar_Rap");
}

juce::File pictureFileFor (const juce::String& name)
{
    const auto folder = sv::song::appFolder().getChildFile ("voice pictures");
    // The whole name goes first, so a variant's own picture wins over the one shared by its key:
    // "Mia - Soft" tries its three extensions before "Mia.jpg".
    for (const auto& base : { name, keyOf (name) })
    {
        const auto legal = juce::File::createLegalFileName (base);
        for (const auto* extension : { ".jpg", ".png", ".jpeg" })
        {
            const auto candidate = folder.getChildFile (legal + extension);
            if (candidate.existsAsFile())
                return candidate;
        }
    }
    return {};
}

const juce::Image& officialPicture()
{
    // Decoded at the first call; the reference stays valid afterwards. Should decoding fail, the
    // image is invalid and drawVoiceArt uses the generated art.
    static const juce::Image picture = juce::ImageFileFormat::loadFrom (BinaryData::veskar_jpg, (size_t) BinaryData::veskar_jpgSize);
    return picture;
}

juce::int64 pictureCacheKey (const juce::File& file)
{
    std::uint64_t h = 0;
    // Each step multiplies by 101, so the order of characters matters: "ab" gives 97 * 101 + 98 =
    // 9895. The unsigned type lets long paths wrap without undefined behaviour.
    for (auto p = file.getFullPathName().getCharPointer(); !p.isEmpty();)
        h = h * 101 + (std::uint64_t) p.getAndAdvance();
    // an unreadable time reads as 0
    return (juce::int64) (h ^ (std::uint64_t) file.getLastModificationTime().toMilliseconds());
}

juce::Point<int> cachedPictureSize (int width, int height)
{
    if (width <= maxPictureSide && height <= maxPictureSide)
        return { width, height };
    const auto s = (juce::int64) std::min (width, height);
    // Pictures are never enlarged: 3000 x 2000 becomes 900 x 600, but 1000 x 500 has m equal to s
    // and keeps its size.
    const auto m = std::min (s, (juce::int64) maxPictureSide);
    if (s <= 0)
        return { width, height };
    // m and s are 64-bit, so the products cannot overflow an int.
    return { (int) (width * m / s), (int) (height * m / s) };
}

juce::Image userPicture (const juce::File& file)
{
    const auto key = pictureCacheKey (file);
    auto image = juce::ImageCache::getFromHashCode (key);
    if (image.isValid())
        return image;

    // The path and time themselves are kept, not their hash, so a collision cannot mark another
    // file as failed. Saving the file again changes its time and earns it a new attempt.
    const std::pair version{ file.getFullPathName(), file.getLastModificationTime().toMilliseconds() };
    auto& failed = failedPictures();
    if (failed.count (version) != 0)
        return {};

    image = juce::ImageFileFormat::loadFrom (file);
    if (!image.isValid())
    {
        // Forgetting them all costs one more failed read per file that is still asked for.
        if (failed.size() >= 256)
            failed.clear();
        failed.insert (version);
        return {};
    }
    const auto size = cachedPictureSize (image.getWidth(), image.getHeight());
    // Reduced before it is cached, so the full-size decode is not what stays in memory.
    if (size.x != image.getWidth() || size.y != image.getHeight())
        image = image.rescaled (size.x, size.y, juce::Graphics::highResamplingQuality);
    juce::ImageCache::addImageToCache (image, key);
    return image;
}

std::pair<juce::Colour, juce::Colour> generatedColours (const juce::String& name)
{
    static constexpr juce::uint32 palette[] = { 0xFF7C5CFF, 0xFFFF6B8B, 0xFF3FC1C9, 0xFFF2A33A,
                                                0xFF8FD16A, 0xFFE57AD1, 0xFF5AA9FF, 0xFFFF8A5C };
    // The result depends on the name alone, so a voice keeps its colours between runs. "A" is 65:
    // 65 % 8 picks entry 1 and (65 / 8 + 3) % 8 entry 3. Both may pick the same entry, as h = 3
    // does; paintPortrait darkens the second, so a gradient remains.
    std::uint32_t h = 0;
    for (auto p = name.getCharPointer(); !p.isEmpty();)
        h = (h * 31 + (std::uint32_t) p.getAndAdvance()) % 256;
    return { juce::Colour (palette[h % 8]), juce::Colour (palette[(h / 8 + 3) % 8]) };
}

void paintPortrait (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour c1, juce::Colour c2)
{
    g.setGradientFill (juce::ColourGradient (c1, r.getTopLeft(), c2.darker (0.3f), r.getBottomRight(), false));
    g.fillRect (r);
    // A radial sheen: its centre is on the top edge, 30% across, and it fades to nothing at the
    // distance of the second point.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x47), r.getX() + 0.3f * r.getWidth(), r.getY(),
                                             juce::Colours::white.withAlpha ((juce::uint8) 0), r.getX() + 0.5f * r.getWidth(),
                                             r.getBottom(), true));
    g.fillRect (r);

    const auto cx = r.getCentreX();
    const auto w = r.getWidth();
    g.setColour (juce::Colour (0xD10D0D12));
    // Head and shoulders are measured from the width only, so they keep their shape on a taller
    // card. The shoulders reach 1.22 widths down, past the bottom of a square, where the caller's
    // clip cuts them.
    g.fillEllipse (cx - 0.17f * w, r.getY() + 0.2f * w, 0.34f * w, 0.38f * w);
    g.fillRoundedRectangle (cx - 0.33f * w, r.getY() + 0.62f * w, 0.66f * w, 0.6f * w, 0.28f * w);
}

void drawGeneratedArt (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& name)
{
    const auto [c1, c2] = generatedColours (name);
    // Must come before the clip, which it undoes on return.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (cardShape (r));
    paintPortrait (g, r, c1, c2);
}

void drawVoiceArt (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& name)
{
    juce::Image image;
    juce::int64 key = 0x56455348; // the built-in portrait's own key for its drawn sizes
    if (isOfficial (name))
        image = officialPicture();
    else if (const auto file = pictureFileFor (name); file.existsAsFile())
    {
        image = userPicture (file);
        key = pictureCacheKey (file);
    }

    // Covers no file, a failed decode and an empty target. Past this point the image has a size,
    // so the divisions below are by more than 0.
    if (!image.isValid() || r.isEmpty())
    {
        drawGeneratedArt (g, r, name);
        return;
    }

    const auto iw = (float) image.getWidth();
    const auto ih = (float) image.getHeight();
    // The larger ratio fills both directions: 600 x 900 into 200 x 200 gives s = 1/3 and a drawn
    // size of 200 x 300, starting 25 above the card.
    const auto s = std::max (r.getWidth() / iw, r.getHeight() / ih);
    const auto left = r.getX() + (r.getWidth() - iw * s) / 2.0f;
    const auto top = r.getY() - (ih * s - r.getHeight()) / 4.0f; // a quarter of the overflow off the top

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (cardShape (r));
    g.setOpacity (1.0f);

    // Cards show the same picture at the same size at every paint: it is cut to the drawn size in
    // device pixels once and kept in the image cache, so a paint copies pixels instead of resampling.
    const auto pixels = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Rounded outwards so the bitmap covers the whole placement: edges at 10.4 and 110.2 give x0 =
    // 10 and w = 101.
    const auto x0 = std::floor (left * pixels), y0 = std::floor (top * pixels);
    const auto w = (int) (std::ceil ((left + iw * s) * pixels) - x0), h = (int) (std::ceil ((top + ih * s) * pixels) - y0);
    const auto sameSize = w == image.getWidth() && h == image.getHeight();
    // Drawn straight from the source when a cut copy would gain nothing, have no size or be too
    // large to keep. The product is taken in 64 bits so that it cannot overflow before the
    // comparison.
    if (sameSize || w <= 0 || h <= 0 || (juce::int64) w * h > maxDrawnPixels)
    {
        g.drawImageTransformed (image, juce::AffineTransform::scale (s).translated (left, top));
        return;
    }
    // Width fills the upper 32 bits and height the lower, so two sizes of one picture never share
    // a key. The multiplication spreads the picture's key before the size is mixed in.
    const auto sizedKey = (juce::int64) (((std::uint64_t) key * 0x9E3779B97F4A7C15ull) ^ ((std::uint64_t) w << 32 | (std::uint64_t) h));
    auto sized = juce::ImageCache::getFromHashCode (sizedKey);
    // A cache miss returns an image of width 0, which fails this test too. Comparing sizes also
    // rejects an entry of another size found under the same key.
    if (sized.getWidth() != w || sized.getHeight() != h)
    {
        sized = image.rescaled (w, h, juce::Graphics::highResamplingQuality);
        juce::ImageCache::addImageToCache (sized, sizedKey);
    }
    // x0 and y0 are device pixels; dividing by the scale afterwards cancels the context's own
    // scale, so the copy lands on whole pixels.
    g.drawImageTransformed (sized, juce::AffineTransform::translation (x0, y0).scaled (1.0f / pixels));
}
} // namespace sv::ai
