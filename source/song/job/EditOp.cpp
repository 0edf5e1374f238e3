/*
 * Answers each question about an edit operation from one constant table whose row index is the
 * operation's numeric code. Lookups by code go through a shared bounds check, so a number cast
 * from stored or sent data falls back to a neutral text instead of reading past the table. The
 * reverse lookup scans the same rows, which keeps names and codes from drifting apart. Undo labels
 * join a row's text with a track name given by the caller.
 */
#include "song/job/EditOp.h"

namespace sv::song::inline job
{
namespace
{
    // A row carries no code of its own, so its position must equal the enum value: inserting or
    // reordering rows would silently rename the operations after it. With fewer rows than
    // numEditOps the remaining ones would hold null texts.
    struct OpText
    {
        const char* name; // on the command line: lower case, words joined by '-'
        const char* base;
        bool namesTrack;
    };

    // Indexed by code.
    constexpr OpText opTexts[numEditOps] = {
        { "swap", "swap", true },                              // 0
        { "reverse", "reverse", true },                        // 1
        { "pitch-up", "pitch", true },                         // 2
        { "pitch-down", "pitch", true },                       // 3
        { "add-instrument", "add instrument", false },         // 4
        { "region", "bars of", true },                         // 5
        { "grains", "grains on", true },                       // 6
        { "key-change", "key change", false },                 // 7
        { "rate-up", "change", false },                        // 8
        { "rate-down", "change", false },                      // 9
        { "notes", "notes of", true },                         // 10
        { "drum-swap", "drum swap in", true },                 // 11
        { "drum-feel", "drum feel", false },                   // 12
        { "add-hook", "add hook", false },                     // 13
        { "add-vocal-chops", "add vocal chops", false },       // 14
        { "track-from-take", "track from a take", false },     // 15
        { "arrangement", "arrangement", false },               // 16
        { "add-808", "add 808", false },                       // 17
        { "slice", "slice", true },                            // 18
        { "add-tuned-vocal", "add tuned vocal", false },       // 19
        { "delete-track", "delete", true },                    // 20
        { "undo", "change", false },                           // 21
        { "section-change", "section change", false },         // 22
        { "write-rest-again", "write the rest again", false }, // 23
        { "drum-effects", "drum effects in", true },           // 24
        { "change", "change", false },                         // 25
        { "vocal-analysis", "vocal analysis of", true },       // 26
        { "chops", "chops of", true },                         // 27
        { "tuning", "tuning of", true },                       // 28
        { "tempo-change", "tempo change", false },             // 29
        { "add-track", "add a track", false },                 // 30
        { "silence", "delete in", true },                      // 31
        { "flip-sample", "flip a sample", false },             // 32
        { "clip-copy", "clip copy in", true },                 // 33
        { "create-layer", "create a layer", false },           // 34
        { "resound", "sound of", true },                       // 35
        { "duplicate", "duplicate of", true },                 // 36
        { "add-midi-track", "add a MIDI track", false },       // 37
        { "clip-move", "clip move in", true },                 // 38
    };

    // An EditOp can hold an int that no enumerator has, so both ends are checked: -1 and 39 give
    // null, 38 gives the last row.
    const OpText* textOf (EditOp op)
    {
        auto code = (int) op;
        return code >= 0 && code < numEditOps ? &opTexts[code] : nullptr;
    }
} // namespace

const char* editOpName (EditOp op)
{
    auto* t = textOf (op);
    return t != nullptr ? t->name : "";
}

std::optional<EditOp> editOpNamed (const juce::String& name)
{
    // The loop index is itself the code of the matching row. The comparison is case-sensitive, so
    // "Swap" finds nothing.
    for (int code = 0; code < numEditOps; ++code)
        if (name == opTexts[code].name)
            return (EditOp) code;
    return std::nullopt;
}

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
    // The sign is tested before the cast, since -1 as size_t would be a huge index. With "Bass" at
    // index 2, reverse on track 2 gives "reverse Bass"; on track -1, or with an empty name there,
    // it stays "reverse". Operations whose track field holds a key or a section have namesTrack
    // false, so that number is never used as an index.
    if (editLabelNamesTrack (op) && track >= 0 && (size_t) track < trackNames.size() && trackNames[(size_t) track].isNotEmpty())
        return base + " " + trackNames[(size_t) track];
    return base;
}
} // namespace sv::song::job
