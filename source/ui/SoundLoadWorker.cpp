/*
 * Turns a picked file or a recorded take into a sound on the processor in two stages: a counted
 * worker job reads and cuts, then a posted call on the message thread publishes the result and
 * reports back. The counter in calls ties the stages together: each request takes the next number,
 * and a posted call that finds another number there publishes nothing. A take is saved before that
 * check, so its recording stays even when it is overtaken.
 */
#include "ui/SoundLoadWorker.h"

#include "plugin/ProcessorWorkers.h"
#include "song/files/AppFolder.h"
#include "ui/Guarded.h"
#include "ui/pages/sound/VoiceCapture.h"

namespace sv::ui
{
namespace
{
    /** What the worker read, handed to the posted call. */
    struct Prepared
    {
        // Only the member for the request's kind gets filled; publish() switches on the same kind
        // and leaves the rest alone.
        sv::song::PreparedSample sample;
        sv::song::PreparedInstrument instrument;
        sv::song::PreparedChops chops;
        sv::grains::SourcePtr grains;
    };

    void prepare (const SoundRequest& request, Prepared& out)
    {
        switch (request.kind)
        {
            case SoundKind::userSample:
                out.sample = sv::song::prepareUserSample (request.file);
                break;
            case SoundKind::samplerInstrument:
                out.instrument = sv::song::prepareInstrument (request.file);
                break;
            case SoundKind::vocalChops:
                out.chops = sv::song::prepareChops (request.file, request.key);
                break;
            case SoundKind::grainsSound:
                out.grains = sv::grains::load (request.file, request.tempo);
                break;
        }
    }

    // Runs on the message thread and moves the data out of prepared, so it can be called only once
    // for each Prepared.
    SoundLoaded publish (SkyvendaleProcessor& p, const SoundRequest& request, Prepared& prepared)
    {
        SoundLoaded result;
        result.kind = request.kind;
        switch (request.kind)
        {
            case SoundKind::userSample:
                // A null sound means there is nothing to publish. Leaving before samplerOff()
                // keeps the sampler as it was.
                if (prepared.sample.sound == nullptr)
                    break;
                if (request.samplerOffFirst)
                    p.sounds.samplerOff();
                p.sounds.publishSample (request.file, std::move (prepared.sample));
                result.loaded = true;
                break;
            case SoundKind::samplerInstrument:
                result.loaded = p.sounds.publishInstrument (std::move (prepared.instrument));
                break;
            case SoundKind::vocalChops:
                result.chops = p.sounds.publishChops (std::move (prepared.chops));
                result.loaded = result.chops > 0;
                break;
            case SoundKind::grainsSound:
                result.loaded = p.sounds.publishGrainSound (std::move (prepared.grains));
                break;
        }
        return result;
    }
} // namespace

void loadSoundOnWorker (SkyvendaleProcessor& processor, SoundRequest request, const LoadCalls& calls,
                        std::function<void (const SoundLoaded&)> done)
{
    // Numbered at the call, not when the worker starts, so the order of the user's picks decides.
    // With the counter at 4, two quick picks get 5 and 6; the first then finds 6 and stops.
    // Without a counter, nothing overtakes a load.
    const unsigned call = calls != nullptr ? ++*calls : 0u;
    auto* target = &processor;
    sv::plugin::launchCounted (processor,
                               [target, request, calls, call, done = std::move (done)]
                               {
                                   // Skips the read altogether. An overtaken load ends silently,
                                   // here and at the second check: done isn't called.
                                   if (calls != nullptr && calls->load() != call)
                                       return; // a newer load started before this one was read
                                   // The posted lambda's captures are const, but through a shared
                                   // pointer publish() can still move the contents out, and
                                   // copying the callback doesn't copy the audio.
                                   auto prepared = std::make_shared<Prepared>();
                                   prepare (request, *prepared);
                                   // Still counted in jobs here, so the processor outlives this post.
                                   sv::plugin::postToProcessor (*target,
                                                                [request, calls, call, done, prepared] (SkyvendaleProcessor& p)
                                                                {
                                                                    // Checked again because another pick may have come
                                                                    // during the read. New numbers are given on the
                                                                    // message thread too, so none can slip in between
                                                                    // this check and the publish.
                                                                    if (calls != nullptr && calls->load() != call)
                                                                        return;
                                                                    guarded ("a sound's load",
                                                                             [&]
                                                                             {
                                                                                 const auto result = publish (p, request, *prepared);
                                                                                 if (done)
                                                                                     done (result);
                                                                             });
                                                                });
                               });
}

void chopTakeOnWorker (SkyvendaleProcessor& processor, VoiceTake take, bool standalone, const LoadCalls& calls,
                       std::function<void (const juce::String&)> told)
{
    const unsigned call = calls != nullptr ? ++*calls : 0u;
    const auto folder = sv::song::appFolder().getChildFile ("Recordings");
    const auto when = juce::Time::getCurrentTime();
    auto* target = &processor;
    sv::plugin::launchCounted (
        processor,
        [target, take = std::move (take), standalone, folder, when, calls, call, told = std::move (told)]() mutable
        {
            // Posts step to the message thread and passes the sentence it returns to told. A
            // std::function has to be copyable, so the chops below travel in a shared pointer.
            const auto tell = [target, told] (std::function<juce::String (SkyvendaleProcessor&)> step)
            {
                sv::plugin::postToProcessor (*target,
                                             [told, step] (SkyvendaleProcessor& p)
                                             {
                                                 guarded ("Chop my vocal",
                                                          [&]
                                                          {
                                                              const auto sentence = step (p);
                                                              if (told)
                                                                  told (sentence);
                                                          });
                                             });
            };
            auto& audio = *take.audio;
            const auto verdict = judgeCapture (take.count, take.rate, capturePeak (audio, take.count), standalone);
            // A sentence here is a refusal: the take is neither saved nor cut.
            if (verdict.sentence.isNotEmpty())
            {
                tell ([sentence = verdict.sentence] (SkyvendaleProcessor&) { return sentence; });
                return;
            }
            audio.applyGain (verdict.gain);
            const auto file = saveRecording (folder, audio, take.rate, when);
            // audio refers into the buffer let go here and can't be used below; the chops are cut
            // from the saved file.
            take.audio.reset();
            // An unsaved take leaves nothing to chop, and is told as no syllables.
            auto chops = std::make_shared<sv::song::PreparedChops> (
                file == juce::File() ? sv::song::PreparedChops{} : sv::song::prepareChops (file, target->sounds.chopKey()));
            tell (
                [chops, calls, call] (SkyvendaleProcessor& p)
                {
                    if (calls != nullptr && calls->load() != call)
                        return chopsSentence ((int) chops->layers.size()); // a newer choice plays; this take stays saved
                    const int n = p.sounds.publishChops (std::move (*chops));
                    // A take that gave no chops leaves the key mode alone.
                    if (n > 0)
                        keyModeToPlay (p);
                    return chopsSentence (n);
                });
        });
}

void keyModeToPlay (SkyvendaleProcessor& processor)
{
    if (auto* mode = processor.parameters.getParameter ("keymode"))
    {
        // The begin and end calls frame the change as one edit for the host and have to stay
        // paired. The host is notified with a normalised value, so the parameter's own 0 is
        // converted first.
        mode->beginChangeGesture();
        mode->setValueNotifyingHost (mode->convertTo0to1 (0.0f));
        mode->endChangeGesture();
    }
}
} // namespace sv::ui
