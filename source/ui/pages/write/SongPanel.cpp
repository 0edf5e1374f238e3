#include "ui/pages/write/SongPanel.h"

#include "ui/pages/write/WriteRules.h"

namespace
{
/** Makes a box keep its focus off and run next after whatever it ran before. */
void chainOnChange (juce::ComboBox& box, std::function<void()> next)
{
    box.setWantsKeyboardFocus (false);
    box.setMouseClickGrabsKeyboardFocus (false);
    box.onChange = [previous = box.onChange, next = std::move (next)]
    {
        if (previous)
            previous();
        next();
    };
}
} // namespace

void setUpKeyBoxes (sv::ui::PageContext& context, juce::ComboBox& keyBox, juce::ComboBox& modeBox,
                    std::unique_ptr<ComboAttachment>& keyAttachment, std::unique_ptr<ComboAttachment>& modeAttachment)
{
    // Item index = the parameter's choice index, which the attachments rely on.
    keyBox.addItemList ({ "Auto key", "C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B" }, 1);
    modeBox.addItemList ({ "Auto", "Major", "Minor" }, 1);

    keyAttachment = std::make_unique<ComboAttachment> (context.parameters(), "songkey", keyBox);
    modeAttachment = std::make_unique<ComboAttachment> (context.parameters(), "songmode", modeBox);

    // The change is posted: the box may move because a preset or the host moved the parameter, and
    // the context drops the call when the processor went first (a plug-in closed with it queued).
    auto post = [&context] { context.post ([&context] { queueSongKeyChange (context); }); };
    chainOnChange (keyBox, post);
    chainOnChange (modeBox, post);
}

void queueSongKeyChange (sv::ui::PageContext& context)
{
    const auto& status = context.status();
    if (!status.songOpen || status.trackInfos.empty())
        return;
    const int key = (int) context.parameters().getRawParameterValue ("songkey")->load();
    const int mode = (int) context.parameters().getRawParameterValue ("songmode")->load();
    context.queueTrackEdit (sv::ui::write::songKeyTarget (key, mode, status), sv::song::EditOp::keyChange);
}

SongPanel::SongPanel (sv::ui::PageContext& c, const sv::ui::Theme*& t) : Page (c), theme (t)
{
    prompt.setText (context.promptText(), juce::dontSendNotification);
    writeButton.getProperties().set ("primary", true);
    setUpKeyBoxes (context, keyBox, modeBox, keyAttachment, modeAttachment);
    for (auto* c : std::initializer_list<juce::Component*>{ &prompt, &keyBox, &modeBox, &writeButton })
        addAndMakeVisible (c);
}

void SongPanel::sourcesClicked()
{
    context.navigator().openSources();
}

SongPanel::~SongPanel()
{
    // The attachments go before the boxes they bind.
    keyAttachment.reset();
    modeAttachment.reset();
}

void SongPanel::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *theme, "SongPanel");
}

void SongPanel::resized()
{
    const int w = getWidth();
    refArea = { 0, 0, w - 364, 290 };
    optionsArea = { w - 348, 0, 348, 290 };
    prompt.setBounds (refArea.getX() + 20, 200, std::max (0, refArea.getWidth() - 40), 36);
    keyBox.setBounds (optionsArea.getX(), 20, 110, 28);
    modeBox.setBounds (optionsArea.getX() + 120, 20, 110, 28);
    writeButton.setBounds (optionsArea.getX(), 250, 160, 36);
    calls.add ("resized", w, getHeight());
}
