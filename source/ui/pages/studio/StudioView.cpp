/*
 * Implements the view's core: its rows and geometry, the files it reads on workers, and the
 * requests it passes on to the page context. Geometry methods turn a track into a row through the
 * tables buildRows fills, then leave the arithmetic to the studio rules, so those tables must be
 * current before a track is looked up. Song data is read from the context's status copy at each
 * call and not kept. Slow file work runs on counted workers, and its results come back to the
 * message thread before they touch the view or the mixer.
 */
#include "ui/pages/studio/StudioView.h"

#include "ui/look/Theme.h"

#include <algorithm>

namespace rules = sv::ui::studio;

namespace
{
const char* feelText =
    "Shape the whole song at once (double-click any of them to undo it). Pump: everything ducks under the kick and swells back. "
    "Bright: brighter and airier, or darker and warmer. Sparse: the quieter sections (intro, verses, bridge) thin out to their core, "
    "so the choruses hit harder. Punch: drums and bass forward. Auto mix: the bass dips under each kick, chords and melodies stay "
    "out of the low end and make room for a voice.";
const char* tracksText =
    "Click a track (its name or its lane) to open it below. Right-click it to swap, reverse, re-pitch or remove it. M mutes, S "
    "solos, the padlock locks a track you love: 'write the rest again' then gives every unlocked track a new take. The bar by each "
    "volume shows what it's playing; each lane shows its sound in every section.";
} // namespace

StudioView::StudioView (sv::ui::PageContext& c) : Page (c), feelHelp ("Feel", feelText), tracksHelp ("Your tracks", tracksText)
{
    addAndMakeVisible (feelHelp);
    addAndMakeVisible (tracksHelp);
}

StudioView::~StudioView()
{
    // Closed before it is let go, because a reader may hold its own share of the cache: the reset
    // drops only the view's share and would not stop queued reads.
    envs->close(); // queued reads are dropped; a read in progress finishes on its worker
    envs.reset();
    chooser.reset();
}

//==================================================================================================
// The model and the geometry.

int StudioView::songBars() const
{
    const auto& status = context.status();
    // Without a song the length is one bar, so the lane geometry never gets a length of zero from
    // here. viewKey makes the same choice, and the two must agree for a tick to watch what the
    // geometry uses.
    return status.songOpen ? rules::songLength (status.song.sections) : 1;
}

void StudioView::buildRows()
{
    const auto& status = context.status();
    // The mixer has 16 slots: tracks past them get no row.
    const auto count = std::min (status.trackInfos.size(), (size_t) maxTracks);
    std::vector<juce::String> groups;
    groups.reserve (count);
    for (size_t t = 0; t < count; ++t)
        groups.push_back (status.trackInfos[t].group);
    // The three tables come from one build and are replaced together. Mixing an old one with a new
    // one would send a track to another track's row.
    auto built = rules::buildRows (groups, folded);
    rows = std::move (built.rows);
    rowOfTrack = std::move (built.rowOfTrack);
    grouped = std::move (built.grouped);
}

int StudioView::rowIndexOf (int track) const
{
    // Answers from the last buildRows. After a change of tracks, groups or folds it is out of date
    // until that runs again.
    return rules::rowOf (track, rowOfTrack, (int) rows.size());
}

int StudioView::shownRowCount() const
{
    return rules::shownRows (getHeight(), laneHeight);
}

bool StudioView::rowShown (int track) const
{
    // Also works for the add row: drawnNow passes the track count to learn whether the lane of a
    // track still being made can be seen.
    return rules::rowShown (rowIndexOf (track), firstRow, shownRowCount());
}

juce::Rectangle<float> StudioView::addBounds (int track) const
{
    return rules::addButton (rowIndexOf (track), firstRow, laneHeight);
}

juce::Rectangle<float> StudioView::rewriteBounds (int track) const
{
    return rules::rewriteButton (rowIndexOf (track), firstRow, laneHeight);
}

StudioView::Col StudioView::colAt (int track, juce::Point<float> p) const
{
    const int row = rowIndexOf (track);
    if (row < 0)
        return Col::none;
    const auto box = rules::rowBox (row, firstRow, laneHeight, getWidth());
    // The add row's index lies past the end of grouped, so the size is checked first and that row
    // counts as not indented.
    const bool indent = track < (int) grouped.size() && grouped[(size_t) track];
    return rules::colAt (p, box.getY(), laneHeight, indent);
}

void StudioView::setFromX (int track, Col column, float x)
{
    // Columns other than volume and pan are ignored. Unlike setFeel this does not repaint, so the
    // caller or the next tick has to.
    if (column == Col::volume)
        context.setTrackGain (track, rules::volumeAtX (x));
    else if (column == Col::pan)
        context.setTrackPan (track, rules::panAtX (x));
}

void StudioView::setFeel (int feel, float x)
{
    // Tests whether there is a value, not whether it is nonzero, so a slider dragged to 0 is still
    // set.
    if (const auto value = rules::feelAtX (feel, x, getWidth()))
    {
        context.setFeel (feel, *value);
        repaint();
    }
}

double StudioView::barAtX (float x) const
{
    // barAtX, tickAtX and gridTicks pass the same width, song length and bar window. They have to
    // stay alike, or a click would land on a different bar than the grid shows.
    return rules::barAtX (x, getWidth(), songBars(), bars);
}

int StudioView::tickAtX (float x, bool snap) const
{
    return rules::tickAtX (x, snap, getWidth(), songBars(), bars);
}

int StudioView::gridTicks() const
{
    return rules::gridTicks (getWidth(), songBars(), bars);
}

bool StudioView::snapOn() const
{
    return (bool) context.setting ("snapGrid", true);
}

int StudioView::sectionAt (float x) const
{
    const auto& status = context.status();
    if (!status.songOpen)
        return -1;
    return rules::sectionAt (x, getWidth(), status.song.sections, bars);
}

const StudioView::ClipHit* StudioView::clipAt (int track, juce::Point<float> p) const
{
    // Searches the clips as last painted, so a hit matches what is on screen. The result points
    // into clipHits and must not be kept past the next change of that list.
    for (const auto& hit : clipHits)
        if (hit.track == track && hit.bounds.contains (p))
            return &hit;
    return nullptr;
}

std::vector<int> StudioView::membersOf (const juce::String& group) const
{
    // Not limited to maxTracks as buildRows is, so tracks without a row are included. An empty
    // group name matches the tracks that are in no group.
    std::vector<int> members;
    const auto& infos = context.status().trackInfos;
    for (int t = 0; t < (int) infos.size(); ++t)
        if (infos[(size_t) t].group == group)
            members.push_back (t);
    return members;
}

bool StudioView::isAudioTrack (int track) const
{
    const auto& infos = context.status().trackInfos;
    return track >= 0 && track < (int) infos.size() && rules::isAudioName (infos[(size_t) track].name);
}

//==================================================================================================
// Files read on workers.

const StudioView::Env* StudioView::envelopeOf (const juce::File& file)
{
    // The launcher captures the context and not the view, and drops the jobs argument that the
    // cache's work has no use for.
    auto& c = context;
    const auto launch = [&c] (std::function<void()> work)
    { return c.launchCounted ([work = std::move (work)] (sv::ui::ProcessorJobs&) { work(); }); };
    // The reader may finish after the view has gone: the repaint finds it through a safe pointer.
    juce::Component::SafePointer<StudioView> self (this);
    return envs->envelopeOf (file, launch,
                             [self]
                             {
                                 // The finished callback may run on a worker, and components
                                 // belong to the message thread. The safe pointer is therefore
                                 // tested only once the call arrives there; the repaint then asks
                                 // again and gets the envelope.
                                 juce::MessageManager::callAsync (
                                     [self]
                                     {
                                         if (self != nullptr)
                                             self->repaint();
                                     });
                             });
}

void StudioView::freezeTrack (int track)
{
    const auto& status = context.status();
    const int count = (int) status.trackInfos.size();
    // A full song takes no new track: the frozen one would be muted with nothing in its place.
    if (track < 0 || !status.songOpen || track >= count || count >= maxTracks)
        return;
    const auto& info = status.trackInfos[(size_t) track];
    // Name and stem are copied into the job, because the status copy may be replaced while the
    // worker runs.
    context.launchCounted (
        [track, name = info.name, stem = info.file] (sv::ui::ProcessorJobs& jobs)
        {
            const auto folder = jobs.songFolder(); // the job's lock is never taken on the message thread
            if (folder == juce::File())
                return;
            const auto frozen = folder.getChildFile ("frozen");
            // The file that fileToDrag gives comes first, with the stem as the fallback. A stem
            // path that isn't absolute is not used, since it would not say which folder it starts
            // from.
            auto source = jobs.fileToDrag (track);
            if (source.getFullPathName().isEmpty() || !source.existsAsFile())
                source = juce::File::isAbsolutePath (stem) ? juce::File (stem) : juce::File();
            if (!source.existsAsFile())
                return;
            frozen.createDirectory();
            // Characters a file name can't hold are removed from the track's name. If that name is
            // taken a number is added, so freezing a track twice keeps the first copy.
            const auto dest = frozen.getNonexistentChildFile (juce::File::createLegalFileName (name + " (frozen)"), ".wav");
            // Nothing has changed in the song yet, so a failed copy leaves the track playing as
            // before.
            if (!source.copyFileTo (dest))
                return;
            // Placing the copy and muting the original are posted as one job, so neither is done
            // without the other having been asked for.
            jobs.postToProcessor (
                [dest, track] (sv::ui::ProcessorJobs& onMessage)
                {
                    onMessage.placeAudio (dest, -1, 0);
                    onMessage.setMute (track, true);
                });
        });
}

//==================================================================================================
// The component.

void StudioView::resized()
{
    // The dot sits after the word FEEL: the word's width in this font plus 26 pixels. Its y hangs
    // from the bottom edge, so it has to be set again whenever the height changes.
    const int feelX = (int) sv::ui::mono (10.0f, true, 0.14f).getStringWidthFloat ("FEEL") + 26;
    feelHelp.setTopLeftPosition (feelX, getHeight() - 24);
    tracksHelp.setTopLeftPosition (88, 4);
}

//==================================================================================================
// The editor's requests.

void StudioView::addEffect (int track, const juce::String& effectId)
{
    context.addEffect (track, effectId);
}

void StudioView::openInDock (int track)
{
    context.navigator().openTrackInDock (track);
}

void StudioView::pick (int track)
{
    context.navigator().pickTrack (track);
}

void StudioView::openMaster()
{
    context.navigator().openMasterEffects();
}

bool StudioView::isMasterOpen() const
{
    return context.navigator().masterEffectsShown();
}

void StudioView::openDrawn (const juce::String& take)
{
    context.navigator().openDrawnTake (take);
}

void StudioView::saveLaneHeight (int height)
{
    // Only stores the setting; the laneHeight member that the geometry reads is not changed here.
    context.setSetting ("laneHeight", height);
}

int StudioView::openTrack() const
{
    return context.navigator().openTrack();
}

juce::String StudioView::statusText() const
{
    return context.studioStatusText();
}

std::vector<StudioView::Ghost> StudioView::ghosts() const
{
    // drawnNow calls this every tick and puts each lane's start, length and label into the editor
    // key, so it should stay cheap.
    return context.pendingLanes();
}

void StudioView::layerFromNotes (int track)
{
    context.navigator().openAiLayerForTrack (track);
}

void StudioView::grainsToTrack()
{
    context.grainsToTrack();
}

bool StudioView::hasGrainsSound() const
{
    return context.grainsSoundLoaded();
}
