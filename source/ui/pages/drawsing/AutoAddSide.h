#pragma once

// What the collector of drawn melodies reaches of the processor and the open song: the few operations
// it uses, so a host without an editor (svhost) can run one. A page context gives them through
// PageCollectorSide; svhost implements them over the processor.

#include "services/VoiceSnapshot.h"
#include "song/job/SongJobStatus.h"
#include "song/render/VocalStack.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <set>

namespace sv::ui
{
class PageContext;
}

namespace sv::ai
{
/** What a fitting worker may reach: valid for its whole run and for the steps it posts. */
class CollectorJobs
{
public:
    virtual ~CollectorJobs() = default;
    /** Runs step on the message thread while the processor lives (never once it has gone). Any thread. */
    virtual void postToProcessor (std::function<void (CollectorJobs&)> step) = 0;
    /** Queues file as a new track of the song (edit 30). Message thread. */
    virtual void addSungVocal (const juce::File& file, const juce::String& name, const juce::String& description, bool vocal,
                               const juce::String& kind, bool replace) = 0;
    /** Records path as the take file of a Draw & sing token. Message thread. */
    virtual void setDrawTakeFile (const juce::String& token, const juce::String& path) = 0;
};

/** The collector's side of the processor. Message thread unless said. */
class CollectorSide
{
public:
    virtual ~CollectorSide() = default;
    /** The song job's status as last copied. */
    virtual const sv::song::job::Status& status() const = 0;
    /** Copies the voice helper's snapshot when its counter moved past seen; false when it had not. */
    virtual bool copyVoiceSnapshot (sv::voice::Snapshot& copy, int& seen) = 0;
    /** The open song's folder; empty without one. */
    virtual juce::File songFolder() const = 0;
    /** Asks the helper for a job's version, saved to target. */
    virtual void fetchVoiceVersion (const juce::String& job, int version, const juce::File& target) = 0;
    /** Version keys ("job/version") handed to a fitting worker, and those asked of the helper. */
    virtual std::set<juce::String>& collectedVersions() = 0;
    virtual std::set<juce::String>& requestedVersions() = 0;
    /** A copy of token's merge record; empty when there is none. */
    virtual std::optional<sv::song::stack::DrawnMerge> drawnMerge (const juce::String& token) const = 0;
    /** Forgets token's merge record. */
    virtual void dropDrawnMerge (const juce::String& token) = 0;
    /** Runs work on a counted worker; false when none could start. */
    virtual bool launchCounted (std::function<void (CollectorJobs&)> work) = 0;
};

/** The collector's side over a page context, forwarding each operation to it. */
class PageCollectorSide final : public CollectorSide
{
public:
    explicit PageCollectorSide (sv::ui::PageContext& pages) : context (pages) {}

    const sv::song::job::Status& status() const override;
    bool copyVoiceSnapshot (sv::voice::Snapshot& copy, int& seen) override;
    juce::File songFolder() const override;
    void fetchVoiceVersion (const juce::String& job, int version, const juce::File& target) override;
    std::set<juce::String>& collectedVersions() override;
    std::set<juce::String>& requestedVersions() override;
    std::optional<sv::song::stack::DrawnMerge> drawnMerge (const juce::String& token) const override;
    void dropDrawnMerge (const juce::String& token) override;
    bool launchCounted (std::function<void (CollectorJobs&)> work) override;

private:
    sv::ui::PageContext& context;
};
} // namespace sv::ai
