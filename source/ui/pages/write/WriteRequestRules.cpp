#include "ui/pages/write/WriteRequestRules.h"

#include "song/compose/PromptOptions.h"

#include <cmath>

namespace sv::ui::write
{
namespace
{
    constexpr int autoSound = 18;       // the song writer picks the sound from the weather
    constexpr double minHostBpm = 30.0; // a host at or below this is not followed
} // namespace

bool isSuggestion (const juce::String& boxText, const juce::String& autoPrompt)
{
    return autoPrompt.isNotEmpty() && boxText.trim() == autoPrompt;
}

double followedTempo (bool follow, double hostBpm)
{
    if (!follow || !std::isfinite (hostBpm) || hostBpm <= minHostBpm)
        return 0.0;
    return std::round (hostBpm * 100.0) / 100.0; // halves away from zero
}

int soundFor (int soundChoice)
{
    const int sound = soundChoice - 1;
    return sound >= 0 && sound <= 16 ? sound : autoSound;
}

sv::song::WriteRequest writeRequest (const WriteInputs& in, juce::Random& random)
{
    sv::song::WriteRequest request;
    auto& o = request.options;
    o = sv::song::Options();
    o.takes = in.threeTakes ? 3 : 1;
    o.fullSong = in.fullSong;
    o.vary = in.newKey;
    o.seed = (juce::uint32) random.nextInt (1 << 30);
    o.style = in.styleChoice - 1;
    o.dawBpm = followedTempo (in.dawTempo, in.hostBpm);

    sv::song::applyPrompt (o, sv::song::parsePrompt (in.prompt), in.promptIsSuggestion);

    // The boxes win over the prompt, also for the half left on Auto.
    if (in.keyChoice > 0 || in.modeChoice > 0)
    {
        o.key = in.keyChoice > 0 ? in.keyChoice - 1 : (in.referenceValid ? in.referenceKey : 0);
        o.minor = in.modeChoice > 0 ? in.modeChoice == 2 : (in.referenceValid ? in.referenceMinor : true);
        o.vary = false;
    }
    o.sound = soundFor (in.soundChoice);

    request.render = sv::song::RenderSettings();
    request.render.sampleRate = 48000.0;
    request.render.nostalgia = in.nostalgia;
    request.render.space = in.space;
    request.render.warmth = in.warmth;
    request.render.echo = in.echo;
    request.weather = in.weather;
    request.useMySamples = in.useSamples;
    request.samplesOnly = in.samplesOnly;
    return request;
}
} // namespace sv::ui::write
