// What the dock's header buttons, the slice button and the grids' size toggles do. The four panel
// buttons ("Vocal chain", "Chop pads", "Auto-tune", "Drum pads") are left to the panels' opener, which
// gives them their clicks.

#include "ui/pages/track/TrackEditor.h"

void TrackEditor::connectControls()
{
    using Op = sv::song::EditOp;
    const auto edits = [this] (juce::Button& button, Op op) { button.onClick = [this, op] { context.queueTrackEdit (track, op); }; };
    edits (swapButton, Op::swap);
    edits (reverseButton, Op::reverse);
    edits (pitchDownButton, Op::pitchDown);
    edits (pitchUpButton, Op::pitchUp);
    edits (loveButton, Op::rateUp);
    edits (notThisButton, Op::rateDown);
    edits (sliceButton, Op::slice);

    prevButton.onClick = [this] { stepTrack (-1); };
    nextButton.onClick = [this] { stepTrack (1); };
    // The mix record's flags are flipped where they are read; the refresh mirrors them on the buttons.
    muteButton.onClick = [this]
    {
        context.setTrackMute (track, !context.trackMix (track).mute);
        repaint();
    };
    soloButton.onClick = [this]
    {
        context.setTrackSolo (track, !context.trackMix (track).solo);
        repaint();
    };
}

void TrackEditor::stepTrack (int by)
{
    const int count = (int) context.status().trackInfos.size();
    if (count < 1)
        return;
    select (((track + by) % count + count) % count);
}

void TrackEditor::toggleBigNotes()
{
    bigNotes = !bigNotes;
    const juce::String text = bigNotes ? "smaller" : "bigger";
    if (noteGrid.biggerButton.getButtonText() != text)
        noteGrid.biggerButton.setButtonText (text);
    layOut();
    repaint();
    context.navigator().relayout(); // the editor gives the dock its new height
}

void TrackEditor::toggleBigDrums()
{
    bigDrums = !bigDrums;
    drumGrid.biggerButton.setToggleState (bigDrums, juce::dontSendNotification);
    layOut();
    repaint();
    context.navigator().relayout();
}
