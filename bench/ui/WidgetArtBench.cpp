// The sample view and the voice art, headless. Targets: the sample view painted at 900 x 180 with a
// loaded sample, and 12 voice cards of 160 x 160 art (user pictures from the cache, the built-in
// portrait, or generated), each under 1 ms; the spin lock is held only for the 400-value copy.

#include "plugin/HeadlessHost.h"
#include "plugin/ProcessorPeers.h"
#include "plugin/SkyvendaleProcessor.h"
#include "ui/EditorControls.h"
#include "ui/widgets/VoiceArt.h"
#include "ui/widgets/processor/SampleView.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace
{
void BM_PaintSampleView (benchmark::State& state)
{
    sv::plugin::HeadlessHost host;
    {
        // The block ends the lock before the view is painted. A juce::SpinLock isn't re-entrant,
        // so a paint that takes it on this same thread would spin for ever if it were still held.
        const juce::SpinLock::ScopedLockType lock (svtest::soundsOf (host.processor()).samplePeaksLock);
        svtest::soundsOf (host.processor()).samplePeaks.resize (400);
        // The peaks swing between 0.05 and 0.95, with about 90 points to a wave, so the 400 values
        // show some four and a half waves.
        for (int j = 0; j < 400; ++j)
            svtest::soundsOf (host.processor()).samplePeaks[(size_t) j] = 0.5f + 0.45f * std::sin ((float) j * 0.07f);
        svtest::soundsOf (host.processor()).sampleInfo = "A3 (220 Hz)";
    }
    EditorControls viewControls{ host.processor() };
    SampleView view (viewControls);
    view.setSize (900, 180);
    juce::Image image (juce::Image::ARGB, 900, 180, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_PaintSampleView)->Unit (benchmark::kMicrosecond);

/** A temporary app folder with a 1600 x 1200 JPEG for each of 12 voices. */
struct Pictures
{
    juce::TemporaryFile folder;
    juce::StringArray names;

    Pictures()
    {
        const auto pictures = folder.getFile().getChildFile ("voice pictures");
        // TemporaryFile only picks a name; this call creates that folder as well as the one inside
        // it.
        pictures.createDirectory();
        // The variable belongs to the whole process and the destructor unsets it, so only one
        // Pictures should live at a time.
        setenv ("SV_APP_FOLDER", folder.getFile().getFullPathName().toRawUTF8(), 1);
        juce::JPEGImageFormat jpeg;
        for (int i = 0; i < 12; ++i)
        {
            juce::Image image (juce::Image::RGB, 1600, 1200, true);
            juce::Graphics g (image);
            // Each voice gets its own hue, a twelfth of the circle apart, so no two files hold the
            // same picture.
            g.setGradientFill (juce::ColourGradient (juce::Colour::fromHSV ((float) i / 12.0f, 0.7f, 0.9f, 1.0f), 0, 0,
                                                     juce::Colours::black, 1600, 1200, false));
            g.fillAll();
            names.add ("Voice " + juce::String (i));
            // The stream closes at the end of each pass, which leaves a complete file on disk
            // before any bench reads it.
            juce::FileOutputStream out (pictures.getChildFile (names[i] + ".jpg"));
            jpeg.writeImageToStream (image, out);
        }
    }
    ~Pictures()
    {
        // The folder has files in it, so it needs a recursive delete; this runs before the
        // TemporaryFile member's own clean-up.
        folder.getFile().deleteRecursively();
        unsetenv ("SV_APP_FOLDER");
    }
};

void paintCards (juce::Image& image, const juce::StringArray& names)
{
    juce::Graphics g (image);
    // Four cards to a row at a pitch of 170, leaving gaps of 10: card 7 lands at x 510, y 170.
    // Twelve cards fit the 680 x 510 images used below.
    for (int i = 0; i < names.size(); ++i)
        sv::ai::drawVoiceArt (g, juce::Rectangle<float> ((float) (i % 4) * 170.0f, (float) (i / 4) * 170.0f, 160.0f, 160.0f), names[i]);
}

void BM_TwelveCardsOfCachedPictures (benchmark::State& state)
{
    Pictures pictures;
    juce::Image image (juce::Image::ARGB, 680, 510, true, juce::SoftwareImageType());
    paintCards (image, pictures.names); // the first paint decodes and caches
    for (auto _ : state)
        paintCards (image, pictures.names);
}
BENCHMARK (BM_TwelveCardsOfCachedPictures)->Unit (benchmark::kMicrosecond);

void BM_TwelveCardsOfTheBuiltInPortrait (benchmark::State& state)
{
    juce::StringArray names;
    // Even places repeat one name and odd ones carry their number, which makes seven different
    // names for twelve cards.
    for (int i = 0; i < 12; ++i)
        names.add (i % 2 == 0 ? "Veskar_Sing" : "Veskar_Rap - " + juce::String (i));
    juce::Image image (juce::Image::ARGB, 680, 510, true, juce::SoftwareImageType());
    // One paint ahead of the loop keeps first-time work out of the measurement.
    paintCards (image, names);
    for (auto _ : state)
        paintCards (image, names);
}
BENCHMARK (BM_TwelveCardsOfTheBuiltInPortrait)->Unit (benchmark::kMicrosecond);

void BM_TwelveCardsOfGeneratedArt (benchmark::State& state)
{
    // The files are named after "Voice 0" to "Voice 11", so none matches the names made here.
    Pictures pictures; // an app folder, but voices without pictures
    juce::StringArray names;
    for (int i = 0; i < 12; ++i)
        names.add ("Generated " + juce::String (i));
    juce::Image image (juce::Image::ARGB, 680, 510, true, juce::SoftwareImageType());
    // Nothing is painted beforehand, so any first-time cost falls into the first pass.
    for (auto _ : state)
        paintCards (image, names);
}
BENCHMARK (BM_TwelveCardsOfGeneratedArt)->Unit (benchmark::kMicrosecond);

void BM_DecodeAndCutAPicture (benchmark::State& state)
{
    Pictures pictures;
    // The path is looked up once, outside the loop and after Pictures has set the app folder.
    const auto file = sv::ai::pictureFileFor (pictures.names[0]);
    for (auto _ : state)
    {
        // Drops pictures that only JUCE's image cache still holds, so the next call can't simply
        // be answered from it. The image returned by the previous pass is already gone by now, and
        // the release itself is part of the measured time.
        juce::ImageCache::releaseUnusedImages();
        benchmark::DoNotOptimize (sv::ai::userPicture (file));
    }
}
BENCHMARK (BM_DecodeAndCutAPicture)->Unit (benchmark::kMillisecond);
} // namespace
