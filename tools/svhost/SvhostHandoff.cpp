/*
 * Calls the processor's host-facing functions one at a time and describes the outcome of each as a
 * var. The functions do not depend on each other: each acts on the processor or the app folder,
 * then reads back the values or files that resulted.
 */
#include "SvhostHandoff.h"
#include "HostJson.h"

#include "plugin/Presets.h"
#include "song/work/SongHelperFiles.h"

#include <cstdlib>
#include <map>

namespace svhost::handoff
{
namespace
{

    // Begun gestures are counted per parameter index and ended ones as a single total, so a
    // gesture left open shows up as a difference between the two sums. Plain value changes are
    // ignored.
    struct GestureCounter : juce::AudioProcessorListener
    {
        std::map<int, int> begun;
        int ended = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begun[index]; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }
    };
} // namespace

juce::var programNames (SkyvendaleProcessor& p)
{
    juce::Array<juce::var> names;
    for (int i = 0; i < p.getNumPrograms(); ++i)
        names.add (p.getProgramName (i));
    return names;
}

juce::var chooseProgram (SkyvendaleProcessor& p, int index)
{
    GestureCounter counter;
    // The counter is a local, so it must be removed before this function returns. Listening just
    // around setCurrentProgram keeps other gestures out of the count.
    p.addListener (&counter);
    p.setCurrentProgram (index);
    p.removeListener (&counter);

    auto* values = new juce::DynamicObject();
    // getValue is normalised, so it is converted back to the parameter's own units; an id with no
    // parameter is left out.
    for (const auto* id : sv::presets::controlled)
        if (auto* q = p.parameters.getParameter (id))
            values->setProperty (id, q->convertFrom0to1 (q->getValue()));

    juce::Array<juce::var> touched;
    int gestures = 0;
    // The map is ordered by index and names a parameter once, however many gestures it had. Counts
    // of {3: 2, 7: 1} give two names and 3 gestures.
    for (const auto& [parameter, count] : counter.begun)
    {
        touched.add (p.getParameters()[parameter]->getName (64));
        gestures += count;
    }
    return object ({ { "asked", index },
                     { "current", p.getCurrentProgram() },
                     { "name", p.getProgramName (p.getCurrentProgram()) },
                     { "values", juce::var (values) },
                     { "gestures", gestures },
                     { "gesturesEnded", counter.ended },
                     { "parametersTouched", touched } });
}

juce::var exportNotes (SkyvendaleProcessor& p)
{
    const auto file = p.handOff.exportRecentNotes();
    return object ({ { "file", file.getFullPathName() },
                     { "bytes", file.existsAsFile() ? (juce::int64) file.getSize() : (juce::int64) 0 },
                     { "notesHeld", p.handOff.notesHeld() } });
}

// The environment variable is overwritten for the whole process and stays set after the return, so
// later code that reads it sees this folder too. It has to be set before the install call.
juce::var installHelper (const juce::File& folder)
{
    // The callback reads the app folder itself, as it does on the song job's thread.
    ::setenv ("SV_APP_FOLDER", folder.getFullPathName().toRawUTF8(), 1);
    const auto device = sv::plugin::DawHandOff::installSongHelper ({}, {});

    juce::Array<juce::var> scripts;
    // A script is listed only where the file exists, so a missing Max folder simply adds nothing.
    for (const auto& f : { folder.getChildFile (sv::song::songHelperFolderName),
                           sv::song::documentsFolder().getChildFile ("Max 8").getChildFile ("Library"),
                           sv::song::documentsFolder().getChildFile ("Max 9").getChildFile ("Library") })
        if (const auto script = f.getChildFile (sv::song::songHelperScriptName); script.existsAsFile())
            scripts.add (script.getFullPathName());
    return object ({ { "device", device.getFullPathName() },
                     { "deviceBytes", device.existsAsFile() ? (juce::int64) device.getSize() : (juce::int64) 0 },
                     { "scripts", scripts } });
}
} // namespace svhost::handoff
