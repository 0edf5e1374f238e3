/*
 * Draws a round button and, when the mouse is released on it, starts or stops whichever of two
 * things the playsSong callback picks. The callback is asked again at each paint and click and no
 * state is kept here, so a repaint is all it takes to bring the picture up to date.
 */
#include "ui/widgets/processor/PlayButton.h"

#include "ui/look/Theme.h"
#include "ui/widgets/WidgetKit.h"

PlayButton::PlayButton (std::function<bool()> playsSongIn, sv::ui::ProcessorControls& controlsIn)
    : playsSong (std::move (playsSongIn)), controls (controlsIn)
{
}

bool PlayButton::songMode() const
{
    // An empty callback means live mode; calling it untested would throw std::bad_function_call.
    return playsSong && playsSong();
}

bool PlayButton::showsPlaying() const
{
    return songMode() ? controls.songPlaying() : controls.livePlaying();
}

void PlayButton::toggle()
{
    if (songMode())
        controls.toggleSong();
    else if (auto* play = controls.parameters().getParameter ("play"))
        sv::ui::writeParameter (play, play->getValue() > 0.5f ? 0.0f : 1.0f);
    repaint();
}

void PlayButton::paint (juce::Graphics& g)
{
    const auto r = sv::ui::insetBy (getLocalBounds().toFloat(), 2.0f);
    const auto accent = sv::ui::theme (controls.themeIndex())->accent;
    g.setColour (isMouseOver() ? accent.brighter (0.15f) : accent);
    g.fillEllipse (r);

    const float cx = 2.0f + r.getWidth() / 2.0f, cy = 2.0f + r.getHeight() / 2.0f;
    g.setColour (juce::Colours::white);
    if (showsPlaying())
    {
        g.fillRoundedRectangle (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f, 2.0f);
    }
    else
    {
        juce::Path triangle;
        // The corners average a third of a pixel left of cx, so the triangle looks centred
        // although it spans -4.5 to +8.
        triangle.addTriangle (cx - 4.5f, cy - 7.5f, cx - 4.5f, cy + 7.5f, cx + 8.0f, cy);
        g.fillPath (triangle);
    }
}

void PlayButton::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void PlayButton::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void PlayButton::mouseUp (const juce::MouseEvent&)
{
    toggle();
}
