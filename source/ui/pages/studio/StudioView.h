#pragma once

// The studio: one row per track with its mixer strip on the left and its lane on the right, tracks
// of one group gathered under a fold header, the ruler and header buttons above, the master row and
// the FEEL row below. It owns no song data: rows are rebuilt from the poll's status copy on every
// event and paint. Mix and feel values go to the processor's atomics through the context. Message
// thread; the waveform envelopes and the freeze read files on counted workers.

#include "song/analysis/EnvelopeCache.h"
#include "ui/pages/common/ArrView.h"
#include "ui/pages/common/Page.h"
#include "ui/pages/studio/StudioDrawRules.h"
#include "ui/pages/studio/StudioEditRules.h"
#include "ui/pages/studio/StudioTickRules.h"
#include "ui/pages/studio/StudioViewRules.h"
#include "ui/widgets/Help.h"
#include "ui/widgets/KeptImage.h"
#include "ui/widgets/MeterBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

class StudioView : public sv::ui::pages::Page, public juce::TooltipClient, public juce::DragAndDropTarget
{
public:
    /** A placeholder lane of a track still being made (an AI layer, a drawn melody being sung). */
    using Ghost = sv::ui::PendingLane;
    /** One displayed row: a track, or a fold group's header (track -1). */
    using DRow = sv::ui::studio::Row;
    using Col = sv::ui::studio::Col;
    /** The waveform envelope of one file version, and the cache of them the view and its readers share. */
    using Env = sv::song::WaveEnvelope;
    using Envs = sv::song::EnvelopeCache;

    /** One clip as last painted: its track, its section (-1: not one section's), its ticks and bounds. */
    struct ClipHit
    {
        int track = -1;
        int section = -1;
        int firstTick = 0;
        int endTick = 0; // exclusive
        juce::Rectangle<float> bounds;
    };

    static constexpr int maxTracks = 16;

    explicit StudioView (sv::ui::PageContext& context);
    ~StudioView() override;

    /** The poll's tick while the studio shows: it repaints when tickChanges says so. */
    void refresh (const sv::ui::Tick& tick) override;
    /** One tick's decision: the meters take the tracks' peaks, then whether anything drawn differs
        from what the last tick that repainted saw, or moves with the clock (a record pulse, a ghost's
        shimmer). A true answer becomes the one the next tick compares with. */
    bool tickChanges (const sv::ui::Tick& tick);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    juce::String getTooltip() override;
    // The editing (StudioEdit.cpp; the wheel, keys and drops in StudioWheelKeys.cpp; menus and dialogs in
    // StudioMenus.cpp).
    /** The FEEL sliders' and the AUTO MIX switch's tooltips at p; empty elsewhere. */
    juce::String tooltipAt (juce::Point<float> p) const;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scale) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;

    //==============================================================================================
    // The model and the geometry every gesture uses.

    /** Rebuilds rows, rowOfTrack and grouped from the status. */
    void buildRows();
    /** The row of track: its own, -1 for a negative index, the add row past the last track. */
    int rowIndexOf (int track) const;
    /** Rows that fit the view's height (at least one). */
    int shownRowCount() const;
    bool rowShown (int track) const;
    /** The add and rewrite buttons of the row after the last (called with the track count). */
    juce::Rectangle<float> addBounds (int track) const;
    juce::Rectangle<float> rewriteBounds (int track) const;
    /** The mixer column under p in track's row; none for a track without a shown row. */
    Col colAt (int track, juce::Point<float> p) const;
    /** Sets track's volume or pan from a drag at x. */
    void setFromX (int track, Col column, float x);
    /** Sets FEEL slider feel from x and repaints; nothing when the view is too narrow for the sliders. */
    void setFeel (int feel, float x);

    /** The bar (fractional) under an x of the lanes, through the bar window when there is one. */
    double barAtX (float x) const;
    int tickAtX (float x, bool snap) const;
    int gridTicks() const;
    /** The setting "snapGrid" (default on). */
    bool snapOn() const;
    int sectionAt (float x) const;
    /** The first clip of track painted at p; null when none. */
    const ClipHit* clipAt (int track, juce::Point<float> p) const;
    /** The tracks of group (exact name), in track order. */
    std::vector<int> membersOf (const juce::String& group) const;
    /** A track whose name begins "vocal (" or "layer ("; false for an index out of range. */
    bool isAudioTrack (int track) const;

    //==============================================================================================
    // Files read on workers.

    /** The finished envelope of file's current version; null while it is read (one read is queued),
        or for an empty path, a missing file or a folder. The pointer lives as long as the view. */
    const Env* envelopeOf (const juce::File& file);
    /** Whether every audio lane of the song has its envelope (asking for those missing); false without
        an audio lane. */
    bool envelopesReady();

    /** "Freeze to audio": on a counted worker, copies the track as heard (or its stem) into the song's
        "frozen" folder, then adds the copy as a new track and mutes this one. Nothing without a song,
        for a bad index, or when the song already has the most tracks. */
    void freezeTrack (int track);

    //==============================================================================================
    // What the lanes, the mixer and the master row ask of the editor, through the context.

    void addEffect (int track, const juce::String& effectId); // an effect dropped on a lane
    void openInDock (int track);                              // a lane's "open" action
    void pick (int track);                                    // a click on a lane
    void openMaster();                                        // the master row's effects
    bool isMasterOpen() const;
    void openDrawn (const juce::String& take); // a drawn take's lane opens Draw & sing
    void saveLaneHeight (int height);          // kept in the settings as "laneHeight"
    int openTrack() const;
    juce::String statusText() const; // the status line under the lanes
    std::vector<Ghost> ghosts() const;
    void layerFromNotes (int track); // an AI layer over a track's notes
    void grainsToTrack();            // the grains sound as a new track
    bool hasGrainsSound() const;

    //==============================================================================================
    // The editing's operations, menus and dialogs.

    /** Silences every picked clip of a valid track. */
    void deletePicked();
    /** Asks before removing track; nothing for a bad index or a song of one track. */
    void askRemove (int track);
    void askRename (int track);
    void askRenameGroup (const juce::String& group);
    /** Cuts track's painted clip that holds tick inside it; the left part is picked. */
    void splitClipAt (int track, int tick);
    /** The picked tracks (or the dock's) into a new group "Group c". */
    void groupPicked();

    /** What a clip menu acts on: its track, section, the cut tick and the pressed clip (-1 ends without). */
    struct ClipMenuTarget
    {
        int track = -1, section = -1, cutTick = 0, clipStart = -1, clipEnd = -1;
        juce::String name; // the track's display name when the menu opened
    };
    juce::PopupMenu clipMenu (const ClipMenuTarget& target);
    void clipMenuChosen (int id, const ClipMenuTarget& target);
    juce::PopupMenu groupMenu (const juce::String& group);
    void groupMenuChosen (int id, const juce::String& group, const std::vector<int>& members);

    /** A dialog or notice: an OK/cancel box, a box with a text editor named "name" (edit), or a
        message (no cancel). done gets whether OK was chosen and the trimmed text. */
    struct Ask
    {
        juce::String title, message, ok, cancel;
        bool edit = false;
        juce::String text;
        std::function<void (bool, const juce::String&)> done;
        juce::String field = "name"; // the text editor's name, and the label above it
        juce::String label;
    };
    /** When set, dialogs and menus go here instead of a window (tests answer them). */
    std::function<void (const Ask&)> onAsk;
    std::function<void (const juce::PopupMenu&, std::function<void (int)>)> onMenu;

    //==============================================================================================
    // The add menu and the track menu (StudioTrackMenus.cpp).

    /** The add menu at the add button, over the poll's status copy. */
    void showAddMenu();
    /** The track menu of track at the mouse; nothing for a track out of range. */
    void showTrackMenu (int track);

    /** What a track menu acts on, fixed when it opened: the clicked track, the acted-on tracks with
        the names they showed, and the colour its grid writes (0 until a swatch is chosen). */
    struct TrackMenuTarget
    {
        int track = -1;
        std::vector<int> tracks;
        std::vector<juce::String> names; // of tracks, in the same order
        std::shared_ptr<std::uint32_t> colour = std::make_shared<std::uint32_t> (0u);
    };
    TrackMenuTarget trackMenuTarget (int track) const;
    juce::PopupMenu trackMenu (const TrackMenuTarget& target);
    juce::PopupMenu addMenu() const;
    void addMenuChosen (int id);
    void trackMenuChosen (int id, const TrackMenuTarget& target);
    /** An empty audio track to record into: a silent take in the song's "voice" folder, added as a
        new track. Nothing without an open song. */
    void addAudioTrack();
    /** The vocal a chooser of item id (1003, 1005, 1006) came back with. */
    void vocalChosen (int id, const juce::File& file);
    /** When set, the vocal choosers ask here instead of a window: the title, the patterns and what
        to do with the file (tests answer them). */
    std::function<void (const juce::String&, const juce::String&, std::function<void (const juce::File&)>)> onChooseFile;
    /** The colour grid of the track menu built last, while that menu lives (a demo word reaches it). */
    juce::Component::SafePointer<juce::Component> shownColourGrid;

    //==============================================================================================
    // State; the gesture fields are the editing's.

    float masterLevel = 0.0f; // the master's linear level, set by the editor's poll
    int fxDropTarget = -1;    // the row under a dragged effect: a track, -2 the master, -1 none
    HelpDot feelHelp;
    HelpDot tracksHelp;
    ArrView* bars = nullptr;
    int laneHeight = 42;
    bool ghostScrolled = false;
    std::vector<ClipHit> clipHits;
    bool laneLayers = true;                          // audio lanes drawn once into a kept image, redrawn when what they show changes
    std::set<std::tuple<int, int, int>> pickedClips; // track, first tick, end tick
    bool tracksPicked = false;
    double laneWheel = 0.0;
    double playBar = -1.0;
    bool loopDrag = false;
    bool loopDragged = false;
    bool loopStrip = false;
    double loopAnchor = 0.0;
    int dragTrack = -1;
    int dragStart = 0, dragEnd = 0;
    int dragEdge = 0; // 0 body, 1 left edge, 2 right edge
    int grabTicks = 0;
    int newStart = -1, newEnd = -1;
    double newPos = -1.0;
    float panAtDown = 0.0f;
    int trackDrag = -1;
    bool trackDragging = false;
    bool dropChangesGroup = false;
    juce::String dropGroup;
    bool clipDragging = false;
    bool clipCopy = false;
    bool hoverRewrite = false;
    juce::Point<float> mouse;
    bool hoverAdd = false;
    int firstRow = 0;
    double rowWheel = 0.0;
    std::vector<DRow> rows;
    std::vector<int> rowOfTrack;
    std::vector<bool> grouped;
    std::set<juce::String> folded;
    std::set<int> pickedTracks;
    juce::String groupDrag;
    std::vector<float> groupGains;
    std::unique_ptr<juce::FileChooser> chooser;
    int hoverTrack = -1;
    int colDragTrack = -1;
    std::array<sv::ui::MeterBallistics, maxTracks> meterL{}, meterR{};
    std::shared_ptr<Envs> envs = std::make_shared<Envs>();
    int feelDrag = -1; // 0 pump, 1 bright, 2 sparse, 3 punch
    Col colDragKind = Col::none;

private:
    /** One paint's inputs: the status copy, the processor's values and the geometry (StudioPaint.cpp). */
    struct Frame;

    /** A MIDI track's notes and clips as last copied, kept until the song's version or the track's name
        changes, so a paint copies a part only after an edit. */
    struct MidiLane
    {
        int version = -1;
        juce::String name;
        std::vector<sv::song::Note> notes;
        std::vector<sv::ui::studio::ClipSpan> clips;
        std::pair<int, int> pitches{ 0, 6 };
    };

    /** An audio lane's loudest envelope point and section means, kept for one envelope and song version. */
    struct AudioLane
    {
        const Env* env = nullptr;
        int version = -1;
        float loudest = 0.0f;
        std::vector<float> means;
        sv::ui::KeptImage layer;   // the lane's ground and clips as last drawn
        std::vector<double> drawn; // what the layer was drawn from
        juce::String drawnName;
    };

    // The editing's steps (StudioEdit.cpp, StudioMenus.cpp).
    sv::ui::studio::Controls controls() const;
    void hover (const juce::MouseEvent& e);
    void press (const juce::MouseEvent& e);
    void dragTo (const juce::MouseEvent& e);
    void release (const juce::MouseEvent& e);
    bool pressRuler (const juce::MouseEvent& e);
    bool pressFeel (const juce::MouseEvent& e, const sv::ui::studio::Controls& c);
    bool pressGroupHeader (const juce::MouseEvent& e);
    void pressLane (const juce::MouseEvent& e, int track);
    void pressHead (const juce::MouseEvent& e, int track);
    void dragClip (const juce::MouseEvent& e);
    void releaseClip (const juce::MouseEvent& e);
    void zoomBy (double factor);
    void setWindow (double firstBar, double visibleBars);
    int dropTargetAt (juce::Point<float> p);
    /** A menu at screenArea (empty: at the mouse), or to onMenu. */
    void showMenu (juce::PopupMenu menu, std::function<void (int)> chosen, juce::Rectangle<int> screenArea = {});
    void ask (Ask question);
    void showClipMenu (int track, const ClipHit* hit, juce::Point<float> p);
    void chooseVocal (int id);

    int songBars() const;
    /** What a paint with status would draw of the values a tick watches (StudioTick.cpp). */
    sv::ui::studio::Drawn drawnNow (const sv::song::job::Status& status);
    std::uint64_t viewKey (const sv::song::job::Status& status) const;
    Frame frameNow();
    void paintView (juce::Graphics& g);
    void paintRuler (juce::Graphics& g, const Frame& f);
    void paintTopButtons (juce::Graphics& g, const Frame& f);
    void paintGroupHeaders (juce::Graphics& g, const Frame& f);
    void paintTrack (juce::Graphics& g, const Frame& f, int track);
    void paintOverlays (juce::Graphics& g, const Frame& f);
    void paintAddAndFeel (juce::Graphics& g, const Frame& f);
    void paintPillAndHint (juce::Graphics& g, const Frame& f);
    void paintMaster (juce::Graphics& g, const Frame& f);
    // The lanes (StudioLanes.cpp).
    void paintMidiLane (juce::Graphics& g, const Frame& f, int track, juce::Rectangle<float> lane);
    void paintAudioLane (juce::Graphics& g, const Frame& f, int track, juce::Rectangle<float> lane, juce::Colour ground);
    void paintAudioClips (juce::Graphics& g, const Frame& f, int track, juce::Rectangle<float> lane, const AudioLane& cached);
    void paintGhosts (juce::Graphics& g, const Frame& f);
    void paintClipDrag (juce::Graphics& g, const Frame& f);
    const MidiLane& midiLaneOf (int track, int version, const juce::String& name);

    sv::ui::studio::Drawn asked; // what the last tick that repainted saw
    std::array<MidiLane, maxTracks> midiLanes;
    std::array<AudioLane, maxTracks> audioLanes;
    std::vector<juce::Rectangle<float>> clipBoxes;   // the MIDI clips' note areas, by clip
    std::vector<sv::ui::studio::ClipSpan> laneClips; // scratch, reused paint after paint
    std::vector<float> lowerEdge;
    std::vector<double> laneKey; // scratch: what an audio lane's layer depends on
    juce::Path wave, scratchPath;
};
