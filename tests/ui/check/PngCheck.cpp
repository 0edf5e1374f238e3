// Checks the UI check's snapshots and capture frames (PNG or JPEG). One check per run, exit 0 when it holds, 1 with a line when not:
//   sv_png_check size FILE WIDTH HEIGHT
//   sv_png_check pixel FILE X Y RRGGBB [TOLERANCE]   (each channel within TOLERANCE, default 8)
//   sv_png_check differ FILE FILE                     (same size, some pixel differs)

#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// Returns the failing exit code, so a check can print its reason and leave in one statement.
int fail (const juce::String& message)
{
    std::printf ("%s\n", message.toRawUTF8());
    return 1;
}

bool load (const juce::String& path, juce::Image& image)
{
    // A relative path is taken from the working directory; an absolute one is used as it stands.
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    if (!file.existsAsFile())
        return false;
    // By content: snapshots are PNG, capture frames JPEG.
    image = juce::ImageFileFormat::loadFrom (file);
    // The image is invalid when no decoder could read the content, so a damaged file fails like a
    // missing one.
    return image.isValid();
}

int run (const juce::StringArray& args)
{
    const auto& check = args[0];
    juce::Image image;
    // Every check reads its first picture here, and the count is tested first so that no load is
    // tried without enough arguments.
    if (args.size() < 3 || !load (args[1], image))
        return fail ("missing or not a PNG: " + args[1]);

    if (check == "size" && args.size() == 4)
    {
        if (image.getWidth() == args[2].getIntValue() && image.getHeight() == args[3].getIntValue())
            return 0;
        return fail (args[1] + " is " + juce::String (image.getWidth()) + " x " + juce::String (image.getHeight()) + ", not " + args[2] +
                     " x " + args[3]);
    }
    if (check == "pixel" && (args.size() == 5 || args.size() == 6))
    {
        const int x = args[2].getIntValue(), y = args[3].getIntValue();
        // Valid positions run from 0 to width - 1 and height - 1. Outside them getPixelAt would
        // give transparent black, which could pass for a wanted dark colour.
        if (!image.getBounds().contains (x, y))
            return fail (args[1] + ": " + args[2] + "," + args[3] + " is outside the image");
        // The six digits carry no alpha, so it is set to opaque: FF8000 becomes 0xffff8000. Alpha
        // takes no part in the comparison below.
        const auto want = juce::Colour ((juce::uint32) args[4].getHexValue32() | 0xff000000u);
        const int tolerance = args.size() == 6 ? args[5].getIntValue() : 8;
        const auto got = image.getPixelAt (x, y);
        // The channels are widened to int before subtracting, so a negative difference survives
        // until abs. With a tolerance of 8, a wanted 128 accepts 120 to 136.
        const bool close = std::abs (got.getRed() - want.getRed()) <= tolerance &&
                           std::abs (got.getGreen() - want.getGreen()) <= tolerance &&
                           std::abs (got.getBlue() - want.getBlue()) <= tolerance;
        if (close)
            return 0;
        return fail (args[1] + " at " + args[2] + "," + args[3] + " is " + got.toDisplayString (false) + ", not " +
                     want.toDisplayString (false));
    }
    if (check == "differ" && args.size() == 3)
    {
        juce::Image other;
        if (!load (args[2], other))
            return fail ("missing or not a PNG: " + args[2]);
        if (other.getBounds() != image.getBounds())
            return 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) != other.getPixelAt (x, y))
                    return 0;
        // Reached only when the bounds match and the loops found no differing pixel, since they
        // leave at the first one.
        return fail (args[1] + " and " + args[2] + " are the same picture");
    }
    // An unknown check name, or a known one with the wrong number of arguments, falls through to
    // here.
    return fail ("usage: sv_png_check size FILE W H | pixel FILE X Y RRGGBB [TOL] | differ FILE FILE");
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    if (args.isEmpty())
        return fail ("usage: sv_png_check size FILE W H | pixel FILE X Y RRGGBB [TOL] | differ FILE FILE");
    return run (args);
}
