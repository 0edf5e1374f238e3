/*
 * Turns counts, track infos and picks into flat lists of menu lines, and prepares the silent wav
 * behind a new audio track. Nothing is kept between calls: a menu shows the state passed in, so it
 * has to be built again when that state changes. The track list from actedOnTracks goes into
 * trackMenuLines, where its size decides the wording and which items are enabled. For an audio
 * track, the name from audioTrackName feeds emptyTakeFile, and the path from there feeds
 * writeEmptyTake.
 */
#include "ui/pages/studio/StudioMenuRules.h"

#include "audio/engine/EngineTypes.h"
#include "base/SafeFile.h"
#include "song/files/WavFileWriter.h"
#include "song/library/LibraryEntry.h"

#include <array>

namespace sv::ui::studio
{
namespace
{
    using sv::song::LoopKind;

    // The loop kinds as a person looks for them: the harmonic ones first, drums and effects last.
    constexpr std::array<LoopKind, 16> kindOrder{ LoopKind::keys,     LoopKind::guitar,     LoopKind::synth,   LoopKind::lead,
                                                  LoopKind::pluck,    LoopKind::pad,        LoopKind::strings, LoopKind::brass,
                                                  LoopKind::woodwind, LoopKind::bells,      LoopKind::vocal,   LoopKind::bass,
                                                  LoopKind::drums,    LoopKind::percussion, LoopKind::fx,      LoopKind::other };

    // Leaves kind at its default, item, so callers only give what varies: the id to report, the
    // text and whether it can be chosen.
    MenuLine line (int id, const juce::String& text, bool enabled = true)
    {
        MenuLine l;
        l.id = id;
        l.text = text;
        l.enabled = enabled;
        return l;
    }

    // The id stays 0, which keeps a header apart from the lines that stand for a choice.
    MenuLine headerLine (const juce::String& text)
    {
        MenuLine l;
        l.kind = MenuLine::header;
        l.text = text;
        return l;
    }

    MenuLine separatorLine()
    {
        MenuLine l;
        l.kind = MenuLine::separator;
        return l;
    }

    constexpr int emptyTakeFrames = 24000; // 0.5 s at 48 kHz
} // namespace

std::vector<MenuLine> addMenuLines (const std::vector<int>& loopCounts, bool grainsSound)
{
    std::vector<MenuLine> lines;
    lines.push_back (headerLine ("add a loop from your library (in key and tempo)"));
    // The order shown comes from kindOrder, while the id stays the kind's own value, so reordering
    // the array moves lines without changing what a choice means.
    for (const auto kind : kindOrder)
    {
        const auto k = (size_t) kind;
        // A list shorter than the kinds is allowed: a kind beyond its end reads as 0 and its line
        // is shown disabled, not left out.
        const int count = k < loopCounts.size() ? loopCounts[k] : 0;
        lines.push_back (line ((int) kind, sv::song::loopKindName (kind) + "   (" + juce::String (count) + ")", count > 0));
    }
    lines.push_back (separatorLine());

    MenuLine midi;
    midi.kind = MenuLine::submenu;
    midi.text = "MIDI track (write your own notes)";
    midi.sub.push_back (line (addItem::soundFromWords, "A sound from my library... (type what it should sound like)"));
    midi.sub.push_back (separatorLine());
    // The index i picks the name and the id together, so with 17 sounds the ids run from 3000 to
    // 3016 and a handler gets the sound back by subtracting firstBuiltInSound.
    for (int i = 0; i < addItem::builtInSounds; ++i)
        midi.sub.push_back (line (addItem::firstBuiltInSound + i, sv::profileFor (i).name));
    midi.sub.push_back (separatorLine());
    // Both forms carry the same id; without a loaded sound the line stays visible but disabled,
    // and its text says what to do first.
    midi.sub.push_back (grainsSound ? line (addItem::grains, "Grains (the sound on the Grains page)")
                                    : line (addItem::grains, "Grains (load a sound on the Grains page first)", false));
    lines.push_back (std::move (midi));

    lines.push_back (line (addItem::audioTrack, "Audio track (record into it)"));
    lines.push_back (headerLine ("write something new over your chords"));
    lines.push_back (line (addItem::hook, "Hook: a melody (original, written for this song)"));
    lines.push_back (line (addItem::vocalChops, "Hook: vocal chops (vocals from your sample folders, sung to a new melody)"));
    lines.push_back (line (addItem::chopsFromMyVocal, "Hook: vocal chops from my own vocal..."));
    lines.push_back (line (addItem::eightOhEight, "808: plays your bass loop's notes (or your chords) on your kick, with slides"));
    lines.push_back (line (addItem::tunedNatural, "Your vocal, auto-tuned to the song: natural..."));
    lines.push_back (line (addItem::tunedHard, "Your vocal, auto-tuned to the song: hard..."));
    return lines;
}

std::vector<int> actedOnTracks (const std::set<int>& picked, int clicked)
{
    // A non-empty pick wins over the clicked track. The set is already sorted and free of
    // duplicates, so picks 4 and 1 come out as 1, 4.
    if (picked.empty())
        return { clicked };
    return { picked.begin(), picked.end() };
}

std::vector<MenuLine> trackMenuLines (const std::vector<sv::song::TrackInfo>& infos, int clicked, const std::vector<int>& actedOn)
{
    const int count = (int) infos.size();
    // The clicked index may be out of range for these infos, so it is checked before it is used as
    // a subscript.
    if (clicked < 0 || clicked >= count)
        return {};
    const auto& info = infos[(size_t) clicked];
    // Two tracks are in play from here on: info describes the clicked one, while n counts those
    // acted on. Items that only make sense for a single track are enabled through one.
    const int n = (int) actedOn.size();
    const bool one = n == 1;

    std::vector<MenuLine> lines;
    lines.push_back (headerLine (one ? info.name.toUpperCase() : juce::String (n) + " TRACKS"));
    lines.push_back (line (trackItem::rename, "Rename   (cmd+R)", one));
    // Duplicating stops at 16 tracks: with 15 it is still offered, with 16 it is disabled.
    lines.push_back (line (trackItem::duplicate, "Duplicate   (cmd+D)", one && count < 16));
    // At least one track has to remain: with 3 tracks, 2 can be deleted together, but 3 cannot,
    // and neither can the last one left.
    lines.push_back (line (trackItem::remove, one ? juce::String ("Delete   (Del)") : "Delete " + juce::String (n) + " tracks", n < count));
    lines.push_back (separatorLine());
    lines.push_back (line (trackItem::group, n > 1 ? "Group these tracks   (cmd+G)" : "Group track   (cmd+G)"));
    // Only the clicked track's group is looked at, also when several tracks are acted on.
    lines.push_back (line (trackItem::ungroup, "Ungroup   (cmd+shift+G)", info.group.isNotEmpty()));
    lines.push_back (separatorLine());
    lines.push_back (line (trackItem::swap, "Swap: another sound for this part", one && info.swappable));
    lines.push_back (line (trackItem::changeSound, "Change its sound...   (same notes)", one));
    // Any part with a stem reverses; the track infos carry no flag that says otherwise.
    lines.push_back (line (trackItem::reverse, info.reversed ? "Play it forwards again" : "Reverse it", one && info.file.isNotEmpty()));
    lines.push_back (line (trackItem::pitchUp, "Pitch up a semitone", one));
    lines.push_back (line (trackItem::pitchDown, "Pitch down a semitone", one));
    lines.push_back (separatorLine());
    MenuLine grid;
    grid.kind = MenuLine::colourGrid;
    grid.id = trackItem::colour;
    grid.text = "Colour";
    lines.push_back (grid);
    // Colour 0 means automatic, so this is enabled only when the track has a colour of its own to
    // drop.
    lines.push_back (line (trackItem::themeColour, "Theme colour (automatic)", info.colour != 0));
    return lines;
}

juce::String audioTrackName (const std::vector<sv::song::TrackInfo>& infos)
{
    const juce::String prefix = "vocal (Audio ";
    int taken = 0;
    for (const auto& info : infos)
        if (info.name.startsWithIgnoreCase (prefix))
            ++taken;
    // Two matching tracks give "Audio 03". The padding is a minimum width, so 99 of them give
    // "Audio 100".
    return "Audio " + juce::String (taken + 1).paddedLeft ('0', 2);
}

juce::File emptyTakeFile (const juce::File& folder, const juce::String& name)
{
    const auto file = folder.getChildFile (name + " (empty).wav");
    // Only a path is worked out here and no file is created, so two calls without a write in
    // between give the same answer.
    return file.exists() ? file.getNonexistentSibling() : file;
}

bool writeEmptyTake (const juce::File& file)
{
    return sv::replaceFileAtomically (file,
                                      [] (const juce::File& temporary)
                                      {
                                          // One block of zeros serves both channels and every pass
                                          // of the loop, as the samples are the same everywhere.
                                          std::array<float, 4096> zeros{};
                                          const float* channels[] = { zeros.data(), zeros.data() };
                                          sv::song::WavFileWriter writer (temporary, 48000.0, 2, 24);
                                          bool ok = writer.isOpen();
                                          // The last block is cut to what is left: five blocks of
                                          // 4096 make 20480 frames, and the sixth writes the
                                          // remaining 3520. A failed open or write ends the loop.
                                          for (int done = 0; ok && done < emptyTakeFrames; done += (int) zeros.size())
                                              ok = writer.write (channels, std::min ((int) zeros.size(), emptyTakeFrames - done));
                                          // finish() stands first so that it runs even after a
                                          // failed write; with ok in front, the short circuit
                                          // would skip it.
                                          return writer.finish() && ok;
                                      });
}
} // namespace sv::ui::studio
