#include "ui/pages/voice/VoicePaintRules.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::voicepage
{
namespace
{
    // Halves to even, as the bars and seconds are shown.
    int rounded (double v)
    {
        return (int) std::nearbyint (v);
    }

    juce::String lines (int n, const char* one, const char* many)
    {
        return juce::String (n) + (n == 1 ? one : many);
    }
} // namespace

PaintedLine paceHint (int lyricLines, double seconds, double bpm, int mode, bool demo)
{
    const int l = lyricLines;
    const double s = seconds;
    const double bar = 240.0 / std::max (bpm, 40.0);
    const double m = mode == 0 ? 1.0 : 2.0;
    const double perLine = l > 0 ? (s / bar) / l : 99.0;
    const int bars = rounded (s / std::max (bar, 0.01));
    const bool judged = l > 0 && s > 0.0 && !demo;

    const bool tooFast = judged && mode == 0 && perLine < m - 0.01;
    const bool rapPace = judged && !tooFast && perLine < 2.0 * m - 0.01;
    const bool tooFew = judged && mode == 0 && perLine > 6.0;

    PaintedLine out;
    out.tone = tooFast ? Tone::red : (rapPace || tooFew) ? Tone::amber : Tone::dim;
    out.medium = tooFast;
    if (mode == 1)
        out.text = "Your words (optional): only used to check how many of them come through";
    else if (l == 0)
        out.text = "Type your words: one line per phrase (about 2 bars each for rap, 4 for singing).";
    else if (tooFast)
    {
        const auto keep = (juce::int64) std::trunc (s / (m * bar));
        out.text = juce::String (l) + " lines need at least " + juce::String (rounded (l * m)) + " bars; this part is " +
                   juce::String (bars) + ". Keep " + juce::String (std::max ((juce::int64) 1, keep)) + (keep < 2 ? " line" : " lines") +
                   " or pick a longer part";
    }
    else if (rapPace)
        out.text = juce::String (l) + " lines in " + juce::String (bars) + " bars: rap pace. For slow sung lines, pick a longer part";
    else if (tooFew)
        out.text = lines (l, " line", " lines") + " for " + juce::String (bars) +
                   " bars: too few words, the singer will stretch or repeat them. Write about " +
                   juce::String (std::max (l + 1, bars / 2)) + " lines, or pick a shorter part";
    else
        out.text = lines (l, " line", " lines") + " in " + juce::String (bars) + " bars: room for every word";
    return out;
}

PaintedLine takeLine (const TakeLineInputs& in)
{
    PaintedLine out;
    if (in.recording)
    {
        const double start = in.recordFrom + 240.0 / std::max (in.bpm, 40.0);
        out.tone = Tone::recording;
        out.medium = true;
        if (in.position < start)
            out.text = "COUNT-IN...";
        else
            out.text = juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x8f  RECORDING ")) + juce::String (rounded (in.position - start)) +
                       " / " + juce::String (rounded (in.recordUntil - start)) + " s";
        return out;
    }
    if (in.takeNote.isNotEmpty())
    {
        out.text = in.takeNote;
        out.tone = in.takeNote.startsWith ("Your take") ? Tone::text : Tone::red;
        return out;
    }
    out.text =
        in.hasInput ? "Rap or sing the lines over the section" : "Record in your DAW from the section's first bar, then drop it here";
    return out;
}

const sv::voice::Job* shownJob (const sv::voice::Snapshot& snapshot)
{
    return snapshot.jobs.empty() ? nullptr : &snapshot.jobs.front();
}

bool jobUnderWay (const sv::voice::Job& job)
{
    return job.state == "queued" || job.state == "running";
}

juce::String statusTitle (bool connected, const sv::voice::Job* job)
{
    if (!connected)
        return "VOICE HELPER ISN'T RUNNING";
    if (job == nullptr)
        return "READY";
    if (job->state == "done")
        return "READY: " + job->title.toUpperCase();
    if (job->state == "error")
        return "SOMETHING WENT WRONG";
    if (job->state == "cancelled")
        return "STOPPED";
    if (job->state == "queued")
        return "WAITING FOR THE ONE BEFORE";
    return "SINGING: " + job->title.toUpperCase();
}

juce::String elapsedText (bool connected, const sv::voice::Job* job, double now)
{
    // A job the helper gave no time, or one from a clock ahead of ours, has nothing true to show.
    if (!connected || job == nullptr || !jobUnderWay (*job) || !(job->created > 0.0) || job->created > now)
        return {};
    const auto e = (juce::int64) std::floor (now - job->created);
    return juce::String (e / 60) + ":" + juce::String (e % 60).paddedLeft ('0', 2);
}

int stageIndex (const std::vector<std::pair<juce::String, juce::String>>& stages, const juce::String& stage)
{
    for (int i = (int) stages.size() - 1; i >= 0; --i)
        if (stages[(size_t) i].first == stage)
            return i;
    return -1;
}

WaveMotion waveMotion (const sv::voice::Snapshot& snapshot)
{
    const auto* job = shownJob (snapshot);
    if (job == nullptr)
        return {};
    if (snapshot.connected && jobUnderWay (*job))
    {
        const int k = std::max (0, stageIndex (snapshot.stages, job->stage));
        // A helper with many stages would otherwise push the wave out of its band.
        return { std::min (1.0f, 0.25f + 0.12f * (float) k), 2.4f };
    }
    return { job->state == "done" ? 0.55f : 0.08f, 0.5f };
}

std::vector<StageStep> stageSteps (const std::vector<std::pair<juce::String, juce::String>>& stages, const sv::voice::Job* job, int mode)
{
    const bool written = job != nullptr ? job->written : mode == 0;
    const bool clean = job != nullptr ? job->clean : true;
    const bool guide = job != nullptr && job->guide;
    const int current = job != nullptr ? stageIndex (stages, job->stage) : -1;

    std::vector<StageStep> steps;
    for (int s = 0; s < (int) stages.size(); ++s)
    {
        const auto& [id, helperLabel] = stages[(size_t) s];
        if (id == "voice" && written)
            continue;
        if (id == "clean" && (written || !clean))
            continue;
        StageStep step;
        step.stage = s;
        if (id == "sing")
            step.label = guide ? "Your take" : written ? "Singing" : "Melody";
        else if (id == "score")
            step.label = "Words & key";
        else if (id == "clean")
            step.label = "Clean up";
        else if (id == "voice")
            step.label = "Your voice";
        else if (id == "mix")
            step.label = "Mix";
        else
            step.label = helperLabel;
        step.done = job != nullptr && (job->state == "done" || (current >= 0 && s < current));
        step.active = job != nullptr && jobUnderWay (*job) && s == current;
        steps.push_back (step);
    }
    return steps;
}

PanelHint panelHint (const sv::voice::Job* job)
{
    if (job == nullptr)
        return { "Type your words, pick a part of your song and a voice, and press Create.", false };
    if (!job->results.empty() || job->state == "error" || job->state == "cancelled")
        return {};
    const auto& note = job->note;
    const bool laterRound = note.containsIgnoreCase ("round") && !note.containsIgnoreCase ("round 1:");
    const bool noneKept = note.contains (": ") && note.fromFirstOccurrenceOf (": ", false, false).trimStart().startsWith ("0 of");
    if (laterRound && noneKept)
        return { "No take so far sang your words clearly enough (a take is kept when most of your words come through), so it's "
                 "trying again. Few words for a long part makes this likely: Stop, add more lines (about one for every 2 bars) or "
                 "pick a shorter part, and create again.",
                 true };
    return { "Your versions appear here as each one is finished.", false };
}

bool statusLineShown (const sv::voice::Snapshot& snapshot)
{
    return snapshot.message.isNotEmpty() && (snapshot.jobs.empty() || snapshot.error || snapshot.sending);
}

juce::String helperExplanation (sv::ui::HelperPlatform platform, const juce::String& site)
{
    const auto notHere = [] (const char* system)
    {
        return juce::String (
                   "Brakkensol Voice, the voice helper, is for Macs with Apple Silicon (M1 or later) only. It isn't available for ") +
               system + ". Everything else in Brakkensol works as usual.";
    };
    switch (platform)
    {
        case sv::ui::HelperPlatform::appleSiliconMac:
            return "Voice needs Brakkensol Voice, the voice helper, running on this Mac (it does the singing; the plugin never does). Get "
                   "it at " +
                   site.trimCharactersAtEnd ("/") +
                   "/voices, open it, and this page finds it by itself. Everything else in Brakkensol works without it.";
        case sv::ui::HelperPlatform::intelMac:
            return "Brakkensol Voice, the voice helper, needs a Mac with Apple Silicon (M1 or later). This Mac has an Intel chip, so it "
                   "can't run it. Everything else in Brakkensol works as usual.";
        case sv::ui::HelperPlatform::windows:
            return notHere ("Windows");
        case sv::ui::HelperPlatform::linuxMachine:
            break;
    }
    return notHere ("Linux");
}
} // namespace sv::ui::voicepage
