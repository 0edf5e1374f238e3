#include "ui/pages/drawsing/DrawSing.h"

#include "ui/pages/drawsing/DrawSingFollowRules.h"
#include "ui/pages/drawsing/DrawSingRules.h"
#include "ui/pages/drawsing/DrawSingVoiced.h"

// The tick's steps that follow the transport, the helper's jobs and the sung take: the recording's
// end, the sing button, baking or singing by itself after a pause, picking up a take that came back,
// the local re-render with the drawn track kept quiet under it, and the guide melody.

namespace
{
namespace ds = sv::ui::drawsing;

constexpr const char* singNowText = "Sing it now";
constexpr const char* singText = "Sing it in my voice";
} // namespace

bool DrawSing::needsSinging() const
{
    return ds::needsSinging (notes, voiced != nullptr ? &voiced->heardNotes : nullptr);
}

void DrawSing::stopRecordingAtEnd()
{
    if (!recording)
        return;
    const auto playhead = context.songPlayhead();
    if (ds::recordingEnds (playhead.playing, playhead.position, sectionStartSeconds(), sectionBeats(), context.status().song.bpm))
        toggleRecord();
}

void DrawSing::showSingButton()
{
    helperUp = helper.connected;
    const ds::SingGate gate{ helperUp, consentToggle.getToggleState(), !notes.empty(), voiceBox.getText().isNotEmpty(), helper.sending };
    singButton.setEnabled (ds::singEnabled (gate, helper.jobs));
    if (const juce::String text = singAsDrawToggle.getToggleState() ? singNowText : singText; singButton.getButtonText() != text)
    {
        singButton.setButtonText (text);
        singButton.repaint();
    }
}

void DrawSing::bakeOrSingAfterPause (juce::uint32 now)
{
    ds::Pause p;
    p.singAsDraw = singAsDrawToggle.getToggleState();
    p.untouched = untouched;
    p.hasNotes = !notes.empty();
    p.dragging = dragMode != 0;
    p.consent = consentToggle.getToggleState();
    p.helperUp = helperUp;
    p.sending = helper.sending;
    p.hasVoice = voiceBox.getText().isNotEmpty();
    p.lastKey = lastKey;
    p.handledKey = handledKey;
    p.now = now;
    p.lastEditMs = lastEditMs;
    p.takeHeld = voiced != nullptr;
    p.renderedKey = p.takeHeld ? voiced->renderedKey : juce::String();
    // The note-by-note test only once the cheap conditions allow either action.
    if (p.lastKey != p.handledKey && (juce::uint32) (now - lastEditMs) >= ds::autoPauseMs)
        p.needsSinging = needsSinging();

    if (ds::bakeDue (p))
    {
        bake();
        return;
    }
    if (!ds::singDue (p))
        return;
    const auto jobs = ds::lookAtJobs (helper, jobToken);
    if (jobs.blocked)
        return;
    // The section's own earlier sending goes only once the newer one can be sent.
    for (const auto& id : jobs.cancel)
        context.cancelVoiceJob (id);
    singIt();
}

void DrawSing::pickUpTake()
{
    if (jobToken.isEmpty() || jobToken == loadedToken)
        return;
    const auto take = context.drawTakeFile (jobToken);
    if (take.isEmpty())
        return;
    loadedToken = jobToken;
    if (sungNotes.count (jobToken) > 0)
        loadTake (jobToken, juce::File::createFileWithoutCheckingPath (take));
}

void DrawSing::followTake (juce::uint32 now)
{
    if (voiced == nullptr || !isVisible())
        return;
    if (lastKey != renderKey && (juce::uint32) (now - lastEditMs) >= ds::renderPauseMs)
    {
        renderKey = lastKey;
        guideKey.clear();
        if (voiced->takeAudio != nullptr)
            renderVoice(); // a new generation: a render under way for older notes is dropped
    }

    // While the re-render plays in its place, the section's drawn track stays quiet.
    if (context.auditionLoopTrack() >= 0)
        return;
    const auto& s = context.status();
    const auto* section = ds::sectionAt (s, sectionBox.getSelectedItemIndex());
    const int quiet = section != nullptr && context.songPreviewHeld()
                          ? ds::drawnTrack (s.trackInfos, juce::String::fromUTF8 (section->name.data(), (int) section->name.size()))
                          : -1;
    if (quiet != context.silencedTrack())
        context.setSilencedTrack (quiet);
}

void DrawSing::publishGuide()
{
    context.setGuideTone (isVisible() && guideToneToggle.getToggleState());
    const auto& s = context.status();
    const double start = ds::sectionStartSeconds (s, sectionBox.getSelectedItemIndex());
    auto signature = ds::guideSignature (lastKey, start, s.song.bpm);
    if (signature == guideKey || !s.songOpen)
        return;
    guideKey = std::move (signature);
    context.setGuideNotes (ds::guideTones (notes, voiced != nullptr ? &voiced->heardNotes : nullptr, s.song.bpm, start));
}
