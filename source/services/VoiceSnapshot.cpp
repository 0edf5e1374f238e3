// The snapshot as JSON, for svtool and for anything that logs what the client published.

#include "services/VoiceSnapshot.h"

namespace sv::voice
{
namespace
{
    // An empty list becomes an empty JSON array, not a missing field, so a reader can loop over it
    // without a check.
    juce::var textList (const juce::StringArray& texts)
    {
        juce::Array<juce::var> list;
        for (auto& t : texts)
            list.add (t);
        return list;
    }

    // One job as an object with its results nested as an array, in the vector's order. The
    // property names are typed out by hand, so a field added to Job or Result shows up here only
    // when a line is added too.
    juce::var jobJson (const Job& job)
    {
        juce::Array<juce::var> results;
        for (auto& r : job.results)
        {
            // A DynamicObject is reference counted: the var made from it below takes ownership, so
            // no delete is needed.
            auto* o = new juce::DynamicObject();
            o->setProperty ("n", r.n);
            o->setProperty ("vocal", r.vocal);
            o->setProperty ("heard", r.heard);
            o->setProperty ("words", r.words);
            o->setProperty ("key", r.key);
            results.add (juce::var (o));
        }
        auto* o = new juce::DynamicObject();
        o->setProperty ("id", job.id);
        o->setProperty ("state", job.state);
        o->setProperty ("stage", job.stage);
        o->setProperty ("note", job.note);
        o->setProperty ("title", job.title);
        o->setProperty ("error", job.error);
        o->setProperty ("created", job.created);
        o->setProperty ("clean", job.clean);
        o->setProperty ("guide", job.guide);
        o->setProperty ("written", job.written);
        o->setProperty ("results", results);
        return juce::var (o);
    }
} // namespace

// Takes no lock itself, so pass a copy or hold the lock that guards the snapshot.
juce::var toJson (const Snapshot& s)
{
    juce::Array<juce::var> stages, jobs;
    // Stages are [word, label] pairs, not object properties, so their order and any repeated word
    // survive.
    for (auto& [word, label] : s.stages)
        stages.add (juce::Array<juce::var>{ word, label });
    for (auto& job : s.jobs)
        jobs.add (jobJson (job));
    auto* fetched = new juce::DynamicObject();
    // The key already joins job and version, such as "0123456789ab/2", and becomes one flat
    // property holding the full path as text.
    for (auto& [key, file] : s.fetched)
        fetched->setProperty (key, file.getFullPathName());
    auto* tags = new juce::DynamicObject();
    for (auto& [id, tag] : s.tags)
        tags->setProperty (id, tag);

    auto* o = new juce::DynamicObject();
    o->setProperty ("connected", s.connected);
    o->setProperty ("status", s.status);
    o->setProperty ("voices", textList (s.voices));
    o->setProperty ("tracks", textList (s.tracks));
    o->setProperty ("stages", stages);
    o->setProperty ("jobs", jobs);
    o->setProperty ("message", s.message);
    o->setProperty ("error", s.error);
    o->setProperty ("sending", s.sending);
    o->setProperty ("fetched", juce::var (fetched));
    o->setProperty ("tags", juce::var (tags));
    o->setProperty ("counter", s.counter);
    return juce::var (o);
}
} // namespace sv::voice
