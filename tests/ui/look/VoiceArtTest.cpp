// The voice art: which voices are built in, which picture file a voice uses, the picture cache's key
// and size, and the art drawn into images (built-in, user picture cover-fit, generated).

#include "LookTestSupport.h"

#include "ui/widgets/VoiceArt.h"

#include <cstdlib>

namespace
{
/** The app folder in a fresh temporary folder for one test, with an empty "voice pictures" in it. */
class PictureFolder
{
public:
    PictureFolder()
    {
        if (auto* v = std::getenv ("SV_APP_FOLDER"))
            old = v, had = true;
        root.getFolder().getChildFile ("voice pictures").createDirectory();
        setenv ("SV_APP_FOLDER", root.getFolder().getFullPathName().toRawUTF8(), 1);
    }
    ~PictureFolder()
    {
        if (had)
            setenv ("SV_APP_FOLDER", old.c_str(), 1);
        else
            unsetenv ("SV_APP_FOLDER");
    }

    juce::File pictures() const { return root.getFolder().getChildFile ("voice pictures"); }

    /** Writes an image as a PNG or JPEG file named name in the pictures folder. */
    juce::File write (const juce::String& name, const juce::Image& image) const
    {
        const auto file = pictures().getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        juce::JPEGImageFormat jpeg;
        juce::ImageFileFormat& format = file.hasFileExtension ("png") ? (juce::ImageFileFormat&) png : jpeg;
        EXPECT_TRUE (format.writeImageToStream (image, out));
        return file;
    }

    juce::File touch (const juce::String& name) const
    {
        const auto file = pictures().getChildFile (name);
        file.replaceWithText ("x");
        return file;
    }

private:
    struct Root
    {
        Root() { folder.createDirectory(); }
        ~Root() { folder.deleteRecursively(); }
        juce::File getFolder() const { return folder; }
        juce::File folder = juce::File::createTempFile ("sv-voice-art");
    } root;
    std::string old;
    bool had = false;
};

juce::Image filled (int w, int h, juce::Colour c)
{
    juce::Image image (juce::Image::RGB, w, h, false);
    image.clear (image.getBounds(), c);
    return image;
}

TEST (VoiceArt, BuiltInVoicesByKeyIgnoringCase)
{
    const struct
    {
        const char* name;
        bool official;
    } cases[] = {
        { "Veskar_Sing", true },         { "veskar_sing - warm", true }, { " VESKAR_RAP ", true }, { "Veskar_Rap - a - b", true },
        { "Veskar_Singer", false },      { "Veskar_Sing-warm", false },  { "Nova", false },        { "", false },
        { "warm - Veskar_Sing", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sv::ai::isOfficial (c.name), c.official) << c.name;
}

TEST (VoiceArt, PictureFileOrderWholeNameThenKeyJpgPngJpeg)
{
    PictureFolder folder;
    EXPECT_EQ (sv::ai::pictureFileFor ("Nova"), juce::File()); // none yet

    folder.touch ("Nova.png");
    folder.touch ("Nova.jpg");
    EXPECT_EQ (sv::ai::pictureFileFor ("Nova").getFileName(), "Nova.jpg");
    EXPECT_EQ (sv::ai::pictureFileFor ("Nova - airy").getFileName(), "Nova.jpg"); // by its key
    folder.touch ("Nova - airy.png");
    EXPECT_EQ (sv::ai::pictureFileFor ("Nova - airy").getFileName(), "Nova - airy.png"); // the whole name first

    folder.pictures().getChildFile ("Nova.jpg").deleteFile();
    folder.pictures().getChildFile ("Nova.png").deleteFile();
    folder.pictures().getChildFile ("Nova - airy.png").deleteFile();
    folder.touch ("Nova.jpeg");
    EXPECT_EQ (sv::ai::pictureFileFor ("Nova - airy").getFileName(), "Nova.jpeg");

    folder.pictures().getChildFile ("Nova.jpg").createDirectory(); // a folder is no picture
    EXPECT_EQ (sv::ai::pictureFileFor ("Nova").getFileName(), "Nova.jpeg");

    // Names go through the legal-file-name rule, so no name reaches outside the folder.
    folder.touch (juce::File::createLegalFileName ("a/b") + ".png");
    EXPECT_EQ (sv::ai::pictureFileFor ("a/b").getFileName(), juce::File::createLegalFileName ("a/b") + ".png");
    folder.pictures().getSiblingFile ("Outside.png").replaceWithText ("x");
    EXPECT_EQ (sv::ai::pictureFileFor ("../Outside"), juce::File());
}

TEST (VoiceArt, CacheKeyIsThePathHashXorTheModificationTime)
{
    PictureFolder folder;
    const auto file = folder.touch ("Nova.png");
    std::uint64_t h = 0;
    for (auto p = file.getFullPathName().getCharPointer(); !p.isEmpty();)
        h = h * 101 + (std::uint64_t) p.getAndAdvance();

    ASSERT_TRUE (file.setLastModificationTime (juce::Time (1700000000000)));
    EXPECT_EQ (sv::ai::pictureCacheKey (file), (juce::int64) (h ^ 1700000000000ull));
    ASSERT_TRUE (file.setLastModificationTime (juce::Time (1700000005000)));
    EXPECT_EQ (sv::ai::pictureCacheKey (file), (juce::int64) (h ^ 1700000005000ull)); // a replaced file gets a new key

    file.deleteFile();
    EXPECT_EQ (sv::ai::pictureCacheKey (file), (juce::int64) h); // unreadable time: 0
}

TEST (VoiceArt, CachedPicturesKeepAShorterSideOfAtMost600)
{
    const struct
    {
        int w, h, cw, ch;
    } cases[] = {
        { 2000, 1000, 1200, 600 }, { 1000, 500, 1000, 500 }, { 600, 600, 600, 600 }, { 601, 601, 600, 600 },
        { 700, 3000, 600, 2571 },  { 100, 80, 100, 80 },     { 5000, 1, 5000, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sv::ai::cachedPictureSize (c.w, c.h), juce::Point<int> (c.cw, c.ch)) << c.w << " x " << c.h;

    // The decoded picture goes into the cache once, at its cut size, and is found there again.
    PictureFolder folder;
    const auto file = folder.write ("Wide.png", filled (2000, 1000, juce::Colours::orange));
    const auto first = sv::ai::userPicture (file);
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, 1200, 600));
    const auto again = sv::ai::userPicture (file);
    EXPECT_EQ (again.getPixelData(), first.getPixelData()); // the cached image, not a second decode
    EXPECT_EQ (juce::ImageCache::getFromHashCode (sv::ai::pictureCacheKey (file)).getPixelData(), first.getPixelData());
}

TEST (VoiceArt, ABrokenPictureFileIsNotReadAgainUntilItChanges)
{
    PictureFolder folder;
    const auto file = folder.touch ("Broken.png");
    ASSERT_TRUE (file.setLastModificationTime (juce::Time (1600000000000)));
    EXPECT_FALSE (sv::ai::userPicture (file).isValid());

    // Good bytes under the same time are not read: that version failed.
    folder.write ("Broken.png", filled (20, 20, juce::Colours::red));
    ASSERT_TRUE (file.setLastModificationTime (juce::Time (1600000000000)));
    EXPECT_FALSE (sv::ai::userPicture (file).isValid());

    // A new version is.
    ASSERT_TRUE (file.setLastModificationTime (juce::Time (1600000001000)));
    EXPECT_TRUE (sv::ai::userPicture (file).isValid());
}

TEST (VoiceArt, GeneratedColoursComeFromTheNamesCodePoints)
{
    const struct
    {
        const char* utf8;
        juce::uint32 c1, c2;
    } cases[] = {
        { "", 0xFF7C5CFF, 0xFFF2A33A },         // hash 0: palette 0 and 3
        { "A", 0xFFFF6B8B, 0xFFF2A33A },        // 65: palette 1 and (8 + 3) mod 8 = 3
        { "AB", 0xFFFF6B8B, 0xFFFF8A5C },       // (65 x 31 + 66) mod 256 = 33: palette 1 and 7
        { "\xc3\xa9", 0xFFFF6B8B, 0xFF7C5CFF }, // one code point, 233 (not its two UTF-8 bytes): 1 and 0
    };
    for (const auto& c : cases)
    {
        const auto [c1, c2] = sv::ai::generatedColours (juce::String::fromUTF8 (c.utf8));
        EXPECT_EQ (c1, juce::Colour (c.c1)) << c.utf8;
        EXPECT_EQ (c2, juce::Colour (c.c2)) << c.utf8;
    }
}

/** The art of a name drawn into a w x h image at (0, 0), on a transparent background; the colour is set
    to green before and a rect filled without setting it after, so a state left changed shows. */
svtest::Drawing art (const juce::String& name, int w = 100, int h = 100)
{
    return svtest::draw (w, h + 4,
                         [&] (juce::Graphics& g)
                         {
                             g.setColour (juce::Colours::green);
                             sv::ai::drawVoiceArt (g, juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h), name);
                             g.fillRect (0, h, w, 4);
                         });
}

TEST (VoiceArt, GeneratedPortraitColoursCornersAndSilhouette)
{
    PictureFolder folder; // no pictures
    const auto drawing = art ("");
    EXPECT_EQ (drawing.at (0, 0).getAlpha(), 0); // the rounded corner is cut
    EXPECT_EQ (drawing.at (99, 99).getAlpha(), 0);
    EXPECT_EQ (drawing.at (50, 102), juce::Colours::green); // the graphics state was left as found

    // Near the bottom-right, outside the sheen and the shoulders: mostly palette 3 darkened.
    const auto c1 = juce::Colour (0xFF7C5CFF), c2 = juce::Colour (0xFFF2A33A).darker (0.3f);
    EXPECT_TRUE (svtest::near (drawing.at (95, 80), c1.interpolatedWith (c2, 0.875f), 8)) << drawing.at (95, 80).toDisplayString (true);
    // The head's middle and the shoulders are the dark silhouette over the gradient.
    for (const auto& p : { juce::Point<int> (50, 39), juce::Point<int> (50, 95), juce::Point<int> (25, 90) })
        EXPECT_LT (drawing.at (p.x, p.y).getBrightness(), 0.25f) << p.toString();
    EXPECT_GT (drawing.at (10, 50).getBrightness(), 0.4f); // beside the head
}

TEST (VoiceArt, BuiltInPortraitDrawnFromTheEmbeddedPicture)
{
    const auto& picture = sv::ai::officialPicture();
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getBounds(), juce::Rectangle<int> (0, 0, 600, 600));
    EXPECT_EQ (&sv::ai::officialPicture(), &picture); // decoded once

    const auto drawing = art ("veskar_sing - warm", 600, 600);
    for (const auto& p :
         { juce::Point<int> (300, 300), juce::Point<int> (300, 120), juce::Point<int> (120, 300), juce::Point<int> (560, 560) })
        EXPECT_TRUE (svtest::near (drawing.at (p.x, p.y), picture.getPixelAt (p.x, p.y), 3)) << p.toString();
    EXPECT_EQ (drawing.at (0, 0).getAlpha(), 0);
    EXPECT_EQ (drawing.at (300, 602), juce::Colours::green);
}

TEST (VoiceArt, UserPictureCoversCentredWithAQuarterOfTheOverflowCutAtTheTop)
{
    PictureFolder folder;
    // Wide: 200 x 100 in a 100 x 100 card shows its middle half: left quarter red is cut, the card's
    // left half shows the second quarter (yellow), its right half the third (blue).
    juce::Image wide (juce::Image::RGB, 200, 100, false);
    const juce::Colour quarters[] = { juce::Colours::red, juce::Colours::yellow, juce::Colours::blue, juce::Colours::white };
    for (int q = 0; q < 4; ++q)
        wide.clear ({ q * 50, 0, 50, 100 }, quarters[q]);
    folder.write ("Wide.png", wide);
    const auto w = art ("Wide - bright");
    EXPECT_EQ (w.at (25, 50), juce::Colours::yellow);
    EXPECT_EQ (w.at (75, 50), juce::Colours::blue);

    // The same at twice the size, scaled down (and kept at the drawn size for the next paint), and
    // in a card drawn at twice the scale: the picture covers it the same way.
    folder.write ("Wider.png", wide.rescaled (400, 200, juce::Graphics::lowResamplingQuality));
    for (int paint = 0; paint < 2; ++paint)
    {
        const auto d = art ("Wider");
        EXPECT_TRUE (svtest::near (d.at (25, 50), juce::Colours::yellow, 3)) << d.at (25, 50).toDisplayString (true);
        EXPECT_TRUE (svtest::near (d.at (75, 50), juce::Colours::blue, 3));
        EXPECT_TRUE (svtest::near (d.at (3, 50), juce::Colours::yellow, 3)); // no uncovered edge
        EXPECT_TRUE (svtest::near (d.at (97, 50), juce::Colours::blue, 3));
    }
    const auto doubled = svtest::draw (200, 200,
                                       [] (juce::Graphics& g)
                                       {
                                           g.addTransform (juce::AffineTransform::scale (2.0f));
                                           sv::ai::drawVoiceArt (g, { 0.0f, 0.0f, 100.0f, 100.0f }, "Wider");
                                       });
    EXPECT_TRUE (svtest::near (doubled.at (50, 100), juce::Colours::yellow, 3));
    EXPECT_TRUE (svtest::near (doubled.at (150, 100), juce::Colours::blue, 3));
    EXPECT_TRUE (svtest::near (doubled.at (197, 100), juce::Colours::blue, 3));

    // Tall: 100 x 300 in bands of 50; the overflow of 200 loses 50 at the top, so rows 0-49 of the
    // card show the second band and 50-99 the third.
    juce::Image tall (juce::Image::RGB, 100, 300, false);
    const juce::Colour bands[] = { juce::Colours::red,   juce::Colours::yellow, juce::Colours::blue,
                                   juce::Colours::white, juce::Colours::cyan,   juce::Colours::magenta };
    for (int b = 0; b < 6; ++b)
        tall.clear ({ 0, b * 50, 100, 50 }, bands[b]);
    folder.write ("Tall.png", tall);
    const auto t = art ("Tall");
    EXPECT_EQ (t.at (50, 25), juce::Colours::yellow);
    EXPECT_EQ (t.at (50, 75), juce::Colours::blue);
    EXPECT_EQ (t.at (0, 0).getAlpha(), 0);
    EXPECT_EQ (t.at (50, 102), juce::Colours::green);
}

TEST (VoiceArt, AnUndecodablePictureGivesTheGeneratedPortraitOnEveryPaint)
{
    PictureFolder folder;
    const auto generated = art ("Nova");
    folder.touch ("Nova.jpg");
    for (int paint = 0; paint < 2; ++paint)
    {
        const auto drawing = art ("Nova");
        for (const auto& p : { juce::Point<int> (50, 50), juce::Point<int> (20, 10), juce::Point<int> (90, 70) })
            EXPECT_EQ (drawing.at (p.x, p.y), generated.at (p.x, p.y)) << paint << " " << p.toString();
    }
}
} // namespace
