/*
 * Answers the tick's questions from values passed in, keeping no state. The caller puts
 * needsSinging's answer into a Pause; bakeDue and singDue need opposite values of it, so at most
 * one holds. Once singing is due, lookAtJobs tells whether the helper is free.
 */
#include "ui/pages/drawsing/DrawSingFollowRules.h"

#include "ui/pages/drawsing/DrawSingRules.h"

#include <algorithm>

namespace sv::ui::drawsing
{
bool needsSinging (const std::vector<Note>& notes, const std::vector<Note>* take)
{
    // Tested first, so a missing take answers true even without notes; the pause rules check
    // hasNotes separately.
    if (take == nullptr)
        return true;
    return std::any_of (notes.begin(), notes.end(), [take] (const Note& n) { return !stillAsSung (n, *take); });
}

bool recordingEnds (bool playing, double position, double sectionStart, double sectionBeats, double bpm)
{
    if (!playing)
        return true;
    // From 10 s, 16 beats at 120 bpm end at 18 s. The tempo floor also prevents division by zero.
    return position / songRate >= sectionStart + sectionBeats * 60.0 / std::max (bpm, minRecordBpm);
}

bool jobBusy (const sv::voice::Job& job)
{
    return job.state == "queued" || job.state == "running";
}

bool singEnabled (const SingGate& g, const std::vector<sv::voice::Job>& jobs)
{
    return g.helperUp && g.consent && g.hasNotes && g.hasVoice && !g.sending && (jobs.empty() || !jobBusy (jobs.front()));
}

namespace
{
    /** What both automatic actions wait for: the user's own changed notes, no drag and the pause. */
    bool paused (const Pause& p)
    {
        return p.singAsDraw && !p.untouched && p.hasNotes && p.lastKey != p.handledKey && !p.dragging &&
               (juce::uint32) (p.now - p.lastEditMs) >= autoPauseMs;
    }
} // namespace

bool bakeDue (const Pause& p)
{
    // The caller leaves needsSinging false until the key and pause tests pass; paused repeats
    // both, so that default can't start a bake.
    return paused (p) && !p.needsSinging && p.takeHeld && p.renderedKey == p.lastKey;
}

bool singDue (const Pause& p)
{
    // A take whose re-render lags the notes would be merged against stale audio: wait for it.
    return paused (p) && p.consent && p.helperUp && !p.sending && p.hasVoice && p.needsSinging &&
           (!p.takeHeld || p.renderedKey == p.lastKey);
}

// cancel may be filled even when blocked is set, so callers must check blocked before cancelling
// anything.
JobsVerdict lookAtJobs (const sv::voice::Snapshot& helper, const juce::String& token)
{
    JobsVerdict verdict;
    for (const auto& job : helper.jobs)
    {
        if (!jobBusy (job))
            continue;
        const auto tag = helper.tags.find (job.id);
        // The "|" stops token "1" from matching a tag ending in "|a1"; an empty token would match
        // any tag ending in "|".
        if (token.isNotEmpty() && tag != helper.tags.end() && tag->second.endsWith ("|" + token))
            verdict.cancel.add (job.id);
        else
            verdict.blocked = true;
    }
    return verdict;
}

juce::String guideSignature (const juce::String& lastKey, double sectionStart, double bpm)
{
    return lastKey + juce::String (sectionStart) + "|" + juce::String (bpm);
}

std::vector<PageContext::GuideTone> guideTones (const std::vector<Note>& notes, const std::vector<Note>* take, double bpm,
                                                double sectionStart)
{
    // At 120 bpm a one-beat note at beat 2, in a section starting at 10 s, sounds from 11.0 to
    // 11.48 s.
    const double secondsPerBeat = 60.0 / (bpm > 0.0 ? bpm : 120.0);
    std::vector<PageContext::GuideTone> tones;
    tones.reserve (notes.size());
    for (const auto& n : notes)
        if (take == nullptr || !stillAsSung (n, *take))
            tones.push_back (
                { n.start * secondsPerBeat + sectionStart, (n.start + n.length) * secondsPerBeat + sectionStart - 0.02, n.pitch });
    return tones;
}

int drawnTrack (const std::vector<sv::song::TrackInfo>& tracks, const juce::String& section)
{
    const auto name = "vocal (drawn, " + section + ")";
    // Searches backwards so the last of several same-named tracks wins.
    for (int i = (int) tracks.size(); --i >= 0;)
        if (tracks[(size_t) i].name == name)
            return i;
    return -1;
}
} // namespace sv::ui::drawsing
