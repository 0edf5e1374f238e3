#include "ui/pages/drawsing/DrawSing.h"

// The sung take's loading, local re-render and bake: stand-ins that record their calls.

void DrawSing::loadTake (const juce::String& token, const juce::File& file)
{
    loadedToken = token;
    calls.add ("loadTake", token, file);
}

void DrawSing::renderVoice()
{
    calls.add ("renderVoice");
}

void DrawSing::bake()
{
    calls.add ("bake");
}
