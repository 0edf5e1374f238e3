#pragma once

// What Draw & sing's tick decides without a window: whether the notes need the helper or only a local
// re-render, when a recording ends, when the sing button is enabled, when the page bakes or sings by
// itself after a pause, which of the helper's jobs hold it back, the guide melody and the section's
// drawn track. Pure functions. Any thread.

#include "services/VoiceSnapshot.h"
#include "song/model/TrackInfo.h"
#include "ui/pages/common/PageContext.h"
#include "ui/pages/drawsing/DrawSingNotes.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace sv::ui::drawsing
{
inline constexpr juce::uint32 autoPauseMs = 2501; // a pause this long bakes or sings by itself
inline constexpr juce::uint32 renderPauseMs = 91; // and this long re-renders from the take
inline constexpr double minRecordBpm = 40.0;      // a recording's section end never runs away

/** Whether a change of the notes needs the helper: always without a take (take null), never without
    notes, else as soon as one note is not still as sung. Timing, pitch, level and the lanes never
    count: they are rendered from the take. */
bool needsSinging (const std::vector<Note>& notes, const std::vector<Note>* take);

/** Whether a melody recording stops now: the song stopped, or its position (48 kHz samples) reached
    the section's end. */
bool recordingEnds (bool playing, double position, double sectionStart, double sectionBeats, double bpm);

/** Whether a job of the helper is still under way ("queued" or "running"). */
bool jobBusy (const sv::voice::Job& job);

/** What the sing button waits for. */
struct SingGate
{
    bool helperUp = false, consent = false, hasNotes = false, hasVoice = false, sending = false;
};
/** The sing button's state: every gate open and the helper's first job (if any) not under way. */
bool singEnabled (const SingGate& gate, const std::vector<sv::voice::Job>& jobs);

/** What the pause after the last change looks at. */
struct Pause
{
    bool singAsDraw = false, untouched = false, hasNotes = false, dragging = false;
    bool consent = false, helperUp = false, sending = false, hasVoice = false;
    juce::String lastKey, handledKey;
    juce::uint32 now = 0, lastEditMs = 0; // the millisecond counter
    bool needsSinging = false;
    bool takeHeld = false;
    juce::String renderedKey; // the take's last finished re-render
};
/** The local re-render has caught up with a timing or expression change: write it into the track. */
bool bakeDue (const Pause& p);
/** A word, hold, vibrato or slide changed and the user paused: send the section (the helper's jobs
    are looked at after this). */
bool singDue (const Pause& p);

/** Which of the helper's jobs hold back a sending: any under way, except the page's own earlier
    sending of the section (its tag ends with "|" + token), which is cancelled instead. */
struct JobsVerdict
{
    bool blocked = false;
    juce::StringArray cancel; // job ids
};
JobsVerdict lookAtJobs (const sv::voice::Snapshot& helper, const juce::String& token);

/** The guide melody's signature: what it is rebuilt for. */
juce::String guideSignature (const juce::String& lastKey, double sectionStart, double bpm);
/** The guide melody: the notes not still as sung (all without a take), in song seconds, each ending
    20 ms early so repeated pitches are heard apart. */
std::vector<PageContext::GuideTone> guideTones (const std::vector<Note>& notes, const std::vector<Note>* take, double bpm,
                                                double sectionStart);

/** The last track named "vocal (drawn, " + section + ")", -1 none. */
int drawnTrack (const std::vector<sv::song::TrackInfo>& tracks, const juce::String& section);
} // namespace sv::ui::drawsing
