/*
 * Loads a mix file into the processor and carries out the requested renders, describing each
 * result as a var. applyMixFile changes the live player, bus and chain settings, so it has to come
 * before runRenders if the files are to reflect that mix. runRenders goes through the requests in
 * a fixed order, with the master first and the export last, so an export can pick up a master made
 * in the same run. Failures are thrown as runtime_error.
 */
#include "SvhostMaster.h"
#include "HostJson.h"

#include "base/JsonFields.h"
#include "base/JsonText.h"
#include "plugin/HeadlessHost.h"
#include "song/job/ExportRun.h"
#include "song/render/StudioState.h"

#include <cmath>
#include <stdexcept>

namespace svhost
{
namespace
{
    // Ten minutes.
    constexpr int masterTimeoutMs = 600000;

    // An empty File becomes a void var, which JSON writes as null, so "no file" cannot be mistaken
    // for a path.
    juce::var fileOf (const juce::File& file)
    {
        return file == juce::File() ? juce::var() : juce::var (file.getFullPathName());
    }

    /** The export's files from the processor, as the editor's counted worker reaches them; the
        reveal only noted. */
    class ProcessorSources final : public sv::song::ExportSources
    {
    public:
        explicit ProcessorSources (SkyvendaleProcessor& processor) : p (processor) {}

        sv::song::job::Status status() override { return p.song.getStatus(); }
        juce::File songFolder() override { return p.song.getStatus().songOpen ? p.song.songFolder() : juce::File(); }
        // A negative preset means that none is chosen, so the switch counts only once there is a
        // preset.
        bool masterOn() override { return p.mastering.preset() >= 0 && p.mastering.isOn(); }
        juce::File masteredFile() override { return p.mastering.masteredFile(); }
        juce::File mixNowFile() override { return p.mastering.mixNowFile(); }
        juce::File fileToDrag (int track) override { return p.mastering.fileToDrag (track); }
        juce::File allMidi() override { return p.song.allMidi(); }
        void reveal (const juce::File& folder) override { revealed = folder; }

        juce::File revealed;

    private:
        SkyvendaleProcessor& p;
    };

    juce::var exportTo (SkyvendaleProcessor& p, const RenderRequests& requests)
    {
        ProcessorSources sources (p);
        juce::Array<juce::var> texts;
        // Messages are kept in the order they arrive, without the flag that comes with them. The
        // sources and the list are locals passed by reference, so they must not be used after this
        // function returns.
        sv::song::runExport (sources, { requests.exportWhat, requests.exportType, requests.exportRate, requests.exportFolder, {} },
                             [&] (const juce::String& text, bool) { texts.add (text); });
        juce::Array<juce::var> files;
        // Lists whatever is under the folder, including files that were there before the export.
        // Links are not followed, so a link back to a parent cannot send the search round in
        // circles.
        for (const auto& f : requests.exportFolder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            files.add (f.getRelativePathFrom (requests.exportFolder));
        // The order of a directory search depends on the file system; sorting makes two reports
        // comparable.
        files.sort();
        return object ({ { "texts", texts }, { "files", files }, { "revealed", fileOf (sources.revealed) } });
    }

    // Starts a master, waits for the processor's jobs to end and reports the result. The preset
    // must be a valid index into masterPresets(), as it is used there without a further check.
    juce::var master (SkyvendaleProcessor& p, int preset)
    {
        p.mastering.start (preset);
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) masterTimeoutMs;
        // The count covers the processor's jobs as a whole, so another counted job prolongs the
        // wait. Pumping in 10 ms slices lets messages posted to this thread run in the meantime; a
        // plain sleep would hold them back.
        while (p.jobs.load() > 0 && juce::Time::getMillisecondCounter() < until)
            sv::plugin::HeadlessHost::pumpMessages (10);
        // Tests the count and not the clock, so work that ends right at the deadline still counts
        // as finished.
        if (p.jobs.load() > 0)
            throw std::runtime_error ("the master did not finish");

        const auto last = p.mastering.lastMaster();
        const auto& reading = last.reading;
        // These references point into the local copy, last, and stay valid until the return.
        const auto &text = last.text, &key = last.key;
        const auto& file = last.file;
        juce::Array<juce::var> trials;
        for (const auto& t : reading.trials)
            trials.add (object ({ { "gainDb", t.gainDb }, { "lufs", t.lufs } }));
        const auto& chosen = sv::masterPresets()[(size_t) preset];
        const auto mastered = p.mastering.masteredFile(); // the same settings: the file just made
        // The key and file stored with the master stand beside the ones worked out now, so the two
        // can be compared.
        return object ({ { "preset", p.mastering.preset() },
                         { "name", chosen.name },
                         { "targetLufs", chosen.targetLufs },
                         { "ceilingDb", chosen.ceilingDb },
                         { "mixdownSamples", (juce::int64) reading.mixdownSamples },
                         { "thresholdDb", p.mastering.stageThresholdDb() },
                         { "trials", trials },
                         { "gainDb", p.mastering.stageGainDb() },
                         { "lufs", reading.lufs },
                         { "peakDb", reading.peakDb },
                         { "written", reading.written },
                         { "text", text },
                         { "file", fileOf (file) },
                         { "key", key },
                         { "keyNow", p.mastering.keyNow (preset) },
                         { "masteredFile", fileOf (mastered) } });
    }
} // namespace

// Accepts two shapes: a bare array of track rows, or an object with the rows under "studioMix" and
// the player, bus and chain settings next to them. A bare array leaves those other settings as
// they are.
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
        // Each of these reads is given the setting's present value along with the key, and the
        // numeric ones their range as well.
        player.pump = sv::numberIn (value, "pump", player.pump.load(), 0.0f, 1.0f);
        player.feelBright = sv::numberIn (value, "feelBright", player.feelBright.load(), -1.0f, 1.0f);
        player.feelSparse = sv::numberIn (value, "feelSparse", player.feelSparse.load(), 0.0f, 1.0f);
        player.feelPunch = sv::numberIn (value, "feelPunch", player.feelPunch.load(), -1.0f, 1.0f);
        player.autoMix = sv::switchIn (value, "autoMix", player.autoMix.load());
        auto& bus = p.mastering.bus();
        bus.gain = sv::numberIn (value, "masterGain", bus.gain.load(), -100.0f, 24.0f);
        bus.pan = sv::numberIn (value, "masterPan", bus.pan.load(), -1.0f, 1.0f);
        p.mastering.bypassChain (sv::switchIn (value, "masterBypass", p.mastering.chainBypassed()));
        // Without this key the present chain is kept. The chain may be stored as text or as nested
        // JSON; the nested form is turned back into text so that chainFromText serves both.
        if (value.hasProperty ("masterChain"))
        {
            const auto chain = value.getProperty ("masterChain", {});
            p.mastering.setChain (
                sv::plugin::Mastering::chainFromText (chain.isString() ? chain.toString() : juce::JSON::toString (chain)));
        }
    }
    if (!rows.isArray())
        throw std::runtime_error (
            ("a mix file holds an array of track mixes (or an object with \"studioMix\"): " + file.getFullPathName()).toStdString());
    // Rows beyond the player's slots are ignored, and slots beyond the rows keep their mix: a file
    // with 3 rows sets slots 0 to 2.
    for (int i = 0; i < std::min (rows.size(), sv::StudioPlayer::numSlots); ++i)
        sv::song::readMixRow (rows[i], p.player.mixes[(size_t) i]);
}

juce::var runRenders (SkyvendaleProcessor& p, const RenderRequests& requests)
{
    auto result = object ({});
    // Points at the object that result holds, so properties set through it appear in the returned
    // var.
    auto* o = result.getDynamicObject();
    if (requests.master >= 0)
        o->setProperty ("master", master (p, requests.master));
    if (requests.mixNow)
    {
        const auto file = p.mastering.mixNowFile();
        o->setProperty ("mixNow",
                        object ({ { "file", fileOf (file) }, { "key", p.mastering.mixNowKey() }, { "keyNow", p.mastering.keyNow (-2) } }));
    }
    // -1000 stands for "not asked". Other negative numbers are requests and go on to fileToDrag.
    if (requests.drag != -1000)
    {
        const auto status = p.song.getStatus();
        // The stem is looked up only for a real track index. With 4 tracks, 0 to 3 give a file
        // name, while -1 and 4 give a void var.
        const auto stem = requests.drag >= 0 && requests.drag < (int) status.trackInfos.size()
                              ? juce::var (status.trackInfos[(size_t) requests.drag].file)
                              : juce::var();
        o->setProperty (
            "drag", object ({ { "track", requests.drag }, { "file", fileOf (p.mastering.fileToDrag (requests.drag)) }, { "stem", stem } }));
    }
    if (requests.section)
        o->setProperty ("section",
                        object ({ { "first", requests.sectionFirst },
                                  { "count", requests.sectionCount },
                                  { "file", fileOf (p.mastering.renderSectionForVoice (requests.sectionFirst, requests.sectionCount)) } }));
    // An empty folder means that no export was asked for.
    if (requests.exportFolder != juce::File())
        o->setProperty ("export", exportTo (p, requests));
    return result;
}
} // namespace svhost
