/*
 * Loads, rebuilds and refines the sample library and keeps its files on disk in step with it. Two
 * members carry the state: heard, the listening results by sample path, and toHear, the samples
 * still waiting. startUp fills both from disk, rescan replaces the library and the queue, and
 * listenSlice takes samples off the back of the queue, records each result and corrects the
 * library. Changes to the job's library go through modifyLibrary, and the counts shown in the
 * job's status are published afterwards.
 */
#include "song/work/LibraryUpkeep.h"

#include "base/JsonText.h"
#include "base/SafeFile.h"
#include "song/work/SongJobWork.h"

#include <cmath>

namespace sv::song::inline work
{
namespace
{
    juce::File heardFile (const juce::File& app)
    {
        return app.getChildFile ("sample-heard.json");
    }
    juce::File toHearFile (const juce::File& app)
    {
        return app.getChildFile ("sample-to-hear.json");
    }
    juce::File indexFileIn (const juce::File& app)
    {
        return app.getChildFile ("library-v6.json");
    }

    // Text, arrays, missing values and non-finite numbers all give the fallback, so a damaged
    // cache cannot put a NaN into a range check or a cast.
    double numberOf (const juce::var& v, double fallback = 0.0)
    {
        const double d = (v.isInt() || v.isInt64() || v.isDouble() || v.isBool()) ? (double) v : fallback;
        return std::isfinite (d) ? d : fallback;
    }

    // A missing or unreadable file gives a void var, which is neither an object nor an array, so
    // callers treat it as no cache at all.
    juce::var readJson (const juce::File& file)
    {
        juce::var parsed;
        if (!file.existsAsFile() || readJsonFile (file, parsed).failed())
            return {};
        return parsed;
    }

    bool writeOneLine (const juce::File& file, const juce::var& value)
    {
        return replaceFileAtomically (file, juce::JSON::toString (finiteJson (value), true) + "\r\n");
    }

    // Such a file has its place from its name alone, so listenSlice corrects or removes an entry
    // for it instead of adding one.
    bool isLoopWithTempo (const LibraryEntry& e)
    {
        return e.kind == SampleKind::loop && e.bpm > 0;
    }
} // namespace

juce::var LibraryUpkeep::heardToJson (const HeardRecords& records)
{
    // The var below takes shared ownership of the raw object, so it is never deleted by hand.
    auto* o = new juce::DynamicObject();
    juce::var root (o);
    for (auto& [path, h] : records)
    {
        // An empty string is not a valid property name.
        if (path.isEmpty())
            continue;
        // heardFromJson reads these six by position, so new fields belong at the end. The kinds
        // are stored as enum numbers: reordering either enum changes the meaning of saved files.
        o->setProperty (juce::Identifier (path), juce::Array<juce::var>{ h.size, (int) h.kind, (int) h.loopKind, h.bpm, h.key, h.minor });
    }
    return root;
}

HeardRecords LibraryUpkeep::heardFromJson (const juce::var& json)
{
    HeardRecords out;
    auto* o = json.getDynamicObject();
    if (o == nullptr)
        return out;
    for (auto& property : o->getProperties())
    {
        auto* a = property.value.getArray();
        // Anything but a list of six or more values is skipped; the other records still load.
        if (a == nullptr || a->size() < 6)
            continue;
        Library::Heard h;
        // Limited before the cast, since converting a double outside the 64-bit range is
        // undefined. 9.0e18 lies just under that type's maximum of about 9.22e18.
        h.size = (juce::int64) juce::jlimit (-1.0, 9.0e18, numberOf (a->getReference (0)));
        // Kept inside the enum whatever the file says: a number that is too high becomes the last
        // kind, and a value that is not a number counts as 8 before the same limit.
        h.kind = (SampleKind) (int) juce::jlimit (0.0, numSampleKinds - 1.0, numberOf (a->getReference (1), 8));
        h.loopKind = (LoopKind) (int) juce::jlimit (0.0, numLoopKinds - 1.0, numberOf (a->getReference (2)));
        h.bpm = numberOf (a->getReference (3));
        // Keys run from 0 to 11 and -1 means none, which is also the fallback; a stored 14 becomes
        // 11.
        h.key = (int) juce::jlimit (-1.0, 11.0, numberOf (a->getReference (4), -1));
        h.minor = numberOf (a->getReference (5)) != 0.0;
        out[property.name.toString()] = h;
    }
    return out;
}

void LibraryUpkeep::startUp (SongJob& job)
{
    const auto app = work.appFolder();
    work.taste().load (Taste::fileIn (app));
    // The saved ratings live in the taste file, so the job gets its own copy of each one here.
    for (auto& [key, rating] : work.taste().trackRatings())
        job.setRating (key, rating);
    work.sampleFeatures() = SampleFeatures::load (SampleFeatures::fileIn (app));

    if (auto parsed = readJson (heardFile (app)); parsed.isObject())
        heard = heardFromJson (parsed);

    // Pairs keep their saved order, so the next sample to hear is still the last one. Items with
    // fewer than two values are passed over.
    const auto queued = readJson (toHearFile (app));
    if (auto* list = queued.getArray())
        for (auto& item : *list)
            if (auto* pair = item.getArray(); pair != nullptr && pair->size() >= 2)
                toHear.emplace_back (pair->getReference (0).toString(), pair->getReference (1).toString());

    // No index yet: the library stays empty and nothing is published until a rescan or a slice.
    const auto index = readJson (indexFileIn (app));
    if (!index.isArray())
        return;
    // Parsed before modifyLibrary is entered, so only the quick move of the entries happens inside
    // it.
    auto library = Library::fromJson (index);
    work.modifyLibrary (job, [&] (Library& l) { l.entries = std::move (library.entries); });
    publishCounts (job);
}

void LibraryUpkeep::rescan (SongJob& job, const juce::Array<juce::File>& roots)
{
    Library fresh;
    for (auto& root : roots)
    {
        // Stopping early, at the cap or because the job is ending, still saves and installs what
        // was found so far.
        if ((int) fresh.entries.size() >= maxEntries || job.shouldExit())
            break;
        if (!root.isDirectory())
            continue;
        for (auto& file : libraryAudioFiles (root))
        {
            // Checked again for each file, because a single root can reach the cap by itself.
            if ((int) fresh.entries.size() >= maxEntries)
                break;
            // The earlier listening records go in with each file, while files still to be heard
            // are collected in fresh.unheard.
            takeLibraryFile (fresh, file, root, heard);
        }
    }

    // The new queue replaces the old one outright. This and the save below must come before fresh
    // is moved from.
    toHear = fresh.unheard;
    fresh.save (indexFileIn (work.appFolder()));
    saveHeard();

    work.modifyLibrary (job, [&] (Library& l) { l = std::move (fresh); });
    // the counts go first: the scan ending beside the old counts would read as everything heard
    publishCounts (job);
    // Cleared only at the very end, once the library and its counts are both in place.
    job.withLock ([&] (SongJob::EditArgs&, SongJob::Status& status) { status.scanning = false; });
}

bool LibraryUpkeep::listenSlice (SongJob& job)
{
    // Returns before the save below, so idle calls with an empty queue do not write files again
    // and again.
    if (toHear.empty())
        return false;

    const auto ears = Library::programEars();
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) sliceMs;
    // Counts only the files that use up the slice's allowance: tempo corrections and files without
    // a named tempo. Missing files and confirmed names are held back by the time limit alone.
    int counted = 0;
    // The clock is looked at between files, so one slow file can carry a slice past its 300 ms.
    while (!toHear.empty() && !job.shouldExit() && juce::Time::getMillisecondCounter() < deadline && counted < sliceFiles)
    {
        // Copied, not referenced, because the next line destroys the queue's last element.
        const auto [path, rootPath] = toHear.back();
        toHear.pop_back();
        // A juce::File must be given an absolute path; anything else from the saved queue becomes
        // an empty file and is handled as missing below.
        const juce::File file (juce::File::isAbsolutePath (path) ? path : juce::String());
        const juce::File root (juce::File::isAbsolutePath (rootPath) ? rootPath : juce::String());
        // What the file's name and folder claim, worked out before listening so the two can be
        // compared.
        const auto named = file != juce::File() ? Library::parse (file, root) : LibraryEntry();
        const bool isNamed = isLoopWithTempo (named);

        // A file that has gone gets no listening record, and an entry that came from its name is
        // withdrawn.
        if (file == juce::File() || !file.existsAsFile())
        {
            if (isNamed)
                work.modifyLibrary (job, [&] (Library& l) { l.replace (path, nullptr); });
            continue;
        }

        LibraryEntry entry;
        bool ok = false;
        // An exception while listening counts as a failed check, so one bad file does not end the
        // slice.
        try
        {
            ok = Library::checkLabel (file, root, entry, ears);
        }
        catch (...)
        {
            ok = false;
        }

        // Recorded even after a failure, then with just the size and the default fields, so the
        // attempt itself is remembered.
        Library::Heard record;
        record.size = std::max ((juce::int64) 0, file.getSize());
        if (ok)
        {
            record.kind = entry.kind;
            record.loopKind = entry.loopKind;
            record.bpm = entry.bpm;
            record.key = entry.key;
            record.minor = entry.minor;
        }
        heard[path] = record;

        if (isNamed)
        {
            // A name saying 120 and a check finding 122 replaces the entry and counts; a check
            // that also finds 120 leaves the library alone and does not count.
            if (ok && !(entry.bpm == named.bpm))
            {
                work.modifyLibrary (job, [&] (Library& l) { l.replace (path, &entry); });
                ++counted;
            }
            else if (!ok)
            {
                work.modifyLibrary (job, [&] (Library& l) { l.replace (path, nullptr); });
            }
        }
        else
        {
            // Counts whether or not the check succeeded, but only a success adds an entry.
            ++counted;
            if (ok)
                work.modifyLibrary (job, [&] (Library& l) { l.entries.push_back (entry); });
        }
        ++heardSinceSave;
    }

    // Saving for every slice would rewrite large files constantly, so it waits for 1500 heard
    // files or an empty queue. Index, records and queue are written together: after a sudden end,
    // files heard since then are still in the saved queue and are heard again.
    if (toHear.empty() || heardSinceSave >= saveEvery)
    {
        work.jobLibrary().save (indexFileIn (work.appFolder()));
        saveHeard();
    }
    publishCounts (job);
    return !toHear.empty();
}

void LibraryUpkeep::saveHeard()
{
    const auto app = work.appFolder();
    writeOneLine (heardFile (app), heardToJson (heard));
    // Each pair is written as sample, then root, the order startUp reads.
    juce::Array<juce::var> queue;
    for (auto& [path, root] : toHear)
        queue.add (juce::Array<juce::var>{ path, root });
    writeOneLine (toHearFile (app), queue);
    heardSinceSave = 0;
}

void LibraryUpkeep::publishCounts (SongJob& job)
{
    const auto& library = work.jobLibrary();
    int tonal = 0;
    // Counts loops that are not drums and have both a key and a tempo; key 0 is a real key, hence
    // the test for 0 or more.
    for (auto& e : library.entries)
        tonal += (e.kind == SampleKind::loop && e.loopKind != LoopKind::drums && e.key >= 0 && e.bpm > 0) ? 1 : 0;
    const int count = (int) library.entries.size();
    const int queued = (int) toHear.size();
    // The totals are worked out beforehand, so the lock is held for three assignments and readers
    // see them change together.
    job.withLock (
        [&] (SongJob::EditArgs&, SongJob::Status& status)
        {
            status.libraryCount = count;
            status.tonalLoopCount = tonal;
            status.toHearCount = queued;
        });
}
} // namespace sv::song::work
