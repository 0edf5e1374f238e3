// svhost: a headless host for the processor. It builds the processor as a plug-in host would, runs
// it without a sound card and prints one JSON value: `svhost info` tells what a host sees, `svhost
// run` renders through it. Exit codes: 0 done, 1 failed, 2 usage.

#include "plugin/HeadlessHost.h"
#include "song/files/WavFileWriter.h"

#include <iostream>
#include <stdexcept>

namespace
{
struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

const char* const usage = "usage: svhost info\n"
                          "       svhost run OUT.wav --seconds N [--rate R] [--block B] [--set ID=VALUE]...\n";

struct Args
{
    juce::StringArray positional;
    std::vector<std::pair<juce::String, juce::String>> options;

    bool has (const juce::String& name) const
    {
        for (auto& o : options)
            if (o.first == name)
                return true;
        return false;
    }

    juce::String option (const juce::String& name) const
    {
        for (auto& o : options)
            if (o.first == name)
                return o.second;
        return {};
    }

    double number (const juce::String& name, double fallback, double min, double max) const
    {
        if (!has (name))
            return fallback;
        const auto text = option (name).trim();
        if (text.isEmpty() || !text.containsOnly ("0123456789.-+eE"))
            throw UsageError (("--" + name + " takes a number").toStdString());
        const double v = text.getDoubleValue();
        if (v < min || v > max)
            throw UsageError (("--" + name + " must lie from " + juce::String (min) + " to " + juce::String (max)).toStdString());
        return v;
    }
};

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> fields)
{
    auto* o = new juce::DynamicObject();
    for (auto& f : fields)
        o->setProperty (f.first, f.second);
    return juce::var (o);
}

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

juce::var info()
{
    sv::plugin::HeadlessHost host (juce::AudioProcessor::wrapperType_VST3);
    auto& p = host.processor();

    juce::Array<juce::var> params;
    const auto& all = p.getParameters();
    for (int i = 0; i < all.size(); ++i)
    {
        auto* q = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        if (q == nullptr)
            continue;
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
                     { "parameters", params } });
}

// "--set ID=VALUE": VALUE in the parameter's own units (a choice's index, 0 or 1 for a switch).
void applySetting (SkyvendaleProcessor& p, const juce::String& setting)
{
    const auto id = setting.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = setting.fromFirstOccurrenceOf ("=", false, false).trim();
    if (!setting.contains ("=") || id.isEmpty())
        throw UsageError ("--set takes ID=VALUE");
    auto* q = p.parameters.getParameter (id);
    if (q == nullptr)
        throw UsageError (("no parameter with the id \"" + id + "\"").toStdString());
    if (text.isEmpty() || !text.containsOnly ("0123456789.-+eE"))
        throw UsageError (("--set " + id + " takes a number").toStdString());
    const float value = text.getFloatValue();
    const auto range = q->getNormalisableRange();
    if (value < range.start || value > range.end)
        throw UsageError (
            ("--set " + id + " must lie from " + juce::String (range.start) + " to " + juce::String (range.end)).toStdString());
    q->setValueNotifyingHost (q->convertTo0to1 (value));
}

juce::var run (const Args& args)
{
    if (args.positional.size() != 2)
        throw UsageError ("run needs one output file");
    if (!args.has ("seconds"))
        throw UsageError ("run needs --seconds");
    const double seconds = args.number ("seconds", 0.0, 0.0, 3600.0);
    const double rate = args.number ("rate", 48000.0, 8000.0, 384000.0);
    const int block = (int) args.number ("block", 512.0, 1.0, 65536.0);
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (args.positional[1]);
    if (!out.getParentDirectory().isDirectory())
        throw Failure (("no such folder: " + out.getParentDirectory().getFullPathName()).toStdString());

    sv::plugin::HeadlessHost host (juce::AudioProcessor::wrapperType_VST3);
    auto& p = host.processor();
    for (auto& o : args.options)
        if (o.first == "set")
            applySetting (p, o.second);
    host.prepare (rate, block);

    const auto partial = out.getSiblingFile (out.getFileName() + ".part");
    sv::song::WavFileWriter writer (partial, rate, 2, 24);
    if (!writer.isOpen())
        throw Failure (("can't write " + out.getFullPathName()).toStdString());

    const juce::int64 total = (juce::int64) std::llround (seconds * rate);
    float peakL = 0.0f, peakR = 0.0f;
    int noteOns = 0, noteOffs = 0, blocks = 0;
    double sumMs = 0.0, maxMs = 0.0;
    bool finite = true;
    for (juce::int64 done = 0; done < total; done += block)
    {
        const int n = (int) std::min<juce::int64> (block, total - done);
        const auto r = host.process (n);
        peakL = std::max (peakL, r.peakLeft);
        peakR = std::max (peakR, r.peakRight);
        noteOns += r.noteOns;
        noteOffs += r.noteOffs;
        finite = finite && r.finite;
        sumMs += r.milliseconds;
        maxMs = std::max (maxMs, r.milliseconds);
        ++blocks;
        const auto& buffer = host.output();
        const float* channels[] = { buffer.getReadPointer (0), buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0) };
        if (!writer.write (channels, n))
            throw Failure (("can't write " + out.getFullPathName()).toStdString());
        if (blocks % 64 == 0)
            sv::plugin::HeadlessHost::pumpMessages (0);
    }
    if (!writer.finish() || !partial.moveFileTo (out))
    {
        partial.deleteFile();
        throw Failure (("can't write " + out.getFullPathName()).toStdString());
    }

    const double blockMs = block / rate * 1000.0;
    return object ({ { "file", out.getFullPathName() },
                     { "seconds", (double) total / rate },
                     { "rate", rate },
                     { "block", block },
                     { "peakLeft", peakL },
                     { "peakRight", peakR },
                     { "finite", finite },
                     { "midiOut", object ({ { "noteOns", noteOns }, { "noteOffs", noteOffs } }) },
                     { "blocks", blocks },
                     { "blockMsMean", blocks > 0 ? sumMs / blocks : 0.0 },
                     { "blockMsMax", maxMs },
                     { "blockMsBudget", blockMs } });
}
} // namespace

int main (int argc, char** argv)
{
    Args args;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a = juce::CharPointer_UTF8 (argv[i]);
        if (a.startsWith ("--") && a.length() > 2)
        {
            auto name = a.substring (2);
            juce::String value;
            if (name.contains ("="))
            {
                value = name.fromFirstOccurrenceOf ("=", false, false);
                name = name.upToFirstOccurrenceOf ("=", false, false);
            }
            else if (i + 1 < argc && !juce::String (argv[i + 1]).startsWith ("--"))
            {
                value = juce::CharPointer_UTF8 (argv[++i]);
            }
            args.options.emplace_back (name, value);
        }
        else
        {
            args.positional.add (a);
        }
    }

    if (args.positional.isEmpty() || args.positional[0] == "help" || args.has ("help"))
    {
        (args.positional.isEmpty() ? std::cerr : std::cout) << usage;
        return args.positional.isEmpty() ? 2 : 0;
    }

    juce::ScopedJuceInitialiser_GUI messageLoop;
    const auto command = args.positional[0];
    try
    {
        juce::var result;
        if (command == "info" && args.positional.size() == 1)
            result = info();
        else if (command == "run")
            result = run (args);
        else
            throw UsageError (("unknown command: " + args.positional.joinIntoString (" ")).toStdString());
        std::cout << juce::JSON::toString (result, true) << std::endl;
        return 0;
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
