#pragma once

// The once-per-process release check: one GET of the release feed on a thread of its own, the reply
// read as untrusted input (status 200 only, at most 1 MiB in pieces, 20 s after connecting, redirects
// followed by hand only within the feed's own scheme, host and port). Only "tag_name" is read; nothing
// from the reply is stored or run. Every failure is silent.

#include "services/CancellableRequest.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace sv::update
{
/** The build that is running; a release is offered only when its build number is greater. */
inline constexpr int runningBuild = 212;

/** The release feed's latest-release endpoint and the page "Download the update" opens. Neither is
    ever taken from a reply. */
extern const char* const feedAddress;
extern const char* const downloadPage;

/** The leading decimal number of the part after the tag's last "." (the whole tag without one):
    leading blanks skipped, an optional sign, digits up to the first non-digit; none gives 0. A number
    of more than 9 digits gives -1, which no check accepts. */
int buildOf (const juce::String& tag);

/** The reply's "tag_name" as text; empty when the body does not parse or lacks the key. */
juce::String tagOf (const juce::String& body);

/** True for a tag beginning with a lower-case "v" whose build is newer than the running one and not
    the one the user skipped. */
bool isWorthOffering (const juce::String& tag, int skipped);

struct Feed
{
    juce::String address{ feedAddress };
    int connectTimeoutMs = 8000;
    int totalLimitMs = 20000; // the whole reply, counted once the connection is open
    int maxRedirects = 5;
    int maxBytes = 1 << 20;
};

/** One check on its own thread. Found gets the tag of a release worth offering, on the check's thread;
    it is not called at all otherwise. Destroying the checker stops a running request at once. */
class Checker : private juce::Thread
{
public:
    using Found = std::function<void (const juce::String& tag)>;

    Checker (Feed feed, std::function<int()> skippedBuild, Found found);
    ~Checker() override;

    void start();
    bool isFinished() const noexcept { return finished.load(); }

    /** The request alone, on the calling thread: the latest tag, or empty on any failure. */
    juce::String fetchTag();

private:
    void run() override;

    const Feed feed;
    const std::function<int()> skippedBuild;
    const Found found;
    std::atomic<bool> finished{ false };
    std::atomic<bool> cancelled{ false };
    http::CancellableRequest request; // the stream being read, cancelled from the destructor
};

/** The feed the process's check asks; tests set it before the first editor opens. */
void setFeed (const Feed& feed);

/** The build the user chose to skip: "skipUpdate" in folder's "settings.json". A missing or unreadable
    file, a missing key and anything but a finite number in int range give 0. Any thread. */
int skippedBuildIn (const juce::File& folder);

/** Starts the process's one check (later calls do nothing and return false). folder is the app folder
    whose settings name a skipped build, read on the check's thread once a tag is in. The check belongs
    to a process-wide owner deleted at shutdown, which stops it, so no thread outlives the program's
    code. Found runs on the check's thread. */
bool checkOnce (const juce::File& folder, Checker::Found found);

/** Stops the process's check and forgets it was asked, so the next checkOnce starts another (tests). */
void resetForTests();
} // namespace sv::update
