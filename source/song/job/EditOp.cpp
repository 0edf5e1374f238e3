#include "song/job/EditOp.h"

namespace sv::song::inline job
{
namespace
{
    struct OpText
    {
        const char* base;
        bool namesTrack;
    };

    // Indexed by code.
    constexpr OpText opTexts[numEditOps] = {
        { "swap", true },                 // 0
        { "reverse", true },              // 1
        { "pitch", true },                // 2
        { "pitch", true },                // 3
        { "add instrument", false },      // 4
        { "bars of", true },              // 5
        { "grains on", true },            // 6
        { "key change", false },          // 7
        { "change", false },              // 8
        { "change", false },              // 9
        { "notes of", true },             // 10
        { "drum swap in", true },         // 11
        { "drum feel", false },           // 12
        { "add hook", false },            // 13
        { "add vocal chops", false },     // 14
        { "track from a take", false },   // 15
        { "arrangement", false },         // 16
        { "add 808", false },             // 17
        { "slice", true },                // 18
        { "add tuned vocal", false },     // 19
        { "delete", true },               // 20
        { "change", false },              // 21
        { "section change", false },      // 22
        { "write the rest again", false },// 23
        { "drum effects in", true },      // 24
        { "change", false },              // 25
        { "vocal analysis of", true },    // 26
        { "chops of", true },             // 27
        { "tuning of", true },            // 28
        { "tempo change", false },        // 29
        { "add a track", false },         // 30
        { "delete in", true },            // 31
        { "flip a sample", false },       // 32
        { "clip copy in", true },         // 33
        { "create a layer", false },      // 34
        { "sound of", true },             // 35
        { "duplicate of", true },         // 36
        { "add a MIDI track", false },    // 37
        { "clip move in", true },         // 38
    };

    const OpText* textOf (EditOp op)
    {
        auto code = (int) op;
        return code >= 0 && code < numEditOps ? &opTexts[code] : nullptr;
    }
} // namespace

juce::String editLabelBase (EditOp op)
{
    auto* t = textOf (op);
    return t != nullptr ? t->base : "change";
}

bool editLabelNamesTrack (EditOp op)
{
    auto* t = textOf (op);
    return t != nullptr && t->namesTrack;
}

juce::String editLabel (int track, EditOp op, const std::vector<juce::String>& trackNames)
{
    auto base = editLabelBase (op);
    if (editLabelNamesTrack (op) && track >= 0 && (size_t) track < trackNames.size() && trackNames[(size_t) track].isNotEmpty())
        return base + " " + trackNames[(size_t) track];
    return base;
}
} // namespace sv::song::job
