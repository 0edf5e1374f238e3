// svhost: a headless host for the processor. It builds the processor as a plug-in host would, runs
// it without a sound card and prints one JSON value: `svhost info` tells what a host sees, `svhost
// run` renders through it. Exit codes: 0 done, 1 failed, 2 usage.

#include "HostJson.h"
#include "HostLoaders.h"
#include "MidiInput.h"
#include "SvhostAutomate.h"
#include "SvhostCollect.h"
#include "SvhostHandoff.h"
#include "SvhostMaster.h"
#include "SvhostOpen.h"
#include "SvhostState.h"
#include "SvhostTakes.h"
#include "SvhostTransport.h"

#include "audio/engine/SoundBank.h"
#include "base/JsonText.h"
#include "plugin/HeadlessHost.h"
#include "services/WeatherFile.h"
#include "song/files/WavFileWriter.h"
#include "song/model/SongFile.h"

#include <array>
#include <iostream>
#include <stdexcept>

namespace
{
using svhost::object;

// Thrown for a command line that can't be carried out as written. main() catches it ahead of
// std::exception, prints the usage text after the message and returns 2.
struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Thrown when the command line is sound but the work fails, such as a file that can't be read. It
// has no handler of its own: main() takes it as a std::exception and returns 1 without the usage
// text.
struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

const char* const usage =
    "usage: svhost info\n"
    "       svhost run OUT.wav --seconds N [--rate R] [--block B] [--set ID=VALUE]...\n"
    "                  [--stems DIR --bpm B [--play SECONDS]] [--live-weather FILE.json]\n"
    "                  [--master-preset I] [--master-chain FILE.json]\n"
    "                  [--open SONG_DIR [--ticks N]] [--load-sample FILE] [--load-instrument FILE] [--load-chops FILE]\n"
    "                  [--open SONG_DIR [--fx T:ID]... [--fx-off T:ID]...]\n"
    "                  [--midi FILE.mid] [--keys \"60+@0.5 60-@1\"] [--page sound|grains] [--keymode play|chord]\n"
    "                  [--chop-track N | --pad-track N | --armed N] [--midi-take] [--take-notes]\n"
    "                  [--program N] [--export-notes] [--track-sound N] [--state-in FILE] [--state-out FILE]\n"
    "                  [--automate ID@SECONDS=VALUE]...\n"
    "                  [--host-playing --host-bpm B] [--host-jump Q@SECONDS]... [--fl-studio] [--loop START END]\n"
    "                  [--audition-loop TRACK START LENGTH] [--preview FILE.wav@SECONDS] [--note-preview FILE.wav]\n"
    "                  [--beep PITCH@SECONDS]... [--guide FILE.json]\n"
    "                  [--open SONG_DIR [--mix FILE.json] [--master N] [--mix-now] [--drag T] [--section FIRST COUNT]\n"
    "                   [--export FOLDER [--what 0-3] [--type 0-4] [--rate 48000|44100]]]\n"
    "                  [--input FILE.wav] [--record TRACK] [--midi-take TRACK] [--drop FILE@TRACK:BAR]... [--realtime]\n"
    "                  [--offline]\n"
    "                  [--open SONG_DIR --collect SECONDS [--sing SECTION]]\n"
    "       svhost helper FOLDER\n";

// The command line as main() split it: the words outside options, the command itself first, and
// the options in the order typed. Repeated options stay separate entries, so code that accepts
// several, such as the --set loop in run(), walks the list itself.
struct Args
{
    juce::StringArray positional;
    std::vector<std::pair<juce::String, juce::String>> options;

    // An option typed without a value counts as present, which is how switches such as --offline
    // are read.
    bool has (const juce::String& name) const
    {
        for (auto& o : options)
            if (o.first == name)
                return true;
        return false;
    }

    // The first of a repeated option wins here, while MidiInput takes the last. An absent option
    // and one without a value both give an empty string, so callers that care ask has() first.
    juce::String option (const juce::String& name) const
    {
        for (auto& o : options)
            if (o.first == name)
                return o.second;
        return {};
    }

    // Both bounds are allowed values. The fallback is returned unchecked, so a caller may pass one
    // outside its own range.
    double number (const juce::String& name, double fallback, double min, double max) const
    {
        if (!has (name))
            return fallback;
        const auto text = option (name).trim();
        // The character test comes first because getDoubleValue reports no error: a word would
        // otherwise pass as 0. "1e3" is accepted and gives 1000.
        if (text.isEmpty() || !text.containsOnly ("0123456789.-+eE"))
            throw UsageError (("--" + name + " takes a number").toStdString());
        const double v = text.getDoubleValue();
        if (v < min || v > max)
            throw UsageError (("--" + name + " must lie from " + juce::String (min) + " to " + juce::String (max)).toStdString());
        return v;
    }
};

// Lists the buses of one plug-in format without building a processor for it, the outputs before
// the inputs. info() asks for the CLAP buses with wrapperType_Undefined.
juce::var busesOf (juce::AudioProcessor::WrapperType kind)
{
    const auto buses = SkyvendaleProcessor::busesFor (kind);
    juce::Array<juce::var> list;
    auto add = [&list] (const auto& from, const char* direction)
    {
        for (auto& b : from)
            list.add (object ({ { "name", b.busName },
                                { "direction", direction },
                                { "channels", b.defaultLayout.size() },
                                { "layout", b.defaultLayout.getDescription() },
                                { "enabled", b.isActivatedByDefault } }));
    };
    add (buses.outputLayouts, "output");
    add (buses.inputLayouts, "input");
    return list;
}

// Describes the processor as a VST3 host would get it. Nothing is prepared or rendered; the values
// come from a freshly built processor and from build-time macros.
juce::var info()
{
    sv::plugin::HeadlessHost host (juce::AudioProcessor::wrapperType_VST3);
    auto& p = host.processor();

    juce::Array<juce::var> params;
    const auto& all = p.getParameters();
    for (int i = 0; i < all.size(); ++i)
    {
        // Parameters of another kind are left out, but index keeps the position in the processor's
        // own list. With one skipped at 3, the report goes from 2 to 4, and parameterCount counts
        // the entries listed.
        auto* q = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        if (q == nullptr)
            continue;
        // The groups run from the outermost to the innermost, so getLast() names the one that
        // directly holds the parameter.
        const auto groups = p.getParameterTree().getGroupsForParameter (q);
        params.add (object ({ { "index", i },
                              { "id", q->getParameterID() },
                              { "name", q->getName (256) },
                              { "group", groups.isEmpty() ? juce::String() : groups.getLast()->getName() },
                              { "versionHint", q->getVersionHint() },
                              { "default", q->getText (q->getDefaultValue(), 256) },
                              { "unit", q->getLabel() } }));
    }

    juce::StringArray features;
    features.addTokens (SV_CLAP_FEATURES, ",", "");
    return object ({ { "name", p.getName() },
                     { "company", SV_COMPANY },
                     { "version", SV_VERSION },
                     { "manufacturerCode", SV_MANUFACTURER_CODE },
                     { "pluginCode", SV_PLUGIN_CODE },
                     { "vst3Categories", SV_VST3_CATEGORIES },
                     { "clapId", SV_CLAP_ID },
                     { "clapFeatures", juce::var (juce::Array<juce::var> (features.begin(), features.size())) },
                     { "clapBuilt", (bool) SV_CLAP_BUILT },
                     { "acceptsMidi", p.acceptsMidi() },
                     { "producesMidi", p.producesMidi() },
                     { "isMidiEffect", p.isMidiEffect() },
                     { "hasEditor", p.hasEditor() },
                     { "tailSeconds", p.getTailLengthSeconds() },
                     { "buses", object ({ { "vst3", busesOf (juce::AudioProcessor::wrapperType_VST3) },
                                          { "clap", busesOf (juce::AudioProcessor::wrapperType_Undefined) },
                                          { "standalone", busesOf (juce::AudioProcessor::wrapperType_Standalone) } }) },
                     { "parameterCount", params.size() },
                     { "parameters", params },
                     { "programs", svhost::handoff::programNames (p) } });
}

// "--set ID=VALUE": VALUE in the parameter's own units (a choice's index, 0 or 1 for a switch).
void applySetting (SkyvendaleProcessor& p, const juce::String& setting)
{
    // Splits at the first "=", so "keymode=1" gives the id "keymode" and the text "1".
    const auto id = setting.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = setting.fromFirstOccurrenceOf ("=", false, false).trim();
    // Without an "=" the whole text ends up in id, so an empty id alone would not reveal the
    // mistake.
    if (!setting.contains ("=") || id.isEmpty())
        throw UsageError ("--set takes ID=VALUE");
    auto* q = p.parameters.getParameter (id);
    if (q == nullptr)
        throw UsageError (("no parameter with the id \"" + id + "\"").toStdString());
    if (text.isEmpty() || !text.containsOnly ("0123456789.-+eE"))
        throw UsageError (("--set " + id + " takes a number").toStdString());
    const float value = text.getFloatValue();
    // The limits are checked in the parameter's own units, before the conversion below to the 0 to
    // 1 scale that setValueNotifyingHost takes.
    const auto range = q->getNormalisableRange();
    if (value < range.start || value > range.end)
        throw UsageError (
            ("--set " + id + " must lie from " + juce::String (range.start) + " to " + juce::String (range.end)).toStdString());
    q->setValueNotifyingHost (q->convertTo0to1 (value));
}

// Track i's stem is "NN name.wav" with NN = i + 1, as svtool play finds them; a track without one
// plays silence. The highest number found sets the track count.
juce::Array<juce::File> stemFiles (const juce::File& folder)
{
    if (!folder.isDirectory())
        throw Failure (("no stems folder: " + folder.getFullPathName()).toStdString());
    std::array<juce::File, sv::StudioPlayer::numSlots> byTrack;
    int count = 0;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*.wav"))
    {
        // "03 bass.wav" gives "03" and so track 3. A name without a space, such as "3.wav", comes
        // back whole, fails the digit test and counts as 0, which the next check leaves out.
        const auto number = f.getFileName().upToFirstOccurrenceOf (" ", false, false);
        const int track = number.containsOnly ("0123456789") && number.isNotEmpty() ? number.getIntValue() : 0;
        // The first file found for a track keeps the slot, and numbers beyond the player's slots
        // are ignored.
        if (track >= 1 && track <= sv::StudioPlayer::numSlots && byTrack[(size_t) track - 1] == juce::File())
        {
            byTrack[(size_t) track - 1] = f;
            count = std::max (count, track);
        }
    }
    // Gaps are filled so that a file's place in the list stays its track. With stems 01 and 04 the
    // list has four entries, the second and third being the paths "missing stem 2.wav" and
    // "missing stem 3.wav".
    juce::Array<juce::File> files;
    for (int i = 0; i < count; ++i)
        files.add (byTrack[(size_t) i] != juce::File() ? byTrack[(size_t) i]
                                                       : folder.getChildFile ("missing stem " + juce::String (i + 1) + ".wav"));
    return files;
}

// The song's stems straight into the stem player, the length from what it loaded, as the song's
// hand-over will do; "--play SECONDS" starts the built-in transport there.
void loadSong (SkyvendaleProcessor& p, const Args& args)
{
    if (!args.has ("bpm"))
        throw UsageError ("--stems needs --bpm");
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (args.option ("stems"));
    p.player.load (stemFiles (folder), 5000); // every frame buffered before it is read
    // The length is known only after load(), and zero frames is how a folder without a readable
    // stem shows up.
    p.songTransport.setLength (p.player.getLengthFrames());
    if (p.songTransport.length() <= 0)
        throw Failure ("none of the stems could be read");
    p.songTransport.setTempo (args.number ("bpm", 0.0, 0.0, 400.0));
    if (args.has ("play"))
    {
        // The position is counted in frames at the stems' own rate, not at the run's --rate.
        p.songTransport.playFrom (args.number ("play", 0.0, 0.0, 86400.0) * sv::StudioPlayer::stemRate);
    }
}

// A relative path is taken from the working directory and an absolute one is used as it is.
// Callers check has() first; an option without a value leads to the folder itself and so fails the
// file test.
juce::File inputFile (const Args& args, const char* name)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args.option (name));
    if (!file.existsAsFile())
        throw Failure (("no such file: " + file.getFullPathName()).toStdString());
    return file;
}

// Applies the options for stems, weather and mastering, before the host is prepared. The master
// chain comes after the preset, so with both given the chain is set on top of it.
void applyOptions (SkyvendaleProcessor& p, const Args& args)
{
    if (args.has ("stems"))
        loadSong (p, args);
    else if (args.has ("play") || args.has ("bpm"))
        throw UsageError ("--play and --bpm need --stems");
    if (args.has ("live-weather"))
    {
        sv::Weather w;
        const auto read = sv::readWeatherFile (inputFile (args, "live-weather"), w);
        if (read.failed())
            throw Failure (read.getErrorMessage().toStdString());
        p.sky.setLiveWeather (w);
    }
    if (args.has ("master-preset"))
    {
        // -1 selects no preset and switches mastering off; 0 to 7 selects one and switches it on.
        p.mastering.setPreset ((int) args.number ("master-preset", -1.0, -1.0, 7.0));
        p.mastering.setOn (p.mastering.preset() >= 0);
    }
    if (args.has ("master-chain"))
    {
        juce::var chain;
        const auto read = sv::readJsonFile (inputFile (args, "master-chain"), chain);
        // A file that parses but holds an array or a plain value is refused too, since only an
        // object can be a chain.
        if (read.failed() || chain.getDynamicObject() == nullptr)
            throw Failure (read.failed() ? read.getErrorMessage().toStdString() : "the master chain file holds no JSON object");
        // partFromVar reads a whole part, so the chain is wrapped as the "vocal" entry of one and
        // taken out again below. The juce::var made from holder counts references and frees it.
        auto* holder = new juce::DynamicObject();
        holder->setProperty ("vocal", chain);
        const auto part = sv::song::file::partFromVar (juce::var (holder)); // the song file's chain form
        p.mastering.setChain (part.vocal);
    }
}

// The MIDI input options, read apart from the others.
sv::host::MidiInput midiInputOf (const Args& args)
{
    // The usage type derives from std::runtime_error, so it has to be caught first, or a typing
    // mistake would end with exit code 1 instead of 2. The two functions below follow the same
    // pattern.
    try
    {
        return sv::host::MidiInput (args.options);
    }
    catch (const sv::host::MidiUsageError& e)
    {
        throw UsageError (e.what());
    }
    catch (const std::runtime_error& e)
    {
        throw Failure (e.what());
    }
}

// The transport options, read apart from the others.
svhost::Transport transportOf (const Args& args)
{
    try
    {
        return svhost::Transport (args.options);
    }
    catch (const svhost::TransportUsageError& e)
    {
        throw UsageError (e.what());
    }
    catch (const std::runtime_error& e)
    {
        throw Failure (e.what());
    }
}

// The take and drop options, read apart from the others.
svhost::Takes takesOf (const Args& args)
{
    try
    {
        return svhost::Takes (args.options);
    }
    catch (const svhost::TakeUsageError& e)
    {
        throw UsageError (e.what());
    }
    catch (const std::runtime_error& e)
    {
        throw Failure (e.what());
    }
}

// The offline renders of the opened song, after its hand-over; null when none was asked for.
juce::var rendersOf (SkyvendaleProcessor& p, const Args& args)
{
    // --what, --type and --rate are not in this list: they only refine --export and start no
    // render by themselves.
    const bool any =
        args.has ("mix") || args.has ("master") || args.has ("mix-now") || args.has ("drag") || args.has ("section") || args.has ("export");
    if (!any)
        return {};
    if (!args.has ("open"))
        throw UsageError ("--mix, --master, --mix-now, --drag, --section and --export need --open");
    svhost::RenderRequests requests;
    // The upper bound follows the preset table, so the index stays inside it when presets are
    // added.
    if (args.has ("master"))
        requests.master = (int) args.number ("master", 0.0, 0.0, (double) sv::masterPresets().size() - 1.0);
    requests.mixNow = args.has ("mix-now");
    if (args.has ("export"))
    {
        requests.exportFolder = juce::File::getCurrentWorkingDirectory().getChildFile (args.option ("export"));
        if (!requests.exportFolder.isDirectory())
            throw UsageError ("--export names an existing folder");
        requests.exportWhat = (int) args.number ("what", 0.0, 0.0, 3.0);
        requests.exportType = (int) args.number ("type", 0.0, 0.0, 4.0);
        // The same --rate also sets the rate of the run, whose range reaches 384000. Together with
        // --export, values above 192000 are refused here.
        requests.exportRate = args.number ("rate", 48000.0, 8000.0, 192000.0);
    }
    if (args.has ("drag"))
        requests.drag = (int) args.number ("drag", 0.0, -100.0, 100.0);
    if (args.has ("section"))
    {
        // main() joins the two words with a space, so "--section 2 4" arrives as "2 4" and gives
        // first 2, count 4.
        juce::StringArray numbers;
        numbers.addTokens (args.option ("section"), " ", "");
        numbers.removeEmptyStrings();
        if (numbers.size() != 2 || !numbers.joinIntoString ("").containsOnly ("-0123456789"))
            throw UsageError ("--section takes FIRST COUNT");
        requests.section = true;
        requests.sectionFirst = numbers[0].getIntValue();
        requests.sectionCount = numbers[1].getIntValue();
    }
    // The usage checks stay above this try. UsageError is a std::runtime_error as well, so one
    // thrown inside would be turned into a Failure and change the exit code.
    try
    {
        // The mix file is applied first, so that the renders are made with it.
        if (args.has ("mix"))
            svhost::applyMixFile (p, inputFile (args, "mix"));
        return svhost::runRenders (p, requests);
    }
    catch (const std::runtime_error& e)
    {
        throw Failure (e.what());
    }
}

// Needs the processor as well as the options. Exceptions other than the usage type pass through to
// main(), which returns 1 for them.
svhost::Automation automationOf (const Args& args, SkyvendaleProcessor& p)
{
    try
    {
        return svhost::Automation (args.options, p);
    }
    catch (const svhost::AutomateUsageError& e)
    {
        throw UsageError (e.what());
    }
}

// Carries out "svhost run": sets up the processor, renders block by block into a temporary file,
// then gathers the report. The order of the setup matters, since later steps work on what earlier
// ones left in the processor.
juce::var run (const Args& args)
{
    // The command word is counted too, so "run OUT.wav" makes two.
    if (args.positional.size() != 2)
        throw UsageError ("run needs one output file");
    if (!args.has ("seconds"))
        throw UsageError ("run needs --seconds");
    const double seconds = args.number ("seconds", 0.0, 0.0, 3600.0);
    const double rate = args.number ("rate", 48000.0, 8000.0, 384000.0);
    const int block = (int) args.number ("block", 512.0, 1.0, 65536.0);
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (args.positional[1]);
    // Checked before the slow work, so a mistyped folder fails at once and not after the render.
    if (!out.getParentDirectory().isDirectory())
        throw Failure (("no such folder: " + out.getParentDirectory().getFullPathName()).toStdString());

    // Read before the host exists, because the takes decide which wrapper type it is built as.
    auto takes = takesOf (args);
    // Only the standalone application has a microphone.
    sv::plugin::HeadlessHost host (takes.needsStandalone() ? juce::AudioProcessor::wrapperType_Standalone
                                                           : juce::AudioProcessor::wrapperType_VST3);
    auto& p = host.processor();
    // Settings are applied in the order typed, so the last one for a parameter stands.
    for (auto& o : args.options)
        if (o.first == "set")
            applySetting (p, o.second);
    // A default that has to come before midiInput.apply(), where --page may replace it.
    p.pads.setSoundPageShown (true); // a host with the editor on its first page
    applyOptions (p, args);
    auto midiInput = midiInputOf (args);
    auto automation = automationOf (args, p);
    midiInput.apply (p);
    auto transport = transportOf (args);
    transport.apply (host);
    p.setNonRealtime (args.has ("offline")); // a DAW's bounce: blocks as fast as they come, every frame waited for
    const auto program =
        args.has ("program") ? svhost::handoff::chooseProgram (p, (int) args.number ("program", 0.0, -1000.0, 1000.0)) : juce::var();
    host.prepare (rate, block);
    sv::sources::waitForLibrary(); // as a host that plays some seconds after loading: every block has its sounds
    if (args.has ("open"))
        svhost::openSong (p, juce::File::getCurrentWorkingDirectory().getChildFile (args.option ("open")),
                          (int) args.number ("ticks", 1.0, 0.0, 10000.0));
    else if (args.has ("ticks"))
        throw UsageError ("--ticks needs --open");
    juce::var effects;
    if (args.has ("fx") || args.has ("fx-off"))
    {
        if (!args.has ("open"))
            throw UsageError ("--fx and --fx-off need --open");
        try
        {
            effects = svhost::switchEffects (p, args.options);
        }
        catch (const svhost::EffectUsageError& e)
        {
            throw UsageError (e.what());
        }
    }
    // The song was opened above; songFolder only tells applyLoaders which one it was. Files
    // without an option stay empty and are not loaded.
    svhost::LoadRequests loads;
    for (auto [option, file] : { std::pair{ "open", &loads.songFolder }, std::pair{ "load-sample", &loads.sample },
                                 std::pair{ "load-instrument", &loads.instrument }, std::pair{ "load-chops", &loads.chops } })
        if (args.has (option))
            *file = juce::File::getCurrentWorkingDirectory().getChildFile (args.option (option));
    // The state goes in after the song is open and before the loaders, so a file named on the
    // command line is loaded into the restored state.
    const auto restored = args.has ("state-in") ? svhost::restoreState (p, inputFile (args, "state-in")) : juce::var();
    const auto loaded = svhost::applyLoaders (p, loads);
    const auto renders = rendersOf (p, args);
    juce::var collected;
    if (args.has ("collect"))
    {
        if (!args.has ("open"))
            throw UsageError ("--collect needs --open");
        collected = svhost::collectDrawn (p, args.number ("collect", 0.0, 0.0, 3600.0), (int) args.number ("sing", -1.0, -1.0, 1000.0));
    }
    else if (args.has ("sing"))
        throw UsageError ("--sing needs --collect");
    const auto trackSound =
        args.has ("track-sound") ? svhost::loadTrackSound (p, (int) args.number ("track-sound", 0.0, -1000.0, 1000.0)) : juce::var();
    if (takes.any())
        takes.start (p);

    // Rendering goes to "OUT.wav.part" beside the target, so an earlier OUT.wav stays as it was
    // until the new one is complete.
    const auto partial = out.getSiblingFile (out.getFileName() + ".part");
    sv::song::WavFileWriter writer (partial, rate, 2, 24);
    if (!writer.isOpen())
        throw Failure (("can't write " + out.getFullPathName()).toStdString());

    // Rounded to whole frames: 1.5 s at 44100 gives 66150. With --seconds 0 the loop does not run
    // and the file holds no audio.
    const juce::int64 total = (juce::int64) std::llround (seconds * rate);
    float peakL = 0.0f, peakR = 0.0f;
    int noteOns = 0, noteOffs = 0, blocks = 0;
    double sumMs = 0.0, maxMs = 0.0;
    bool finite = true;
    juce::Array<juce::var> perSecond, midiEvents;
    float secondL = 0.0f, secondR = 0.0f;
    juce::int64 secondEnd = (juce::int64) rate;
    constexpr int midiListed = 200;
    for (juce::int64 done = 0; done < total; done += block)
    {
        // The last block is cut to what is left. One second at 48000 with blocks of 512 makes 93
        // full blocks and one of 384.
        const int n = (int) std::min<juce::int64> (block, total - done);
        juce::MidiBuffer midiIn;
        // The input for a block has to be in place before host.process(), and what came out is
        // read before the next block begins. takes.afterBlock gets the block's end, the other two
        // its start.
        midiInput.beforeBlock (p, done, n, rate, midiIn);
        transport.beforeBlock (host, done, n, rate);
        automation.beforeBlock ((double) done / rate);
        const auto r = host.process (n, midiIn, takes.inputFor (done, n));
        takes.afterBlock (p, done + n, rate);
        midiInput.afterBlock (p, done, rate);
        transport.afterBlock (p, done, rate);
        peakL = std::max (peakL, r.peakLeft);
        peakR = std::max (peakR, r.peakRight);
        noteOns += r.noteOns;
        noteOffs += r.noteOffs;
        // One block with a value that is not finite settles the flag for the whole run.
        finite = finite && r.finite;
        sumMs += r.milliseconds;
        maxMs = std::max (maxMs, r.milliseconds);
        ++blocks;
        secondL = std::max (secondL, r.peakLeft);
        secondR = std::max (secondR, r.peakRight);
        // A second closes with the block that reaches it, not inside a block. At 48000 with blocks
        // of 512 the first entry closes after block 94, at frame 48128. The second test adds the
        // remainder at the end of the run.
        if (done + n >= secondEnd || done + n >= total)
        {
            perSecond.add (object ({ { "left", secondL }, { "right", secondR } }));
            secondL = secondR = 0.0f;
            secondEnd += (juce::int64) rate;
        }
        // Only the first 200 messages are listed, while noteOns and noteOffs above go on counting.
        for (const auto m : host.midiOut())
            if (midiEvents.size() < midiListed)
            {
                const auto message = m.getMessage();
                midiEvents.add (object ({ { "time", (double) (done + m.samplePosition) / rate },
                                          { "on", message.isNoteOn() },
                                          { "channel", message.getChannel() },
                                          { "note", message.getNoteNumber() },
                                          { "velocity", (int) message.getVelocity() } }));
            }
        const auto& buffer = host.output();
        // The file has two channels, so a mono output is written to both.
        const float* channels[] = { buffer.getReadPointer (0), buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0) };
        if (!writer.write (channels, n))
            throw Failure (("can't write " + out.getFullPathName()).toStdString());
        // This thread is also the message thread, so queued messages wait until it lets them run.
        // Without automation that happens every 64 blocks, about 0.68 s of audio at 48000 with
        // blocks of 512.
        if (automation.active())
            automation.pace ((double) (done + n) / rate);
        else if (blocks % 64 == 0)
            sv::plugin::HeadlessHost::pumpMessages (0);
    }
    // finish() has to succeed before the move, so an incomplete file never takes the target's
    // name. If either step fails the temporary file is removed.
    if (!writer.finish() || !partial.moveFileTo (out))
    {
        partial.deleteFile();
        throw Failure (("can't write " + out.getFullPathName()).toStdString());
    }

    // Saved after the last block, so the state includes what the run itself changed.
    const auto saved = args.has ("state-out")
                           ? svhost::saveState (p, juce::File::getCurrentWorkingDirectory().getChildFile (args.option ("state-out")))
                           : juce::var();

    // The time a block lasts when played: 512 frames at 48000 last 10.67 ms. A blockMsMean above
    // this means the render was slower than real time.
    const double blockMs = block / rate * 1000.0;
    // seconds is worked out from the rounded frame count, so it can differ slightly from the
    // --seconds typed.
    auto result = object ({ { "file", out.getFullPathName() },
                            { "seconds", (double) total / rate },
                            { "rate", rate },
                            { "block", block },
                            { "peakLeft", peakL },
                            { "peakRight", peakR },
                            { "finite", finite },
                            { "midiOut", object ({ { "noteOns", noteOns }, { "noteOffs", noteOffs }, { "first", midiEvents } }) },
                            { "midiIn", midiInput.report (p) },
                            { "peaksPerSecond", perSecond },
                            { "recentCount", p.handOff.notesHeld() },
                            { "playFrom", p.songTransport.nextPosition() },
                            { "songPlaying", p.songTransport.isPlaying() },
                            { "underruns", p.player.underruns.load() },
                            { "blocks", blocks },
                            { "blockMsMean", blocks > 0 ? sumMs / blocks : 0.0 },
                            { "blockMsMax", maxMs },
                            { "blockMsBudget", blockMs },
                            { "loaders", loaded },
                            { "program", program },       // null unless --program
                            { "trackSound", trackSound }, // null unless --track-sound
                            { "stateIn", restored },      // null unless --state-in
                            { "stateOut", saved },        // null unless --state-out
                            { "recentNotes", args.has ("export-notes") ? svhost::handoff::exportNotes (p) : juce::var() },
                            { "transport", transport.report (p) } });
    // These entries are added only when asked for, so here a missing key means "not requested",
    // while the entries above are present with null.
    if (args.has ("open"))
        result.getDynamicObject()->setProperty ("song", svhost::openedSong (p));
    if (renders.isObject())
        result.getDynamicObject()->setProperty ("renders", renders);
    if (collected.isObject())
        result.getDynamicObject()->setProperty ("collect", collected);
    if (effects.isArray())
        result.getDynamicObject()->setProperty ("effects", effects);
    if (automation.active())
        result.getDynamicObject()->setProperty ("automation", automation.report());
    if (takes.any())
        result.getDynamicObject()->setProperty ("takes", takes.finish (p));
    return result;
}
} // namespace

// Splits the command line, runs one command and prints its JSON to standard output. Messages go to
// standard error, so the output stays parseable.
int main (int argc, char** argv)
{
    Args args;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a = juce::CharPointer_UTF8 (argv[i]);
        // Two dashes alone are not an option and count as a plain word.
        if (a.startsWith ("--") && a.length() > 2)
        {
            auto name = a.substring (2);
            juce::String value;
            // Splits at the first "=" only, so "--set=keymode=1" gives the name "set" and the
            // value "keymode=1".
            if (name.contains ("="))
            {
                value = name.fromFirstOccurrenceOf ("=", false, false);
                name = name.upToFirstOccurrenceOf ("=", false, false);
            }
            else
            {
                // Most options take one value; the loops and --section take their numbers as separate words.
                const int words = name == "loop" || name == "section" ? 2 : name == "audition-loop" ? 3 : 1;
                juce::StringArray taken;
                // Stops at the next word that begins with two dashes, so "-1" is still taken as a
                // value. Switches take a following word as well, which is why OUT.wav belongs
                // ahead of the options.
                while (taken.size() < words && i + 1 < argc && !juce::String (argv[i + 1]).startsWith ("--"))
                    taken.add (juce::CharPointer_UTF8 (argv[++i]));
                value = taken.joinIntoString (" ");
            }
            args.options.emplace_back (name, value);
        }
        else
        {
            args.positional.add (a);
        }
    }

    // Answered before JUCE is started. Asking for help prints to standard output and returns 0; a
    // bare "svhost" prints the same text to standard error and returns 2.
    if (args.positional.isEmpty() || args.positional[0] == "help" || args.has ("help"))
    {
        (args.positional.isEmpty() ? std::cerr : std::cout) << usage;
        return args.positional.isEmpty() ? 2 : 0;
    }

    // Sets up JUCE's message manager for this thread. It is declared outside the try block so that
    // it outlives the processor and the results made inside.
    juce::ScopedJuceInitialiser_GUI messageLoop;
    const auto command = args.positional[0];
    try
    {
        juce::var result;
        if (command == "info" && args.positional.size() == 1)
            result = info();
        else if (command == "run")
            result = run (args);
        else if (command == "helper" && args.positional.size() == 2)
            result = svhost::handoff::installHelper (juce::File::getCurrentWorkingDirectory().getChildFile (args.positional[1]));
        else
            throw UsageError (("unknown command: " + args.positional.joinIntoString (" ")).toStdString());
        // Printed before the exit code is worked out, so a run that returns 1 for an unwritten
        // render still delivers its report.
        std::cout << juce::JSON::toString (result, true) << std::endl;
        // a master or current mix that was asked for but not written is a failed run
        const auto renders = result.getProperty ("renders", {});
        // Each part counts only if its key is present, so a run without these renders returns 0. A
        // missing "written" is read as false.
        const bool unwritten = (renders.hasProperty ("master") && !(bool) renders["master"].getProperty ("written", false)) ||
                               (renders.hasProperty ("mixNow") && renders["mixNow"].getProperty ("file", {}).isVoid());
        return unwritten ? 1 : 0;
    }
    catch (const UsageError& e)
    {
        std::cerr << "svhost " << command << ": " << e.what() << "\n" << usage;
        return 2;
    }
    catch (const std::exception& e)
    {
        std::cerr << "svhost " << command << ": " << e.what() << "\n";
        return 1;
    }
}
