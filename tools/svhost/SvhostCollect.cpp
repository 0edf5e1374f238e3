/*
 * Runs the collector of drawn melodies without an editor, by giving it adapters over the processor
 * and ticking it for a set time. HostSide answers the collector on the calling thread, while
 * HostJobs is what a launched worker receives and what its posted steps get in turn. Each turn of
 * the loop in collectDrawn refreshes the status copy, ticks the collector and then pumps messages.
 * The takes, merges and version sets live in the processor, so they outlast the adapters.
 */
#include "SvhostCollect.h"
#include "HostJson.h"

#include "plugin/HeadlessHost.h"
#include "plugin/ProcessorWorkers.h"
#include "ui/pages/drawsing/AutoAdd.h"
#include "ui/pages/drawsing/DrawSingRules.h"
#include "ui/pages/drawsing/DrawSingSendRules.h"

#include <mutex>
#include <stdexcept>

namespace svhost
{
namespace
{
    constexpr int tickMs = 33; // the editor's poll

    /** A fitting worker's reach over the processor. */
    class HostJobs final : public sv::ai::CollectorJobs
    {
    public:
        explicit HostJobs (SkyvendaleProcessor& p) : processor (p) {}

        // The step is moved into the closure and given a new HostJobs built on the processor it is
        // called with. Capturing this would be wrong, because a worker's HostJobs is a local that
        // can be gone before the step runs.
        void postToProcessor (std::function<void (sv::ai::CollectorJobs&)> step) override
        {
            sv::plugin::postToProcessor (processor,
                                         [step = std::move (step)] (SkyvendaleProcessor& p)
                                         {
                                             HostJobs jobs (p);
                                             step (jobs);
                                         });
        }
        void addSungVocal (const juce::File& file, const juce::String& name, const juce::String& description, bool vocal,
                           const juce::String& kind, bool replace) override
        {
            processor.song.addSungVocal (file, name, description, vocal, kind, replace);
        }
        // A second path for the same token replaces the first.
        void setDrawTakeFile (const juce::String& token, const juce::String& path) override { processor.takes.drawTakes()[token] = path; }

    private:
        SkyvendaleProcessor& processor;
    };

    /** The collector's side over the processor, its status copied once a tick as the editor's poll does. */
    class HostSide final : public sv::ai::CollectorSide
    {
    public:
        explicit HostSide (SkyvendaleProcessor& p) : processor (p) {}

        void poll() { polled = processor.song.getStatus(); }

        // The reference stays good for the life of this object, but what it shows changes at the
        // next poll.
        const sv::song::job::Status& status() const override { return polled; }
        // The lock covers both the comparison and the copy, so the counter and the contents belong
        // together. When seen already equals the counter, copy is left untouched and the result is
        // false. With seen at 4 and the counter at 6, the caller gets snapshot 6 and seen becomes
        // 6; number 5 is not delivered.
        bool copyVoiceSnapshot (sv::voice::Snapshot& copy, int& seen) override
        {
            const std::lock_guard<std::mutex> guard (processor.voice.lock);
            if (processor.voice.snapshot.counter == seen)
                return false;
            copy = processor.voice.snapshot;
            seen = copy.counter;
            return true;
        }
        // Whether a song is open comes from the polled copy, and without one the result is an
        // empty File.
        juce::File songFolder() const override { return polled.songOpen ? processor.song.songFolder() : juce::File(); }
        void fetchVoiceVersion (const juce::String& job, int version, const juce::File& target) override
        {
            processor.voice.fetch (job, version, target);
        }
        // This and the next method hand out the processor's own sets, so a change made through the
        // reference is a change to the processor's record.
        std::set<juce::String>& collectedVersions() override { return processor.takes.drawnCollected(); }
        std::set<juce::String>& requestedVersions() override { return processor.takes.drawnRequested(); }
        // Returns a copy, which stays usable after dropDrawnMerge has erased the entry; an unknown
        // token gives nullopt.
        std::optional<sv::song::stack::DrawnMerge> drawnMerge (const juce::String& token) const override
        {
            const auto& merges = processor.takes.drawnMerges();
            const auto found = merges.find (token);
            return found != merges.end() ? std::optional (found->second) : std::nullopt;
        }
        void dropDrawnMerge (const juce::String& token) override { processor.takes.drawnMerges().erase (token); }
        // The closure holds the processor and not this object, since HostSide is a local of
        // collectDrawn and a worker may still be running when that returns. HostJobs is built
        // inside the worker and lives as long as its work.
        bool launchCounted (std::function<void (sv::ai::CollectorJobs&)> work) override
        {
            auto& owner = processor;
            return sv::plugin::launchCounted (processor,
                                              [&owner, work = std::move (work)]
                                              {
                                                  HostJobs jobs (owner);
                                                  work (jobs);
                                              });
        }

    private:
        SkyvendaleProcessor& processor;
        sv::song::job::Status polled;
    };

    // Builds a voice request for one section and hands it to the voice client. An index for which
    // sectionAt finds nothing throws before anything is sent.
    void sing (SkyvendaleProcessor& p, const sv::song::job::Status& status, int index)
    {
        namespace ds = sv::ui::drawsing;
        const auto* section = ds::sectionAt (status, index);
        if (section == nullptr)
            throw std::runtime_error (("the song has no section " + juce::String (index)).toStdString());
        const auto name = juce::String::fromUTF8 (section->name.data(), (int) section->name.size());
        // nextInt64 is signed; the cast keeps all 64 bits, so a draw of -1 becomes
        // 18446744073709551615 and no draw is lost.
        const auto token = ds::tokenFrom ((juce::uint64) juce::Random::getSystemRandom().nextInt64());
        // These fields are filled by position, so their order must match the declaration. Start,
        // name, key and tempo all come from the same status copy and so agree with each other.
        auto request = ds::singRequest ({ juce::StringArray ("la"),
                                          {},
                                          ds::jobTag (ds::sectionStartSeconds (status, index), name, token),
                                          status.song.key,
                                          status.song.minor,
                                          status.song.bpm,
                                          true,
                                          {} });
        // The client's thread renders the section as the editor's sending does.
        request.sectionAudio = [&p, index] { return p.mastering.renderSectionForVoice (index, 1); };
        // The moved request still refers to p through sectionAudio, so the processor must outlive
        // it.
        p.voice.create (std::move (request));
    }

    juce::var lanesOf (const std::vector<sv::ai::AutoAdd::Pending>& lanes)
    {
        juce::Array<juce::var> list;
        for (const auto& lane : lanes)
            list.add (object ({ { "start", lane.start }, { "length", lane.length }, { "label", lane.label } }));
        return list;
    }
} // namespace

juce::var collectDrawn (SkyvendaleProcessor& p, double seconds, int singSection)
{
    HostSide side (p);
    // sing reads this status, which is default-constructed until the first poll.
    side.poll();
    p.voice.setPollWanted (true);
    if (singSection >= 0)
        sing (p, side.status(), singSection);

    sv::ai::AutoAdd collector;
    juce::Array<juce::var> perSecond;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    double nextSecond = 1000.0;
    // Time is read afresh from the clock on each turn instead of being added up from tickMs, so
    // slow ticks do not stretch the run. The loop ends once seconds is reached: a run of 3 records
    // the marks at 1 and 2.
    for (double now = 0.0; now < seconds * 1000.0; now = juce::Time::getMillisecondCounterHiRes() - started)
    {
        side.poll();
        collector.tick (side);
        if (now >= nextSecond)
        {
            perSecond.add (object (
                { { "second", (int) (nextSecond / 1000.0) }, { "status", collector.status }, { "lanes", lanesOf (collector.pending) } }));
            // Steps from the mark and not from now, which keeps the marks from drifting: a tick at
            // 1012 ms is recorded as second 1, and the next is due at 2000, not 2012.
            nextSecond += 1000.0;
        }
        // Work posted to this thread can run only while the message loop turns, so this is more
        // than a delay between ticks.
        sv::plugin::HeadlessHost::pumpMessages (tickMs);
    }

    // The last pump may have changed the song after the last poll, so the track list is read from
    // a new copy.
    side.poll();
    juce::Array<juce::var> tracks;
    for (const auto& track : side.status().trackInfos)
        tracks.add (track.name);
    // The object is reference-counted, and the var made from it in the return takes it over.
    auto takes = new juce::DynamicObject();
    for (const auto& [token, path] : p.takes.drawTakes())
        takes->setProperty (token, path);
    return object ({ { "seconds", perSecond }, { "tracks", tracks }, { "takes", juce::var (takes) } });
}
} // namespace svhost
