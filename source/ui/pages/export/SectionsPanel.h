#pragma once

// The list of the song's sections and the bar each starts on, over the whole editor, for hosts that
// cannot take markers from a file. Built with its data and never updated; a click outside its card
// or on its cross, or Escape, asks the owner to close it. Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

class SectionsPanel : public juce::Component
{
public:
    /** sections: per section in song order, its display name and its first bar counting from 1. */
    SectionsPanel (std::vector<std::pair<juce::String, int>> sections, juce::String dawName, std::function<void()> onClose);

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** The card, its close box (right and bottom edges outside) and the rows per column, for a
        panel of width by height listing count sections. */
    struct Card
    {
        juce::Rectangle<int> card, closeBox;
        int rows = 0;
    };
    static Card cardFor (int width, int height, int count);
    /** Section index's cell, in a list of rows rows per column starting at (left, top), width wide. */
    static juce::Rectangle<float> cellFor (int index, int rows, float left, float top, float width);

    std::vector<std::pair<juce::String, int>> sections;
    juce::String dawName; // "FL Studio" or "Bitwig"
    std::function<void()> onClose;
};
