/*
 * Shows the processor's current program between two arrows and changes it by click or menu. The
 * processor holds the selection and nothing is copied here: each paint, click and menu asks it
 * again, through currentOf, which makes the index usable. Arrow clicks set the program at once,
 * while a menu choice comes back later through pick.
 */
#include "ui/widgets/PresetBrowser.h"

#include "ui/widgets/WidgetKit.h"

#include <algorithm>

namespace
{
constexpr float arrowWidth = 28.0f;
constexpr float numberWidth = 26.0f;
} // namespace

PresetBrowser::PresetBrowser (juce::AudioProcessor& processorIn, const sv::ui::Theme*& themeIn) : processor (processorIn), theme (themeIn)
{
}

int PresetBrowser::currentOf (int count) const
{
    // std::clamp needs its lower bound not above the upper, hence the max for a count of 0. The 0
    // returned then names no program, so paint and mouseUp check the count before they use it.
    return std::clamp (processor.getCurrentProgram(), 0, std::max (0, count - 1));
}

juce::PopupMenu PresetBrowser::menu() const
{
    juce::PopupMenu result;
    const int n = processor.getNumPrograms();
    const int current = currentOf (n);
    // Ids start at 1 because the framework reports 0 for a menu closed without a choice.
    for (int i = 0; i < n; ++i)
        result.addItem (i + 1, processor.getProgramName (i), true, i == current);
    return result;
}

void PresetBrowser::pick (int result)
{
    // The count is read again here, since the menu is asynchronous and the id was made when it
    // opened.
    if (result < 1 || result > processor.getNumPrograms())
        return;
    processor.setCurrentProgram (result - 1);
    repaint();
}

void PresetBrowser::paint (juce::Graphics& g)
{
    const auto& t = *theme;
    const auto r = sv::ui::insetBy (getLocalBounds().toFloat(), 1.0f);
    g.setColour (t.inset);
    g.fillRoundedRectangle (r, r.getHeight() / 2.0f);
    g.setColour (t.line);
    g.drawRoundedRectangle (sv::ui::insetBy (r, 0.5f), r.getHeight() / 2.0f, 1.0f);

    auto rest = r;
    // The min lets a narrow widget give up what width it has, the left arrow first, then the right
    // one, the number and the name.
    const auto leftArrow = rest.removeFromLeft (std::min (rest.getWidth(), arrowWidth));
    const auto rightArrow = rest.removeFromRight (std::min (rest.getWidth(), arrowWidth));
    g.setFont (sv::ui::mono (11.0f, false, 0.08f));
    g.setColour (t.textDim);
    g.drawText ("<", leftArrow, juce::Justification::centred, false);
    g.drawText (">", rightArrow, juce::Justification::centred, false);

    const int n = processor.getNumPrograms();
    if (n <= 0)
        return;
    const int current = currentOf (n);
    const auto number = rest.removeFromLeft (std::min (rest.getWidth(), numberWidth));
    // Counted from 1 for the reader: program 0 shows as 01, program 11 as 12.
    g.drawText (juce::String (current + 1).paddedLeft ('0', 2), number, juce::Justification::centredLeft, false);
    g.setFont (sv::ui::font (13.0f, sv::ui::medium, 0.0f));
    g.setColour (t.text);
    g.drawText (processor.getProgramName (current), rest, juce::Justification::centredLeft, true);
}

void PresetBrowser::mouseUp (const juce::MouseEvent& e)
{
    const int n = processor.getNumPrograms();
    const float width = (float) getWidth();
    // A count of 0 would make the remainders below divide by zero.
    if (n <= 0 || width <= 0.0f)
        return;
    const int current = currentOf (n);
    // Adding n before the remainder keeps it from going negative: with 8 programs, left from 0
    // gives 15 % 8 = 7 and right from 7 gives 0.
    if (e.position.x < arrowWidth)
        processor.setCurrentProgram ((current + n - 1) % n);
    else if (e.position.x > width - arrowWidth)
        processor.setCurrentProgram ((current + 1) % n);
    else
    {
        // The editor may close while the menu is open: the menu checks the browser still exists and
        // the result goes nowhere once it is gone.
        auto options = juce::PopupMenu::Options().withTargetComponent (this).withMaximumNumColumns (2).withDeletionCheck (*this);
        // This returns before anything is chosen. The lambda holds a SafePointer rather than this,
        // because it may run after the browser is deleted.
        menu().showMenuAsync (options,
                              [safe = juce::Component::SafePointer<PresetBrowser> (this)] (int result)
                              {
                                  if (auto* browser = safe.getComponent())
                                      browser->pick (result);
                              });
    }
    // Shows an arrow's step; a menu choice comes later and is repainted by pick.
    repaint();
}
