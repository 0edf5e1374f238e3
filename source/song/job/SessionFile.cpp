/*
 * Converts the open song and its session to the JSON tree of song.json and back, and writes a
 * separate plan that describes the song for other readers. In song.json, file paths are stored
 * relative to the song folder's context and resolved against the folder being opened, while the
 * plan passes paths on unchanged. Reading treats the file as possibly damaged: numbers are checked
 * and bounded, and the result reaches the caller only after every required piece was found. The
 * writer and reader helpers come in pairs that must agree on property names.
 */
#include "song/job/SessionFile.h"

#include "base/JsonText.h"
#include "base/SafeFile.h"
#include "song/library/TrackDescription.h"
#include "song/model/SongFile.h"
#include "song/model/SongFolder.h"
#include "song/model/SongPaths.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline job
{
namespace
{
    // This overload keeps the full path, for the plan; the one taking a folder is for song.json.
    // In both, an empty File becomes an empty string.
    juce::var path (const juce::File& f)
    {
        return f == juce::File() ? juce::String() : f.getFullPathName();
    }

    juce::var path (const juce::File& f, const juce::File& folder)
    {
        return f == juce::File() ? juce::String() : file::storedPath (f.getFullPathName(), folder);
    }

    // A missing property or one that isn't an array gives an empty list, so callers need no check
    // of their own.
    juce::StringArray stringsOf (const juce::var& v)
    {
        juce::StringArray out;
        if (auto* a = v.getArray())
            for (auto& item : *a)
                out.add (item.toString());
        return out;
    }

    // Only real JSON numbers count: text such as "120", a boolean or a missing property gives the
    // fallback, and so does a number that isn't finite. Callers can therefore clamp and cast the
    // result without meeting NaN.
    double numberOf (const juce::var& v, double fallback)
    {
        if (v.isInt() || v.isInt64() || v.isDouble())
        {
            const double d = (double) v;
            return std::isfinite (d) ? d : fallback;
        }
        return fallback;
    }

    juce::var renderToVar (const RenderSettings& r)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("sampleRate", r.sampleRate);
        o->setProperty ("nostalgia", r.nostalgia);
        o->setProperty ("space", r.space);
        o->setProperty ("warmth", r.warmth);
        o->setProperty ("echo", r.echo);
        return juce::var (o);
    }

    RenderSettings renderFromVar (const juce::var& v)
    {
        RenderSettings r;
        r.sampleRate = numberOf (v.getProperty ("sampleRate", {}), 48000.0);
        // A rate outside the range is replaced rather than clamped: 100 becomes 48000, not 8000.
        if (!(r.sampleRate >= 8000.0 && r.sampleRate <= 768000.0))
            r.sampleRate = 48000.0;
        r.nostalgia = (float) numberOf (v.getProperty ("nostalgia", {}), 0.0);
        r.space = (float) numberOf (v.getProperty ("space", {}), 0.0);
        r.warmth = (float) numberOf (v.getProperty ("warmth", {}), 0.0);
        r.echo = (float) numberOf (v.getProperty ("echo", {}), 0.0);
        return r;
    }

    juce::var targetToVar (const Target& t)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("bpm", t.bpm);
        o->setProperty ("key", t.key);
        o->setProperty ("minor", t.minor);
        o->setProperty ("style", t.style);
        o->setProperty ("genreWords", file::strings (t.genreWords));
        o->setProperty ("wish", file::ints (std::vector<int> (t.wish.begin(), t.wish.end())));
        return juce::var (o);
    }

    Target targetFromVar (const juce::var& v)
    {
        Target t;
        t.bpm = numberOf (v.getProperty ("bpm", {}), 0.0);
        // The limit is applied to the double, before the cast, because converting a double that
        // doesn't fit an int is undefined. A stored 14 becomes 11 and 7.9 becomes 7.
        t.key = (int) juce::jlimit (0.0, 11.0, numberOf (v.getProperty ("key", {}), 0.0));
        t.minor = (bool) v.getProperty ("minor", false);
        t.style = (int) juce::jlimit (0.0, 5.0, numberOf (v.getProperty ("style", {}), 0.0));
        t.genreWords = stringsOf (v.getProperty ("genreWords", {}));
        auto wish = file::readInts (v.getProperty ("wish", {}));
        // The wish array has a fixed size, so extra stored values are ignored and missing ones
        // keep their default. A stored 5 becomes 1.
        for (size_t i = 0; i < t.wish.size() && i < wish.size(); ++i)
            t.wish[i] = juce::jlimit (-1, 1, wish[i]);
        return t;
    }

    // The stored names "hasStems" and "stemBands" differ from the fields hasLevels and layerBands;
    // referenceFromVar looks for the stored ones, so a rename has to happen on both sides.
    juce::var referenceToVar (const Profile& p)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("valid", p.valid);
        o->setProperty ("hasStems", p.hasLevels);
        juce::Array<juce::var> bands;
        for (auto& layer : p.layerBands)
            bands.add (file::floats (layer.data(), (int) layer.size()));
        o->setProperty ("stemBands", bands);
        return juce::var (o);
    }

    Profile referenceFromVar (const juce::var& v)
    {
        Profile p;
        p.valid = (bool) v.getProperty ("valid", false);
        p.hasLevels = (bool) v.getProperty ("hasStems", false);
        // Both loops stop at the shorter of the stored and the fixed size, so a longer array can't
        // write past layerBands, and bands that aren't stored keep the profile's defaults.
        if (auto* layers = v.getProperty ("stemBands", {}).getArray())
            for (int i = 0; i < std::min (layers->size(), (int) p.layerBands.size()); ++i)
                if (auto* bands = layers->getReference (i).getArray())
                    for (int b = 0; b < std::min (bands->size(), toneBands); ++b)
                        p.layerBands[(size_t) i][(size_t) b] = (float) numberOf (bands->getReference (b), 0.0);
        return p;
    }
} // namespace

juce::String jsonText (const juce::var& value)
{
    // the framework's multi-line writer already ends its lines with CR LF
    return juce::JSON::toString (finiteJson (value), false);
}

// Reads the song, session and status as given and takes no lock itself, so the caller must keep
// them steady during the call.
juce::var sessionToVar (const Song& song, const Session& session, const Status& status, const juce::File& folder)
{
    auto* o = new juce::DynamicObject();
    juce::var root (o);
    o->setProperty ("version", 1);
    // Paths are rewritten in a copy, because the open song goes on using its own.
    auto stored = song;
    file::storePaths (stored, folder);
    o->setProperty ("song", file::songToVar (stored));
    o->setProperty ("render", renderToVar (session.render));
    o->setProperty ("target", targetToVar (session.target));
    // Widened to 64 bits because an unsigned seed such as 4000000000 doesn't fit a signed int.
    o->setProperty ("seed", (juce::int64) session.seed);
    o->setProperty ("editCounter", session.editCounter);
    o->setProperty ("drumPacks", file::strings (session.drumPacks));
    o->setProperty ("ref", referenceToVar (session.reference));
    juce::StringArray stems;
    // One entry per track, in track order: readSession refuses the file if their number differs
    // from the song's parts.
    for (auto& info : status.trackInfos)
        stems.add (file::storedPath (info.file, folder));
    o->setProperty ("stems", file::strings (stems));
    o->setProperty ("midi", path (status.rendered.midi, folder));
    o->setProperty ("mix", path (status.rendered.mix, folder));
    o->setProperty ("plan", path (status.rendered.plan, folder));
    o->setProperty ("ableton", file::storedPath (status.ableton, folder));
    o->setProperty ("used", status.used);
    juce::StringArray takes;
    for (auto& take : status.takes)
        takes.add (file::storedPath (take.getFullPathName(), folder));
    o->setProperty ("takes", file::strings (takes));
    return root;
}

// Fails on an unreadable file, a bad song, or a stem list that is incomplete; damaged settings
// fall back to defaults instead. On failure, out is left as it was.
juce::Result readSession (const juce::File& folder, SavedSession& out)
{
    const auto songFile = folder.getChildFile (file::songFileName);
    juce::var parsed;
    if (auto read = readJsonFile (songFile, parsed); read.failed())
        return read;
    if (!parsed.isObject())
        return juce::Result::fail ("song.json holds no song");

    // Everything is gathered here first and moved to out at the very end, so an error halfway
    // can't leave the caller with a mixture of two songs.
    SavedSession saved;
    if (auto result = file::readSong (parsed.getProperty ("song", {}), saved.song); result.failed())
        return result;
    // Paths are read against the folder opened, wherever it was saved.
    const auto savedFolder = file::savedFolderOf (parsed);
    file::resolvePaths (saved.song, folder, savedFolder);
    const auto fileOf = [&] (const juce::var& v) { return file::resolvedFile (v.toString(), folder, savedFolder); };

    const auto stemPaths = stringsOf (parsed.getProperty ("stems", {}));
    // Stems are matched to parts by position alone, so with a different count there is no telling
    // which stem belongs to which part.
    if (stemPaths.size() != (int) saved.song.parts.size())
        return juce::Result::fail ("the song's stems don't match its parts");
    for (auto& p : stemPaths)
    {
        const auto stem = fileOf (p);
        // One missing stem refuses the whole song, since dropping it would shift the stems after
        // it onto the wrong parts.
        if (stem == juce::File() || !stem.existsAsFile())
            return juce::Result::fail ("a stem of the song is missing: " + p);
        saved.rendered.stems.push_back (stem);
    }

    // A reopened song never reuses a stem number, even if the saved counter fell behind.
    const int filesInStems = folder.getChildFile (stemsFolderName).getNumberOfChildFiles (juce::File::findFiles, "*");
    // bounded before the cast: a forged counter must not wrap into a negative stem number
    const int savedCounter = (int) std::clamp (numberOf (parsed.getProperty ("editCounter", {}), 0.0), 0.0, 1.0e9);
    // The larger of the two wins, plus one: 12 files with a saved counter of 9 give 13, and 3
    // files with a counter of 20 give 21.
    saved.session.editCounter = std::max (filesInStems, std::max (0, savedCounter)) + 1;

    saved.session.render = renderFromVar (parsed.getProperty ("render", {}));
    saved.session.target = targetFromVar (parsed.getProperty ("target", {}));
    // The detour through double loses nothing, as it holds every 32-bit integer exactly. The
    // 64-bit step brings values above the signed int range back to the same unsigned seed.
    saved.session.seed = (juce::uint32) (juce::int64) numberOf (parsed.getProperty ("seed", {}), 0.0);
    saved.session.drumPacks = stringsOf (parsed.getProperty ("drumPacks", {}));
    saved.session.reference = referenceFromVar (parsed.getProperty ("ref", {}));

    saved.rendered.folder = folder;
    saved.rendered.midi = fileOf (parsed.getProperty ("midi", {}));
    saved.rendered.mix = fileOf (parsed.getProperty ("mix", {}));
    saved.rendered.plan = fileOf (parsed.getProperty ("plan", {}));
    // The matching and makeup values are kept with the song, so the rendered record is filled from
    // there instead of from properties of its own.
    saved.rendered.matchEqDb = saved.song.matchEqDb;
    saved.rendered.matchGainDb = saved.song.matchGainDb;
    saved.rendered.playbackMakeupDb = saved.song.playbackMakeupDb;

    saved.ableton = file::resolvedPath (parsed.getProperty ("ableton", {}).toString(), folder, savedFolder);
    saved.used = parsed.getProperty ("used", {}).toString();
    // A take is a folder, and one that no longer exists is left out without an error, unlike a
    // stem, because the song can open without it.
    for (auto& take : stringsOf (parsed.getProperty ("takes", {})))
        if (auto f = fileOf (take); f != juce::File() && f.isDirectory())
            saved.takes.add (f);

    out = std::move (saved);
    return juce::Result::ok();
}

// Returns a void value for a song without parts. Tracks and parts are paired by index.
juce::var planToVar (const Song& song, const std::vector<TrackInfo>& tracks, const juce::File& mix)
{
    if (song.parts.empty())
        return {};
    auto* o = new juce::DynamicObject();
    juce::var root (o);
    o->setProperty ("title", song.title);
    o->setProperty ("bpm", song.bpm);
    o->setProperty ("key", keyText (song.key, song.minor));

    juce::Array<juce::var> sections;
    for (auto& s : song.sections)
    {
        auto* so = new juce::DynamicObject();
        so->setProperty ("name", juce::String (juce::CharPointer_UTF8 (s.name.c_str())));
        // Bars are turned into beats at four to the bar, so a section starting at bar 8 is at beat
        // 32. The length beside it stays in bars.
        so->setProperty ("beat", s.startBar * 4);
        so->setProperty ("bars", s.bars);
        sections.add (juce::var (so));
    }
    o->setProperty ("sections", sections);

    juce::Array<juce::var> stems, trackList;
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        stems.add (tracks[i].file);
        auto* t = new juce::DynamicObject();
        t->setProperty ("name", tracks[i].name);
        t->setProperty ("file", tracks[i].file);
        // The index is checked first because tracks may outnumber parts. Library loops and parts
        // without notes get no "notes" property at all, rather than an empty array.
        if (i < song.parts.size() && song.parts[i].kind != PartKind::libraryLoop && !song.parts[i].notes.empty())
        {
            juce::Array<juce::var> notes;
            // Readers get each note as a bare array, so the order start, length, pitch, velocity
            // is part of the format.
            for (auto& n : song.parts[i].notes)
                notes.add (juce::Array<juce::var>{ n.start, n.length, n.pitch, n.velocity });
            t->setProperty ("notes", notes);
        }
        trackList.add (juce::var (t));
    }
    o->setProperty ("stems", stems);
    o->setProperty ("tracks", trackList);
    o->setProperty ("mix", path (mix));
    return root;
}

void writePlan (const juce::File& folder, const juce::File& appFolder, const Song& song, const std::vector<TrackInfo>& tracks,
                const juce::File& mix)
{
    // Does nothing without an existing folder or without parts, so an empty song doesn't overwrite
    // an earlier plan.
    if (folder == juce::File() || !folder.isDirectory() || song.parts.empty())
        return;
    const auto text = jsonText (planToVar (song, tracks, mix));
    replaceFileAtomically (folder.getChildFile (planFileName), text);
    // The same text goes to a second folder, which works because the plan's paths don't depend on
    // where it lies. An empty appFolder skips this copy.
    if (appFolder != juce::File())
        replaceFileAtomically (appFolder.getChildFile (latestSongFileName), text);
}

juce::String stemFileName (int trackIndex, const juce::String& partName, const juce::String& word, int number)
{
    // Track index 0 with the name "Drums", the word "swap" and number 7 gives "01 Drums (swap
    // 7).wav". The number sets apart successive stems of one track, which is why readSession moves
    // the edit counter past the files already there.
    const auto position = juce::String (trackIndex + 1).paddedLeft ('0', 2);
    return position + " " + sv::safeFileName (partName, "track") + " (" + word + " " + juce::String (number) + ").wav";
}
} // namespace sv::song::job
