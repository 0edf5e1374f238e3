#include "ui/pages/grains/GrainsPage.h"

GrainsPage::GrainsPage (sv::ui::PageContext& c, const sv::ui::Theme*& t) : Page (c), theme (t)
{
    onMessage = [this] (const juce::String& text)
    {
        message = text;
        messageTime = juce::Time::getMillisecondCounter();
        repaint();
    };
}

GrainsPage::~GrainsPage()
{
    stopTimer();
}

void GrainsPage::shown (bool isShown)
{
    if (isShown == onScreen)
        return;
    onScreen = isShown;
    if (isShown)
    {
        startTimer (33);
        syncControls();
        if (isShowing())
            grabKeyboardFocus();
        return;
    }
    stopTimer();
    for (const auto note : heldNotes)
        context.grainsNote (note, 0.0f, false);
    heldNotes.clear();
    if (holding)
    {
        holding = false;
        context.grainsNote (60, 0.85f, false);
    }
    syncControls();
}

void GrainsPage::syncControls()
{
    calls.add ("syncControls");
}

bool GrainsPage::keyPressed (const juce::KeyPress& key)
{
    calls.add ("keyPressed", key.getTextDescription());
    return false;
}

void GrainsPage::addAsMidiTrack()
{
    calls.add ("addAsMidiTrack");
}

void GrainsPage::loadTrack (int track)
{
    calls.add ("loadTrack", track);
}

void GrainsPage::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *theme, "GrainsPage");
}

void GrainsPage::resized()
{
    calls.add ("resized", getWidth(), getHeight());
}

void GrainsPage::timerCallback() {}
