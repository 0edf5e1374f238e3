// Draws the built-in voices' portrait: the generated voice art at 600 x 600 in two colours of its own
// (teal to plum), written as a JPEG. `sv_portrait resources/veskar.jpg` made the committed file.

#include "ui/widgets/VoiceArt.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: sv_portrait OUT.jpg\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Image image (juce::Image::RGB, 600, 600, true);
    {
        juce::Graphics g (image);
        sv::ai::paintPortrait (g, image.getBounds().toFloat(), juce::Colour (0xFF23A6A0), juce::Colour (0xFF8C3F9E));
    }
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.9f);
    out.deleteFile();
    juce::FileOutputStream stream (out);
    if (!stream.openedOk() || !jpeg.writeImageToStream (image, stream))
    {
        std::cerr << "could not write " << out.getFullPathName() << "\n";
        return 1;
    }
    std::cout << out.getFullPathName() << "\n";
    return 0;
}
