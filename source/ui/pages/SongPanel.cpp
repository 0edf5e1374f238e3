#include "ui/pages/SongPanel.h"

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

void setUpKeyBoxes (SkyvendaleProcessor& processor, juce::ComboBox& keyBox, juce::ComboBox& modeBox,
                    std::unique_ptr<ComboAttachment>& keyAttachment, std::unique_ptr<ComboAttachment>& modeAttachment)
{
    // Item index = the parameter's choice index, which the attachments rely on.
    keyBox.addItemList ({ "Auto key", "C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B" }, 1);
    modeBox.addItemList ({ "Auto", "Major", "Minor" }, 1);

    keyAttachment = std::make_unique<ComboAttachment> (processor.parameters, "songkey", keyBox);
    modeAttachment = std::make_unique<ComboAttachment> (processor.parameters, "songmode", modeBox);

    // The change is posted: the box may move because a preset or the host moved the parameter, and
    // the posted call must not outlive the processor (a plug-in closed with the call still queued).
    auto post = [&processor, life = std::weak_ptr<bool> (processor.alive)]
    {
        juce::MessageManager::callAsync (
            [&processor, life]
            {
                if (auto held = life.lock(); held && *held)
                    queueSongKeyChange (processor);
            });
    };
    chainOnChange (keyBox, post);
    chainOnChange (modeBox, post);
}

int songKeyTarget (int keyChoice, int modeChoice, const SkyvendaleProcessor::SongJob::Status& status)
{
    const bool fromReference = status.reference.valid;
    const int key = keyChoice > 0 ? keyChoice - 1 : (fromReference ? status.reference.key : status.song.key);
    const bool minor = modeChoice > 0 ? modeChoice == 2 : (fromReference ? status.reference.minor : status.song.minor);
    return minor ? key + 12 : key;
}

void queueSongKeyChange (SkyvendaleProcessor& processor)
{
    const auto status = processor.song.getStatus();
    if (!status.songOpen || status.trackInfos.empty())
        return;
    const int key = (int) processor.parameters.getRawParameterValue ("songkey")->load();
    const int mode = (int) processor.parameters.getRawParameterValue ("songmode")->load();
    processor.song.editTrack (songKeyTarget (key, mode, status), sv::song::EditOp::keyChange);
}

SongPanel::SongPanel (SkyvendaleProcessor& p, const sv::ui::Theme*& t) : processor (p), theme (t)
{
    prompt.setText (processor.promptText, juce::dontSendNotification);
    writeButton.getProperties().set ("primary", true);
    setUpKeyBoxes (processor, keyBox, modeBox, keyAttachment, modeAttachment);
    for (auto* c : std::initializer_list<juce::Component*>{ &prompt, &keyBox, &modeBox, &writeButton })
        addAndMakeVisible (c);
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
