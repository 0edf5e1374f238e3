/*
 * Puts existing or newly written notes on a sound chosen by words and hands the result over as an
 * extra track. The song and its track infos are copied under the lock, and all slower work runs on
 * those copies. Notes come from the part itself, from listening to its stem, or from the song's
 * chords, and are then cut to the requested sections. The finished part is rendered, written to a
 * stem of its own and passed to publishAdded last, so a step that fails returns before anything is
 * published.
 */
#include "song/edits/Resound.h"

#include "audio/engine/EngineTypes.h"
#include "base/AudioIn.h"
#include "song/analysis/Melody.h"
#include "song/analysis/PolyNotes.h"
#include "song/analysis/SongChords.h"
#include "song/compose/HookWriter.h"
#include "song/edits/AddedTracks.h"
#include "song/edits/EditHelpers.h"
#include "song/edits/ResoundParts.h"
#include "song/files/StemFile.h"
#include "song/job/SessionFile.h"
#include "song/library/WordSearch.h"

#include <algorithm>

namespace sv::song::inline edits
{
namespace
{
    // How many one-shots are asked for: the first one plays, and the whole list stays on the part
    // as candidates.
    constexpr int mostShots = 6;

    juce::String nameOf (const Part& part)
    {
        return juce::String (juce::CharPointer_UTF8 (part.name.c_str()));
    }

    /** Where the notes came from: read from the stem, or not; unreadable stops the edit. */
    enum class Heard
    {
        asTheyAre,
        read,
        unreadable,
    };

    /** The notes of the stem over the range plus one beat, moved to song time; Heard::unreadable
        when no reader opens the stem (a path that isn't absolute included). */
    std::vector<Note> notesFromStem (const Song& song, const Part& source, const juce::String& path, BeatRange range, Heard& heard)
    {
        // Set before the first return, so a failed open reports itself. Once it becomes read, an
        // empty result means that no notes were found, which the caller words differently.
        heard = Heard::unreadable;
        const juce::File stem = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
        if (stem == juce::File() || !audioin::info (stem).readable)
            return {};
        heard = Heard::read;
        // Written as a negation so that a NaN tempo is turned away as well as zero, before the
        // division below.
        if (!(song.bpm > 0.0))
            return {};

        const double beat = 60.0 / song.bpm;
        // At 120 bpm a beat is 0.5 s, so beats 16 to 32 read 8.5 s of audio from second 8 on.
        const auto audio = readStereo (stem, beat * (range.end - range.start + 1.0), false, beat * range.start);
        const int n = audio.audio.getNumSamples();
        if (n == 0)
            return {};
        std::vector<float> mono ((size_t) n);
        const float* left = audio.audio.getReadPointer (0);
        // With a single channel the index falls back to 0, so the average below is that channel
        // unchanged.
        const float* right = audio.audio.getReadPointer (std::min (1, audio.audio.getNumChannels() - 1));
        for (int i = 0; i < n; ++i)
            mono[(size_t) i] = 0.5f * (left[i] + right[i]);

        transcribe::Options options;
        options.bpm = song.bpm;
        options.key = song.key;
        options.scale = song.minor ? 1 : 0;
        // Starting bounds only: readTrackNotes replaces some of them for parts it reads as melody
        // or bass.
        options.lowest = 28;
        options.highest = 96;
        options.maxNotes = 5;
        auto notes = readTrackNotes (source, mono.data(), n, audio.sampleRate, options);
        // The transcription counts from the start of the audio read, not of the song, so the
        // range's start is added back.
        for (auto& note : notes)
            note.start += range.start;
        return notes;
    }

    /** A new part on the song's chords over the range, as the words ask. */
    std::vector<Note> notesOnChords (const Song& song, const std::vector<model::TrackInfo>& infos, const juce::String& words,
                                     BeatRange range)
    {
        const auto merged = analysis::songChords (song, infos);
        const auto style = chordPartFor (words);
        if (style != ChordPart::hook)
            return writeChordPart (chordsPerHalfBar (merged, 2 * songBars (song.sections)), range, style);

        juce::String where;
        // The hook is written for the whole song with the words' hash as its seed, and only the
        // notes starting in the range are kept. Their lengths are not cut here; notesInRange does
        // that later.
        const auto hookNotes = hook::write (song, merged, wordsHash (words), where);
        std::vector<Note> notes;
        std::copy_if (hookNotes.begin(), hookNotes.end(), std::back_inserter (notes),
                      [&] (const Note& n) { return n.start >= range.start - 0.000001 && n.start < range.end - 0.000001; });
        return notes;
    }

    // True when the stored notes can be used without listening. Drums, library loops and
    // transitions go to the stem even if they hold notes.
    bool playsOwnNotes (const Part& part)
    {
        return !part.notes.empty() && part.kind != PartKind::drums && part.kind != PartKind::libraryLoop &&
               part.kind != PartKind::transitions;
    }
} // namespace

void applyResound (EditContext& context, int track)
{
    // Every negative track becomes -1, the one key under which a new part's words and span are
    // looked up.
    track = std::max (-1, track);
    juce::String words;
    // This default means no range was given: resoundRange then covers the whole song and
    // rangeLimits says false.
    std::pair<int, int> span{ -1, 0 };
    Song copy;
    std::vector<model::TrackInfo> infos;
    context.withLock (
        [&] (EditArgs& args, Status& status)
        {
            words = args.resoundText[track].first;
            if (auto found = args.resoundSpan.find (track); found != args.resoundSpan.end())
                span = found->second;
            copy = context.openSongCopy();
            infos = status.trackInfos;
        });
    const bool newPart = track < 0;
    // Both lists are checked because the notes come from the part and the stem's path from its
    // info.
    if (!newPart && (track >= (int) copy.parts.size() || track >= (int) infos.size()))
        return;

    Part source;
    if (newPart)
    {
        source.name = "your chords";
        source.kind = PartKind::lead;
    }
    else
    {
        source = copy.parts[(size_t) track];
    }
    const auto sourceName = nameOf (source);
    const auto range = resoundRange (copy, span.first, span.second);

    auto heard = Heard::asTheyAre;
    std::vector<Note> notes;
    if (newPart)
    {
        notes = notesOnChords (copy, infos, words, range);
    }
    else if (playsOwnNotes (source))
    {
        notes = source.notes;
    }
    else
    {
        context.reportStep ("listening to the notes in " + sourceName + "...");
        notes = notesFromStem (copy, source, infos[(size_t) track].file, range, heard);
        if (heard == Heard::unreadable)
        {
            context.reportStep ("couldn't read " + sourceName);
            return;
        }
    }

    // Without a limiting range the notes pass unchanged. With one, notes starting in the extra
    // beat read from the stem drop out here.
    if (rangeLimits (copy, span.first, span.second))
        notes = notesInRange (notes, range);
    if (notes.empty())
    {
        context.reportStep (newPart ? juce::String ("couldn't read the song's chords there")
                                    : "couldn't hear any notes in " + sourceName + (span.first >= 0 ? " there" : "") +
                                          " (drums and noise have none)");
        return;
    }

    context.reportStep ("finding a sound for \"" + words + "\"...");
    context.refreshUsable();
    juce::Random random; // equal fits come out in any order
    const auto shots = library::oneShotsFor (*context.usable(), words, mostShots, random);

    Part part;
    part.name = resoundName (words).toStdString();
    part.kind = PartKind::lead;
    part.notes = notes;
    juce::String soundName;
    // The first one-shot becomes the part's sample. Only when the search finds none does a
    // built-in sound, chosen from the same words, take its place.
    if (!shots.isEmpty())
    {
        part.resound = true;
        part.candidates = shots;
        part.samplePath = shots[0];
        part.source = sampleSource (part.samplePath);
        soundName = juce::File (shots[0]).getFileNameWithoutExtension();
    }
    else
    {
        part.sound = soundForWords (words);
        soundName = sv::profileFor (part.sound).name;
        part.source = "brakkensol: " + soundName;
    }
    part.remix = newPart ? juce::String ("a new part on the song's chords, played on this sound")
                         : "the notes of " + sourceName + (heard == Heard::read ? " (read from its audio)" : "") + ", played on this sound";
    // Taken from the source so that the new track starts with the same values; for a new part they
    // are Part's defaults.
    part.mixDb = source.mixDb;
    part.silent = source.silent;
    part.moved = source.moved;
    part.splits = source.splits;

    const auto folder = context.songFolder();
    const auto render = context.session().render;
    juce::AudioBuffer<float> audio;
    if (folder == juce::File() || !context.renderPart (copy, part, render, audio) || audio.getNumSamples() == 0)
        return;

    // Tested before an edit number is taken or a file written, so a full song leaves no stem
    // behind.
    if ((int) copy.parts.size() >= maxTracks)
    {
        context.reportStep ("the song is full: remove a track first");
        return;
    }

    // The number is taken even when the write then fails: a half-written name is never reused.
    const int at = (int) copy.parts.size();
    const auto stems = folder.getChildFile (job::stemsFolderName);
    // The part is not in the copy yet, so the current size is the index it gets, and that index
    // goes into the name.
    auto stem = stems.getChildFile (job::stemFileName (at, nameOf (part), "sound", context.nextEditNumber()));
    // A file already on disk is not overwritten; the next number is tried until a name is free.
    while (stem.exists())
        stem = stems.getChildFile (job::stemFileName (at, nameOf (part), "sound", context.nextEditNumber()));
    if (!context.writeEditStem (stem, audio, render.sampleRate))
        return;

    const auto message = (newPart ? juce::String ("a new part on your chords") : sourceName) + " now plays on " + soundName + " (" +
                         juce::String ((int) notes.size()) + " notes)";
    AddedTrack how;
    how.message = message;
    how.asNote = true;
    // The copy and the part are moved from here, so neither may be used afterwards.
    publishAdded (context, std::move (copy), std::move (part), stem, how);
}
} // namespace sv::song::edits
