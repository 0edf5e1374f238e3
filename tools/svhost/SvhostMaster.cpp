#include "SvhostMaster.h"
#include "HostJson.h"

#include "base/JsonFields.h"
#include "base/JsonText.h"
#include "plugin/HeadlessHost.h"
#include "song/render/StudioState.h"

#include <cmath>
#include <stdexcept>

namespace svhost
{
namespace
{
    constexpr int masterTimeoutMs = 600000;

    juce::var fileOf (const juce::File& file)
    {
        return file == juce::File() ? juce::var() : juce::var (file.getFullPathName());
    }

    juce::var master (SkyvendaleProcessor& p, int preset)
    {
        p.startMaster (preset);
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) masterTimeoutMs;
        while (p.jobs.load() > 0 && juce::Time::getMillisecondCounter() < until)
            sv::plugin::HeadlessHost::pumpMessages (10);
        if (p.jobs.load() > 0)
            throw std::runtime_error ("the master did not finish");

        SkyvendaleProcessor::MasterReading reading;
        juce::String text, key;
        juce::File file;
        {
            const juce::SpinLock::ScopedLockType hold (p.masterLock);
            reading = p.masterReading;
            text = p.masterText;
            key = p.masterKey;
            file = p.masterFile;
        }
        juce::Array<juce::var> trials;
        for (const auto& t : reading.trials)
            trials.add (object ({ { "gainDb", t.gainDb }, { "lufs", t.lufs } }));
        const auto& chosen = sv::masterPresets()[(size_t) preset];
        const auto mastered = p.masteredFile(); // the same settings: the file just made
        return object ({ { "preset", p.masterPreset.load() },
                         { "name", chosen.name },
                         { "targetLufs", chosen.targetLufs },
                         { "ceilingDb", chosen.ceilingDb },
                         { "mixdownSamples", (juce::int64) reading.mixdownSamples },
                         { "thresholdDb", p.masterThresholdDb.load() },
                         { "trials", trials },
                         { "gainDb", p.masterGainDb.load() },
                         { "lufs", reading.lufs },
                         { "peakDb", reading.peakDb },
                         { "written", reading.written },
                         { "text", text },
                         { "file", fileOf (file) },
                         { "key", key },
                         { "keyNow", p.masterKeyNow (preset) },
                         { "masteredFile", fileOf (mastered) } });
    }
} // namespace

void applyMixFile (SkyvendaleProcessor& p, const juce::File& file)
{
    juce::var value;
    const auto read = sv::readJsonFile (file, value);
    if (read.failed())
        throw std::runtime_error (read.getErrorMessage().toStdString());
    auto rows = value;
    if (value.getDynamicObject() != nullptr)
    {
        rows = value.getProperty ("studioMix", {});
        auto& player = p.player;
        player.pump = sv::numberIn (value, "pump", player.pump.load(), 0.0f, 1.0f);
        player.feelBright = sv::numberIn (value, "feelBright", player.feelBright.load(), -1.0f, 1.0f);
        player.feelSparse = sv::numberIn (value, "feelSparse", player.feelSparse.load(), 0.0f, 1.0f);
        player.feelPunch = sv::numberIn (value, "feelPunch", player.feelPunch.load(), -1.0f, 1.0f);
        player.autoMix = sv::switchIn (value, "autoMix", player.autoMix.load());
        p.masterMix.gain = sv::numberIn (value, "masterGain", p.masterMix.gain.load(), -100.0f, 24.0f);
        p.masterMix.pan = sv::numberIn (value, "masterPan", p.masterMix.pan.load(), -1.0f, 1.0f);
        p.masterChainOff = sv::switchIn (value, "masterBypass", p.masterChainOff.load());
        if (value.hasProperty ("masterChain"))
        {
            const auto chain = value.getProperty ("masterChain", {});
            p.setMasterChain (
                SkyvendaleProcessor::masterChainFromText (chain.isString() ? chain.toString() : juce::JSON::toString (chain)));
        }
    }
    if (!rows.isArray())
        throw std::runtime_error (
            ("a mix file holds an array of track mixes (or an object with \"studioMix\"): " + file.getFullPathName()).toStdString());
    for (int i = 0; i < std::min (rows.size(), sv::StudioPlayer::numSlots); ++i)
        sv::song::readMixRow (rows[i], p.player.mixes[(size_t) i]);
}

juce::var runRenders (SkyvendaleProcessor& p, const RenderRequests& requests)
{
    auto result = object ({});
    auto* o = result.getDynamicObject();
    if (requests.master >= 0)
        o->setProperty ("master", master (p, requests.master));
    if (requests.mixNow)
    {
        const auto file = p.mixNowFile();
        const juce::ScopedLock hold (p.mixLock);
        o->setProperty ("mixNow", object ({ { "file", fileOf (file) }, { "key", p.mixKey }, { "keyNow", p.masterKeyNow (-2) } }));
    }
    if (requests.drag != -1000)
    {
        const auto status = p.song.getStatus();
        const auto stem = requests.drag >= 0 && requests.drag < (int) status.trackInfos.size()
                              ? juce::var (status.trackInfos[(size_t) requests.drag].file)
                              : juce::var();
        o->setProperty ("drag",
                        object ({ { "track", requests.drag }, { "file", fileOf (p.fileToDrag (requests.drag)) }, { "stem", stem } }));
    }
    if (requests.section)
        o->setProperty ("section",
                        object ({ { "first", requests.sectionFirst },
                                  { "count", requests.sectionCount },
                                  { "file", fileOf (p.renderSectionForVoice (requests.sectionFirst, requests.sectionCount)) } }));
    return result;
}
} // namespace svhost
