// Drum loops cut into their hits: the record the song job keeps of each loop, with the cut files
// written to (or found in) the app folder's "kit cuts".

#include "Svtool.h"

#include "song/library/KitCuts.h"

namespace svtool
{
namespace
{
    juce::var kitCut (const Args& args)
    {
        if (args.positional.empty())
            throw UsageError ("give one or more loop files");

        sv::song::KitCuts kits;
        juce::Array<juce::var> loops;
        for (const auto& given : args.positional)
        {
            const auto path = fileArg (given).getFullPathName();
            const auto& loop = kits.kitLoopOf (path);

            auto* cuts = new juce::DynamicObject();
            for (const auto& [kind, cut] : loop.cuts)
                cuts->setProperty (juce::String (kind), cut);
            juce::Array<juce::var> notes;
            for (const auto& n : loop.notes)
                notes.add (object ({ { "start", n.start }, { "kind", n.pitch }, { "velocity", n.velocity } }));

            loops.add (object ({ { "path", path },
                                 { "ok", loop.ok },
                                 { "mainNote", loop.mainNote },
                                 { "mainShare", loop.mainShare },
                                 { "beats", loop.beats },
                                 { "cuts", juce::var (cuts) },
                                 { "notes", notes } }));
        }
        return object ({ { "folder", kits.folder().getFullPathName() }, { "loops", loops } });
    }

    const Registration kitCuts ({
        { "kit cut", "LOOP...", "cut drum loops into one-shots per drum sound (reused when already cut)", kitCut },
    });
} // namespace
} // namespace svtool
