/*
 * Keeps the latest message with its arrival time and logs the calls made on the page.
 */
#include "ui/pages/GrainsPage.h"

GrainsPage::GrainsPage (SkyvendaleProcessor& p, const sv::ui::Theme*& t) : processor (p), theme (t)
{
    // The callback captures this page, so it must not be called once the page is gone.
    onMessage = [this] (const juce::String& text)
    {
        message = text;
        // This 32-bit counter wraps after about 49 days, so ages need unsigned subtraction.
        messageTime = juce::Time::getMillisecondCounter();
        repaint();
    };
}

GrainsPage::~GrainsPage()
{
    stopTimer();
}

void GrainsPage::syncControls()
{
    calls.add ("syncControls");
}

bool GrainsPage::keyPressed (const juce::KeyPress& key)
{
    calls.add ("keyPressed", key.getTextDescription());
    // False leaves the key unconsumed, so parent components still get it.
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
