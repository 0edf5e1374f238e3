/*
 * Turns svhost's MIDI options into timed events, feeds them to the processor block by block and
 * collects what the receivers got. The constructor parses and sorts both sources, so that
 * beforeBlock can walk them with two cursors that are not rewound. An object therefore serves one
 * run: apply first, then beforeBlock, the processing and afterBlock for each block in rising order
 * of start. afterBlock moves what it finds into capped lists, which report returns at the end.
 */
#include "MidiInput.h"
#include "HostJson.h"

#include <algorithm>

namespace sv::host
{
using svhost::object;

namespace
{
    constexpr int listed = 200; // entries kept per list in the report

    // Entries past the cap are dropped without a mark, so a full list may stand for more events.
    void keep (juce::Array<juce::var>& list, juce::var entry)
    {
        if (list.size() < listed)
            list.add (std::move (entry));
    }

    // The last of a repeated option wins, since the loop goes on after a match. Null means the
    // option was not given; otherwise the pointer refers into options.
    const juce::String* find (const MidiInput::Options& options, const char* name)
    {
        const juce::String* found = nullptr;
        for (auto& o : options)
            if (o.first == name)
                found = &o.second;
        return found;
    }

    // Gives -1 for an absent option, the value for "no track" in this class. An option given
    // without a number throws instead.
    int track (const MidiInput::Options& options, const char* name)
    {
        const auto* text = find (options, name);
        if (text == nullptr)
            return -1;
        const auto t = text->trim();
        if (t.isEmpty() || !t.containsOnly ("0123456789") || t.getIntValue() > 15)
            throw MidiUsageError ((juce::String ("--") + name + " takes a track from 0 to 15").toStdString());
        return t.getIntValue();
    }

    double secondsOf (const juce::String& text, const juce::String& token)
    {
        if (text.isEmpty() || !text.containsOnly ("0123456789."))
            throw MidiUsageError (("--keys: \"" + token + "\" is not NOTE+@SECONDS or NOTE-@SECONDS").toStdString());
        return text.getDoubleValue();
    }
} // namespace

MidiInput::MidiInput (const Options& options)
{
    if (const auto* file = find (options, "midi"))
    {
        const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (*file);
        juce::FileInputStream in (path);
        juce::MidiFile midi;
        if (!in.openedOk())
            throw std::runtime_error (("can't read " + path.getFullPathName()).toStdString());
        if (!midi.readFrom (in))
            throw std::runtime_error (("not a MIDI file: " + path.getFullPathName()).toStdString());
        // Ticks become seconds by the file's tempo events, so this has to come before the loop
        // that leaves the meta events out.
        midi.convertTimestampTicksToSeconds();
        for (int t = 0; t < midi.getNumTracks(); ++t)
            for (const auto* e : *midi.getTrack (t))
                if (!e->message.isMetaEvent())
                    events.push_back (
                        { e->message.getTimeStamp(), juce::MemoryBlock (e->message.getRawData(), (size_t) e->message.getRawDataSize()) });
        // Merges the tracks into one time line. The stable sort keeps file order for equal times,
        // so a note-off written ahead of a note-on at the same moment stays ahead.
        std::stable_sort (events.begin(), events.end(), [] (const Timed& a, const Timed& b) { return a.seconds < b.seconds; });
    }

    if (const auto* text = find (options, "keys"))
    {
        for (const auto& token : juce::StringArray::fromTokens (*text, " ,", ""))
        {
            if (token.isEmpty())
                continue;
            // For "60+@0.5" at is 3 and head is "60+", which gives note 60, on, at 0.5 s. The test
            // at < 2 refuses a missing @ (-1) as well as a head too short for a digit and a sign.
            const int at = token.indexOfChar ('@');
            const auto head = token.substring (0, at);
            if (at < 2 || !(head.endsWithChar ('+') || head.endsWithChar ('-')) ||
                !head.dropLastCharacters (1).containsOnly ("0123456789") || head.dropLastCharacters (1).isEmpty() ||
                head.dropLastCharacters (1).getIntValue() > 127)
                throw MidiUsageError (("--keys: \"" + token + "\" is not NOTE+@SECONDS or NOTE-@SECONDS (note 0-127)").toStdString());
            keys.push_back (
                { secondsOf (token.substring (at + 1), token), head.dropLastCharacters (1).getIntValue(), head.endsWithChar ('+') });
        }
        std::stable_sort (keys.begin(), keys.end(), [] (const Key& a, const Key& b) { return a.seconds < b.seconds; });
    }

    if (const auto* p = find (options, "page"))
    {
        if (*p != "sound" && *p != "grains")
            throw MidiUsageError ("--page takes sound or grains");
        page = *p;
    }
    if (const auto* k = find (options, "keymode"))
    {
        if (*k != "play" && *k != "chord")
            throw MidiUsageError ("--keymode takes play or chord");
        keymode = *k == "chord" ? 1 : 0;
    }
    chopTrack = track (options, "chop-track");
    padTrack = track (options, "pad-track");
    armed = track (options, "armed");
    if ((chopTrack >= 0) + (padTrack >= 0) + (armed >= 0) > 1)
        throw MidiUsageError ("--chop-track, --pad-track and --armed exclude each other");
    midiTake = find (options, "midi-take") != nullptr;
    takeNotes = find (options, "take-notes") != nullptr;
}

void MidiInput::apply (SkyvendaleProcessor& p) const
{
    // Without --page both flags keep what the caller set; with it one page is shown and the other
    // hidden.
    if (page.isNotEmpty())
    {
        p.sounds.setGrainsPageShown (page == "grains");
        p.pads.setSoundPageShown (page == "sound");
    }
    if (keymode >= 0)
    {
        auto* q = p.parameters.getParameter ("keymode");
        q->setValueNotifyingHost (q->convertTo0to1 ((float) keymode));
    }
    p.pads.setChopTrack (chopTrack);
    p.pads.setPadTrack (padTrack);
    p.takes.armMidiTrack (armed);
    p.takes.setRecordingMode (midiTake);
    if (takeNotes)
        p.takes.startNoteTake();
}

void MidiInput::beforeBlock (SkyvendaleProcessor& p, juce::int64 start, int n, double rate, juce::MidiBuffer& midi)
{
    // An event goes into the first block that ends after it. With start 512, n 512 and rate 48000,
    // end is 0.02133 s, and an event at 0.015 s lands at 720 - 512 = 208. The clamp keeps an
    // offset that rounding pushed over an edge inside the block.
    const double end = (double) (start + n) / rate;
    for (; nextEvent < events.size() && events[nextEvent].seconds < end; ++nextEvent)
    {
        const auto& e = events[nextEvent];
        const int offset = juce::jlimit (0, n - 1, (int) (e.seconds * rate) - (int) start);
        midi.addEvent (e.bytes.getData(), (int) e.bytes.getSize(), offset);
    }
    // pressKey gets no sample offset, so a key's time picks the block and nothing finer.
    for (; nextKey < keys.size() && keys[nextKey].seconds < end; ++nextKey)
        p.pads.pressKey (keys[nextKey].note, keys[nextKey].on);
    if (padTrack >= 0)
        p.pads.panelTicked();  // the panel's timer keeps running
    p.takes.dropBlockEvents(); // what the armed track got in this block alone
}

void MidiInput::afterBlock (SkyvendaleProcessor& p, juce::int64 start, double rate)
{
    auto at = [start, rate] (double offset) { return ((double) start + offset) / rate; };

    // Compares with the keys held after the previous block, so a key pressed and released within
    // one block leaves no entry here.
    for (int k = 0; k < 128; ++k)
        if (p.pads.heldKeys().test ((size_t) k) != heldSeen.test ((size_t) k))
            keep (heldChanges, object ({ { "time", at (0.0) }, { "note", k }, { "held", p.pads.heldKeys().test ((size_t) k) } }));
    heldSeen = p.pads.heldKeys();

    for (const auto& e : p.pads.liveKeys())
        keep (keyEvents, object ({ { "time", at (e.time) }, { "note", e.note }, { "velocity", e.velocity }, { "on", e.on } }));
    for (const auto& hit : p.pads.takePadHits())
        keep (padHits, object ({ { "time", at (0.0) }, { "pad", hit.pad }, { "velocity", hit.velocity } }));
    for (const auto& e : p.takes.gatheredEvents())
    {
        keep (armedNotes, object ({ { "time", at (e.time) }, { "note", e.note }, { "velocity", e.velocity }, { "on", e.on } }));
    }
    SkyvendaleProcessor::TakeEvent taken; // once the song stage stamps them into the take's ring
    // Empties the ring even when the list is full. These entries carry a beat where the gathered
    // ones above carry a time.
    while (p.takes.popEvent (taken))
        keep (armedNotes, object ({ { "beat", taken.time }, { "note", taken.note }, { "velocity", taken.velocity }, { "on", taken.on } }));
    SkyvendaleProcessor::TakeNote note;
    while (p.takes.nextTakeNote (note))
        keep (takeNoteList,
              object ({ { "time", (double) note.time / rate }, { "note", note.note }, { "velocity", note.velocity }, { "on", note.on } }));
    // Copied over, not added up: the report holds the counters as they stood after the last block.
    grainsNotes = p.sounds.grainSynth().noteOnCount.load();
    trackSynthNotes = p.sounds.trackSynth().noteOnCount.load();
}

juce::var MidiInput::report (const SkyvendaleProcessor& p) const
{
    juce::Array<juce::var> held;
    for (int k = 0; k < 128; ++k)
        if (p.pads.heldKeys().test ((size_t) k))
            held.add (k);
    return object ({ { "heldKeys", held },
                     { "heldChanges", heldChanges },
                     { "keyEvents", keyEvents },
                     { "padHits", padHits },
                     { "blockEvents", armedNotes },
                     { "takeNotes", takeNoteList },
                     { "grainsNoteOns", grainsNotes },
                     { "trackSynthNoteOns", trackSynthNotes } });
}
} // namespace sv::host
