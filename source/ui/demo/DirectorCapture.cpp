// The demo capture: numbered JPEG frames written by a pool off the message thread, the program's own
// output through the demo audio tap into "audio.wav", and "capture.json" at the end.
#include "audio/engine/DemoTap.h"
#include "ui/demo/Director.h"

#include <new>

namespace sv::demo
{
void Director::capture()
{
    if (captureFolder == juce::File() || pool == nullptr)
        return;
    juce::Image image;
    try
    {
        image = render (captureWidth);
    }
    catch (const std::bad_alloc&)
    {
        image = {};
    }
    const auto n = frameCount++;
    frames.add ((int) now());
    if (!image.isValid())
        return; // skipped, its time kept
    const auto file = captureFolder.getChildFile (juce::String (n) + ".jpg");
    // The job holds only its image and file: it never reaches back into the director or the editor.
    pool->addJob (
        [image, file]
        {
            juce::FileOutputStream out (file, 16384);
            if (!out.openedOk())
                return;
            juce::JPEGImageFormat jpeg;
            jpeg.setQuality (0.9f);
            jpeg.writeImageToStream (image, out);
        });
}

void Director::startAudio()
{
    auto& audioTap = tap();
    audioTap.on = false;
    audioWriter.reset();
    // Emptied from the reader's side: a callback may still be finishing a block from an earlier arm.
    audioTap.discardWaiting();
    if (captureFolder == juce::File())
        return;
    auto out = std::make_unique<juce::FileOutputStream> (captureFolder.getChildFile ("audio.wav"), 32768);
    if (!out->openedOk())
        return;
    out->setPosition (0);
    out->truncate();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), audioTap.sampleRate.load(), 2, 24, {}, 0));
    if (writer == nullptr)
        return;
    out.release(); // the writer owns the stream now
    audioWriter = std::move (writer);
    audioStart = now();
    audioTap.on = true;
}

juce::var Director::captureDescription() const
{
    auto* d = new juce::DynamicObject();
    d->setProperty ("w", editor.getWidth());
    d->setProperty ("h", editor.getHeight());
    d->setProperty ("duration", (int) now());
    d->setProperty ("frames", frames);
    d->setProperty ("log", log);
    d->setProperty ("drawCursor", true);
    if (audioWriter != nullptr)
    {
        d->setProperty ("audio", "audio.wav");
        d->setProperty ("audioStart", audioStart);
        d->setProperty ("audioRate", tap().sampleRate.load());
    }
    return juce::var (d);
}

void Director::finish()
{
    stopTimer();
    if (captureFolder != juce::File())
    {
        capture();
        const auto end = juce::Time::getMillisecondCounterHiRes() + 20000.0;
        while (pool != nullptr && pool->getNumJobs() > 0 && juce::Time::getMillisecondCounterHiRes() < end)
            juce::Thread::sleep (5);
        auto description = captureDescription();
        if (audioWriter != nullptr)
        {
            auto& audioTap = tap();
            audioTap.on = false;
            audioTap.drainInto (*audioWriter);
            audioWriter.reset(); // the WAV gets its final length
        }
        captureFolder.getChildFile ("capture.json").replaceWithText (juce::JSON::toString (description, true));
    }
    if (seams.quit)
        seams.quit();
}
} // namespace sv::demo
