#include "ui/pages/drawsing/DrawSing.h"

DrawSing::DrawSing (sv::ui::PageContext& c, const sv::ui::Theme*& t) : Page (c), theme (t), voiceChip (c, t, voiceBox)
{
    guideToneToggle.setToggleState (true, juce::dontSendNotification);
    lyricsBox.setMultiLine (true);
    playSectionButton.onClick = [this] { calls.add ("playSection"); };
    sectionBox.onChange = [this] { calls.add ("sectionChanged", sectionBox.getSelectedItemIndex()); };
    for (auto* c : std::initializer_list<juce::Component*>{ &sectionBox, &voiceChip, &lyricsBox, &playSectionButton, &guideToneToggle })
        addAndMakeVisible (c);
    addChildComponent (voiceBox);
}

void DrawSing::refresh (const sv::ui::Tick&)
{
    context.wakeVoiceHelper(); // the page follows the helper's jobs
    calls.add ("refresh");
}

juce::String DrawSing::autoAddStatus() const
{
    return context.autoAddStatus();
}

void DrawSing::useRecording (const juce::File& take, int section, const juce::String& words, double seconds, const juce::String& voice)
{
    calls.add ("useRecording", take, section, words, seconds, voice);
    takeVoice = voice;
}

void DrawSing::showSection (const juce::String& text)
{
    const auto& status = context.status();
    if (!status.songOpen)
        return;
    const auto name = text.trim();
    const auto& sections = status.song.sections;
    int index = -1;
    for (int i = 0; i < (int) sections.size(); ++i)
        if (const auto& section = sections[(size_t) i].name;
            juce::String::fromUTF8 (section.data(), (int) section.size()).equalsIgnoreCase (name))
        {
            index = i;
            break;
        }
    if (index < 0)
        return;

    if (sectionBox.getSelectedItemIndex() != index)
        if (const int id = sectionBox.getItemId (index); id != 0)
            sectionBox.setSelectedId (id, juce::sendNotificationAsync); // the page loads the section then

    if (notes.empty())
    {
        // The take files are searched for the text as the studio gave it, spaces included.
        for (const auto& [token, sung] : sungNotes)
        {
            const auto file = context.drawTakeFile (token);
            if (file.isEmpty() || sung.empty())
                continue;
            if (juce::File::createFileWithoutCheckingPath (file).getFileName().containsIgnoreCase (text))
                notes = sung; // the last match wins
        }
    }
    repaint();
}

void DrawSing::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *theme, "DrawSing");
}

void DrawSing::resized()
{
    const int w = getWidth(), h = getHeight();
    auto column = juce::Rectangle<int> (w - 306, 18, 286, std::max (0, h - 36));
    voiceChip.setBounds (column.removeFromTop (88).withTrimmedTop (30));
    voiceBox.setBounds (voiceChip.getBounds());
    sectionBox.setBounds (column.removeFromTop (46).withTrimmedTop (10));
    lyricsBox.setBounds (column.removeFromTop (160).withTrimmedTop (26));
    guideToneToggle.setBounds (column.removeFromTop (30));
    playSectionButton.setBounds (std::max (18, w - 376 - 100 + 18), std::max (0, h - 48), 100, 32);
    calls.add ("resized", w, h);
}

bool DrawSing::isInterestedInFileDrag (const juce::StringArray&)
{
    return false;
}

void DrawSing::filesDropped (const juce::StringArray& files, int, int)
{
    calls.add ("filesDropped", files);
}
