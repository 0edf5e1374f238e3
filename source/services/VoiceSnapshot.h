#pragma once

// What the voice client publishes: the helper's connection, its voices, stages and jobs, and the
// latest sentence of a command. Pages copy it whole under the client's lock.

#include <juce_core/juce_core.h>

#include <map>
#include <utility>
#include <vector>

namespace sv::voice
{
/** One finished version of a job. */
struct Result
{
    int n = 0;          // version number, 1 to 9
    juce::String vocal; // "/audio/" + job id + "/vocal_" + n + ".wav"
    juce::String heard; // at most 200 characters
    int words = 0;      // 0-100
    int key = 0;        // 0-100
};

/** One job of the helper's job list. */
struct Job
{
    juce::String id;    // 12 lower-case hexadecimal digits
    juce::String state; // "queued" and "running" mean not finished; at most 16 characters
    juce::String stage; // at most 20
    juce::String note;  // at most 80
    juce::String title; // at most 60
    juce::String error; // at most 400
    double created = 0.0;
    bool clean = true;
    bool guide = false;
    bool written = false;
    std::vector<Result> results;
};

struct Snapshot
{
    bool connected = false;
    juce::String status; // empty while connected, else why not
    juce::StringArray voices;
    juce::StringArray tracks;
    std::vector<std::pair<juce::String, juce::String>> stages; // (word, label)
    std::vector<Job> jobs;
    juce::String message; // the latest sentence of a command
    bool error = false;   // message reports a failure
    bool sending = false;
    std::map<juce::String, juce::File> fetched; // job id + "/" + version -> the saved file
    std::map<juce::String, juce::String> tags;  // job id -> the tag of the request that started it
    int counter = 0;                            // raised by every change
};

/** The whole snapshot as a JSON object with the records' own field names. */
juce::var toJson (const Snapshot& snapshot);
} // namespace sv::voice
