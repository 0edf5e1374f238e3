// The editor's 33 ms poll.

#include "ui/SkyvendaleEditor.h"

void SkyvendaleEditor::timerCallback()
{
    polled = processor.song.getStatus();
    polledAt = juce::Time::getMillisecondCounter();
}
