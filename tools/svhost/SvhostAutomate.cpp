/*
 * Parses the --automate options into a time-ordered list of parameter moves, plays them against
 * the processor and reports the state they leave behind. The constructor does all the checking, so
 * a bad option throws before any parameter has been touched. During a run, beforeBlock makes the
 * moves that have fallen due and pace holds the run to the wall clock while the message loop
 * turns; both take seconds counted from the start of the run. The report reads the processor as it
 * stands at that moment, so it belongs after the last block.
 */
#include "SvhostAutomate.h"

#include "HostJson.h"

#include "plugin/HeadlessHost.h"

#include <algorithm>

namespace svhost
{
namespace
{
    // Looks at the characters alone: "12.5" and "1e-3" pass, while "abc" and empty text do not.
    // Without this test such text would reach getDoubleValue and be read as 0.
    bool isNumber (const juce::String& text)
    {
        return text.isNotEmpty() && text.containsOnly ("0123456789.-+eE");
    }

    // The pointer must lead to at least count floats; a count of 0 gives an empty array.
    juce::var floats (const float* values, int count)
    {
        juce::Array<juce::var> list;
        for (int i = 0; i < count; ++i)
            list.add (values[i]);
        return list;
    }
} // namespace

Automation::Automation (const std::vector<std::pair<juce::String, juce::String>>& options, SkyvendaleProcessor& processor) : p (processor)
{
    for (const auto& [name, text] : options)
    {
        if (name != "automate")
            continue;
        const auto id = text.upToFirstOccurrenceOf ("@", false, false).trim();
        const auto when = text.fromFirstOccurrenceOf ("@", false, false).upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = text.fromFirstOccurrenceOf ("=", false, false).trim();
        // With no "@", upToFirstOccurrenceOf returns the whole text, so a filled id does not by
        // itself prove that the option is well formed.
        if (id.isEmpty() || !text.contains ("@") || !text.contains ("=") || !isNumber (when) || !isNumber (value))
            throw AutomateUsageError ("--automate takes ID@SECONDS=VALUE");
        Move move;
        // The pointer belongs to the processor's parameters, so the processor must outlive this
        // object.
        move.param = p.parameters.getParameter (id);
        if (move.param == nullptr)
            throw AutomateUsageError (("no parameter with the id \"" + id + "\"").toStdString());
        move.id = id;
        move.seconds = when.getDoubleValue();
        move.value = value.getFloatValue();
        const auto& range = move.param->getNormalisableRange();
        // Both ends of the range are allowed, and the value is compared in the parameter's own
        // units, before any normalising. The negated form also turns away a value that compares
        // false with everything.
        if (move.seconds < 0.0 || !(move.value >= range.start && move.value <= range.end))
            throw AutomateUsageError (("--automate " + id + " takes a time from 0 and a value from " + juce::String (range.start) + " to " +
                                       juce::String (range.end))
                                          .toStdString());
        moves.push_back (move);
    }
    // Moves given for the same second keep their command-line order, so of two moves of one
    // parameter at that time the later option has the last word. Times 2, 1, 2 come out as the
    // second option, then the first, then the third.
    std::stable_sort (moves.begin(), moves.end(), [] (const Move& a, const Move& b) { return a.seconds < b.seconds; });
}

// The made flag lets each move happen once, though the whole list is walked on every call. A move
// set for 1.0 is skipped by a call at 0.99 and made by one at 1.01; if several have fallen due,
// they are made in list order within the one call.
void Automation::beforeBlock (double seconds)
{
    for (auto& move : moves)
        if (!move.made && move.seconds <= seconds)
        {
            // As the plug-in wrappers pass a host's move on: the value, then the listeners.
            const float normalised = move.param->convertTo0to1 (move.value);
            // setValue does not call the parameter's listeners, hence the separate message. It
            // goes second so that a listener reading the parameter finds the new value.
            move.param->setValue (normalised);
            move.param->sendValueChangedMessageToListeners (normalised);
            move.made = true;
        }
}

void Automation::pace (double seconds)
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    // A negative startMs means that no call has been made yet; the first call fixes the origin for
    // the later ones.
    if (startMs < 0.0)
        startMs = now;
    // The deadline is counted from the origin and not from the previous call, so delays do not add
    // up. With an origin of 5000 ms and seconds at 0.5, a call at 5300 waits 200 ms, and one at
    // 5600 is late and pumps with 0.
    const double wait = startMs + seconds * 1000.0 - now;
    sv::plugin::HeadlessHost::pumpMessages (wait > 0.0 ? (int) wait : 0);
}

juce::var Automation::report() const
{
    juce::Array<juce::var> made, rows, commits, pending;
    for (const auto& move : moves)
        made.add (object ({ { "id", move.id },
                            { "seconds", move.seconds },
                            { "value", move.value },
                            { "made", move.made },
                            { "host", move.param->getCurrentValueAsText() } }));
    // One slot number runs through rows, commits and pendingChains, so entry t in each of them
    // speaks of the same track.
    for (int t = 0; t < sv::StudioPlayer::numSlots; ++t)
    {
        const auto& row = p.player.mixes[(size_t) t];
        rows.add (object ({ { "gain", row.gain.load() },
                            { "pan", row.pan.load() },
                            { "tone", row.tone.load() },
                            { "warmth", row.warmth.load() },
                            { "nostalgia", row.nostalgia.load() },
                            { "chorus", row.chorus.load() },
                            { "space", row.space.load() },
                            { "echo", row.echo.load() },
                            { "chainOn", row.chainOn.load() } }));
        commits.add (p.automation.commits[(size_t) t]);
        // Reports just whether a chain is being held for the track, not what is in it.
        pending.add (p.mastering.heldTrackChain (t).has_value());
    }
    const auto& g = p.sounds.grainSettings();
    const auto grains = object ({ { "knob", floats (g.knob.data(), (int) g.knob.size()) },
                                  { "hpHz", g.hpHz },
                                  { "lpHz", g.lpHz },
                                  { "hpRes", g.hpRes },
                                  { "lpRes", g.lpRes },
                                  { "drive", g.drive },
                                  { "filterMix", g.filterMix },
                                  { "outputDb", g.outputDb },
                                  { "trimStart", g.trimStart },
                                  { "trimEnd", g.trimEnd },
                                  { "mode", g.mode },
                                  { "env", g.env },
                                  { "clock", g.clock },
                                  { "reverse", g.reverse },
                                  { "sync", g.sync },
                                  { "choke", g.choke },
                                  { "hpOn", g.hpOn },
                                  { "lpOn", g.lpOn } });
    return object ({ { "moves", made },
                     { "changeCount", p.automation.changeCount.load() },
                     { "commits", commits },
                     { "pendingChains", pending },
                     { "rows", rows },
                     { "master", object ({ { "gain", p.mastering.bus().gain.load() }, { "pan", p.mastering.bus().pan.load() } }) },
                     { "masterChain", sv::plugin::Mastering::chainToVar (p.mastering.chain()) },
                     { "grainSettings", grains } });
}
} // namespace svhost
