#include "plugin/ProcessorWorkers.h"

namespace sv::plugin
{
bool launchCounted (SkyvendaleProcessor& processor, std::function<void()> work)
{
    auto* jobs = &processor.jobs;
    ++*jobs;
    const bool launched = juce::Thread::launch (
        [jobs, work = std::move (work)]
        {
            try
            {
                work();
            }
            catch (...) // out of memory for a long file: nothing is written, nothing is lost
            {
            }
            --*jobs; // the last step: the processor may be destroyed from here on
        });
    if (!launched)
        --*jobs;
    return launched;
}

void postToProcessor (SkyvendaleProcessor& processor, std::function<void (SkyvendaleProcessor&)> step)
{
    std::weak_ptr<bool> life = processor.alive;
    auto* target = &processor;
    juce::MessageManager::callAsync (
        [life, target, step = std::move (step)]
        {
            if (life.lock() != nullptr)
                step (*target);
        });
}

void tellUser (SkyvendaleProcessor& processor, const juce::String& text)
{
    postToProcessor (processor,
                     [text] (SkyvendaleProcessor& p)
                     {
                         if (p.onMessage)
                             p.onMessage (text);
                     });
}
} // namespace sv::plugin
