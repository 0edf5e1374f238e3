#pragma once

// The Draw & sing page (page 4, tab 1): a piano roll over one section whose notes the voice helper
// sings, with a toolbar above the canvas, a row of actions below it and a column on the right for the
// voice, the section, the words, two switches, the permission box and the Sing button. No timer of its
// own: the editor's poll calls refresh. No control takes the keyboard focus but the words box; the
// page wants it for its keys. Message thread.

#include "services/VoiceSnapshot.h"
#include "song/compose/LyricMelody.h"
#include "ui/look/Theme.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/Page.h"
#include "ui/pages/common/VoiceChip.h"
#include "ui/pages/drawsing/AutoAdd.h"
#include "ui/pages/drawsing/DrawSingCanvas.h"
#include "ui/pages/drawsing/DrawSingFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class DrawSing : public sv::ui::pages::Page, public juce::FileDragAndDropTarget
{
public:
    using Note = sv::song::lyricmelody::Note;
    struct Voiced; // the section's sung take cut into per-note pieces

    DrawSing (sv::ui::PageContext& context, const sv::ui::Theme*& theme);
    ~DrawSing() override;

    /** Every poll tick while the page shows: follows the song's sections, the helper's voices and the
        transport, enables the view buttons and repaints. */
    void refresh (const sv::ui::Tick& tick) override;

    /** Turns a take into the notes of a section: the take file, the section's index, the words (kept
        when not blank), where the take starts in the song in seconds (negative: the section's
        start) and the voice it was sung in. */
    void useRecording (const juce::File& take, int section, const juce::String& words, double seconds, const juce::String& voice);
    /** The section a studio take names (its name, spaces around it ignored) picked in the section
        box; with no notes shown, the sung notes of the last take file whose name holds that text. */
    void showSection (const juce::String& take);

    /** The notes' change key: the section chooser's index, the voice chooser's text and the notes. */
    juce::String noteKey() const;
    /** The note key, the lyrics box's text and jobToken: what the state file's writer compares. */
    juce::String saveSignature() const;
    /** The song folder's "voice/draw-sing.json"; an empty file with no song open. */
    juce::File stateFile() const;
    /** Loads the chosen section's entry of the state file: its notes, words (into a blank lyrics box
        only), reference pitch and, while its take file is there, its sung state. Changes nothing when
        the file, the section or its entry is missing. */
    void restoreSection();
    /** Writes the chosen section's entry when it is due (saveDue: no drag, a new signature, 601 ms
        after the last change at lastEditMs); now is the millisecond counter. Run by the tick. */
    void saveSection (juce::uint32 now);

    /** The chosen section's length in beats (16 without one) and its start in song seconds (0). */
    double sectionBeats() const;
    double sectionStartSeconds() const;

    /** The section chooser's change: the page empties, loads the chosen section's state and drops
        what the last section played (its preview, the quiet track, the guide tone). */
    void switchSection();
    /** The play button: "stop" stops the song; otherwise, with a song open, the song plays from the
        section's marker with the notes as tones. */
    void playSection();
    /** The tool buttons enabled and lit for the current note. */
    void showTools();

    // The canvas: its frame for the page's size and view, and the hit tests every gesture uses.
    sv::ui::drawsing::Canvas canvas() const;
    juce::Rectangle<float> noteRect (const Note& note) const;
    /** Handle k's square around the current note; empty unless it is still as sung and 24 px wide. */
    juce::Rectangle<float> handleRect (int k) const;
    /** The handle at point (-1 none), the topmost note there (-1 none) and the row's pitch at y. */
    int handleAt (juce::Point<float> point) const;
    int noteAt (juce::Point<float> point) const;
    int pitchAt (float y) const;
    /** Whether notes[index] is drawn and edited as picked. */
    bool isPicked (int index) const;

    // The actions of the canvas, the editing, the words, the singing and the recording.
    /** The visible span times factor, around anchor (a canvas x; -1 its middle), then a repaint. */
    void zoom (double factor, float anchor);
    /** A flag of the picked notes (3: straighten). */
    void toggle (int what);
    /** Cuts the note under the mouse, or at the marker. */
    void splitNote();
    /** Back (true) or forward through the notes' history. */
    void undo (bool back);
    void writeFromLyrics();
    void fillFromLyrics();
    void singIt();
    void toggleRecord();
    /** A melody that came in as notes (a recording, a dropped file) cut to the section, with the words
        put on it; source names where it came from in the messages. */
    void useMelody (std::vector<Note> melody, const juce::String& source);

    // The sung take: its loading, the local re-render of moved notes and the bake into the track.
    /** Starts loading the take file of token into voiced; loadedToken = token first. */
    void loadTake (const juce::String& token, const juce::File& file);
    /** Re-renders the section from the take's pieces for the current notes, on a worker. */
    void renderVoice();
    /** Writes the last re-render as the section's take and hands it to the song. */
    void bake();

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** The collector's status line, through the context. */
    juce::String autoAddStatus() const;
    sv::ai::AutoAdd autoAdd; // the collector of the helper's results, ticked by the poll on every page

    int dragHandle = -1;  // the expression handle dragged, 0..5
    int hoverHandle = -1; // the expression handle under the mouse, 0..5
    float handleDragY = 0.0f;
    std::map<int, std::array<float, 6>> handleOrigins; // the picked notes' lane values as a handle drag began
    int topPitch = 79;                                 // the canvas's top row, 67..88
    juce::TextButton octUpButton{ "oct +" }, octDownButton{ "oct -" };
    juce::TextButton holdButton{ "hold word" }, vibratoButton{ "vibrato" }, slideButton{ "slide in" };
    juce::TextButton splitButton{ "split" }, straightenButton{ "straighten" };
    juce::String savedKey; // the save signature last written
    juce::TextButton recordButton{ "record melody" };
    double markerBeat = 0.0; // the marker, beats from the section's start
    bool markerDrag = false;
    bool recording = false;
    double recordFrom = 0.0; // song seconds where a recording's playback starts
    bool untouched = false;  // the notes came from the file or a melody: nothing is sung by itself
    const sv::ui::Theme*& theme;
    std::vector<Note> notes; // the shown section's notes
    int selected = -1;       // the current note's index, -1 none
    int seenEditCounter = -1;
    float wheelAccum = 0.0f;
    juce::ToggleButton singAsDrawToggle{ "sing as I draw" };
    juce::String lastKey;        // the note key at the notes' last change
    juce::String handledKey;     // the note key last sent to the helper or taken over from a take
    juce::String jobToken;       // the section's latest take, empty none
    juce::uint32 lastEditMs = 0; // the millisecond counter at the notes' last change
    double viewBeats = 16.0;     // the visible span, 2..64 beats
    double viewStart = 0.0;      // the first visible beat
    juce::TextButton zoomInButton{ "+" }, zoomOutButton{ "-" };
    juce::ToggleButton guideToneToggle{ "guide tone with the song" };
    juce::String guideKey;
    std::shared_ptr<Voiced> voiced;
    std::map<juce::String, std::vector<Note>> sungNotes; // notes as sent, by helper job token
    std::map<juce::String, juce::String> sungVoices;     // the voice of each take, by token
    juce::String takeVoice;
    juce::String loadedToken;                          // the token whose take the page last loaded
    juce::String renderKey;                            // the note key a local re-render was last asked for
    int nextId = 1;                                    // the next new note's id; never lowered while the page lives
    std::set<int> picked;                              // ids of the picked notes
    std::map<int, std::pair<double, int>> dragOrigins; // the picked notes' start and pitch as a drag began
    double dragBeat = 0.0;
    int dragPitch = 0;
    std::vector<int> copiedIds;
    bool bandActive = false;
    juce::Point<float> bandFrom, bandTo;
    int ref = -1; // the section's reference pitch, -1 none
    juce::String refVoice;
    juce::String sungKey; // the note key the current take was made from
    std::vector<std::vector<Note>> undoStack, redoStack;
    std::vector<Note> undoNotes;
    juce::String undoKey;
    juce::TextButton undoButton{ "undo" }, redoButton{ "redo" };
    int dragMode = 0; // the canvas's drag under way, 0 none
    bool helperUp = false;
    juce::String status; // the page's one-line message
    juce::StringArray shownVoices;
    juce::ComboBox sectionBox, voiceBox;
    sv::ai::VoiceChip voiceChip;
    juce::TextEditor lyricsBox;
    juce::TextButton startMelodyButton{ "Start from a melody" }, fillWordsButton{ "Fill in my words" }, clearButton{ "Clear" };
    juce::TextButton backButton{ "<" }, nextButton{ ">" };
    juce::TextButton playSectionButton{ "play section" };
    juce::TextButton singButton{ "Sing it in my voice" };
    juce::ToggleButton consentToggle{ "this is my voice, or I have the singer's permission" };
    juce::Rectangle<int> statusArea; // where the canvas writes status
    int wordsLabelY = 0, toolsLabelY = 0;

    sv::ui::drawsing::DrawSingFile drawSingFile;
    sv::voice::Snapshot helper; // the voice client's snapshot as the tick last copied it
    int helperSeen = -1;        // its counter

    sv::ui::CallLog calls;

    // Editing by mouse and keys: the gestures, the note operations they share with the toolbar and
    // the note menu, and the tick's change tracking.
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scale) override;
    bool keyPressed (const juce::KeyPress& key) override;
    /** The ids the note operations act on: the current note alone when it isn't picked. */
    std::set<int> selection() const;
    /** notes[i] alone picked and current. */
    void pickOnly (int i);
    void deleteSelection();
    void duplicateSelection();
    /** The marker at canvas x for a press or drag with mods (Shift snaps); moves a playing song there. */
    void setMarker (const juce::ModifierKeys& mods, float x);
    /** The word a newly drawn note gets, and the words box's words. */
    juce::String nextWord() const;
    juce::StringArray lyricWords() const;
    /** Plays notes[i] as a guide tone. */
    void previewNote (int i);
    /** The note menu (i -1: the empty roll's) and the word editor of note i. */
    void noteMenu (int i);
    void showWordEditor (int i);
    /** Records an undo point when the notes changed outside a drag (now: the millisecond counter). */
    void trackChanges (juce::uint32 now);
    /** splitNote with the mouse at mouse (page pixels). */
    void splitNoteAt (juce::Point<int> mouse);

    juce::String historySection; // the song folder and section whose history undoStack and redoStack hold
    std::map<juce::String, std::pair<std::vector<std::vector<Note>>, std::vector<std::vector<Note>>>> sectionHistories;

    // Words and melodies: a written melody's landing, the note menu's answers and the word editor's changes.
    /** A melody written for section replaces the notes, unless another section is shown by now. */
    void useWrittenMelody (std::vector<sv::song::lyricmelody::Line> melody, int section);
    /** The note menu's answer: a result id, 0 when it was dismissed. */
    void noteMenuChosen (int result);
    /** Every note picked, the first one current (the menu's item and Cmd+A). */
    void pickAll();
    /** The word editor's change of the notes of id: the word (kept when empty), gain and ring-on. */
    void wordEdited (int id, const juce::String& word, float gain, float ring);
    /** Where the note menu and the word editor's call-out go instead of the screen (tests). */
    std::function<void (const juce::PopupMenu&, std::function<void (int)>)> showMenu;
    std::function<void (std::unique_ptr<juce::Component>, juce::Rectangle<int>)> showCallOut;

    // The sung take's re-render: the note preview from its pieces.
    /** notes[i]'s piece of the loaded take played once when it is still as sung (made on a worker),
        else a beep at its pitch; nothing for an index out of range. */
    void previewFromTake (int i);

    // Following the transport, the helper job and the sung take, and sending a section to the helper.
    /** Whether the notes need the helper: always without a take, never without notes, else once a
        note's word, hold, vibrato or slide differs from the take's (or the note is new). */
    bool needsSinging() const;
    /** The tick's steps, in its order: a recording ends with the section or the song; the sing
        button follows the helper; after a pause of 2.5 s the page bakes or sings by itself; a take
        that came back is loaded; the take is re-rendered 90 ms into a pause and its drawn track kept
        quiet under it; the guide melody follows the notes. now: the millisecond counter. */
    void stopRecordingAtEnd();
    void showSingButton();
    void bakeOrSingAfterPause (juce::uint32 now);
    void pickUpTake();
    void followTake (juce::uint32 now);
    void publishGuide();
    /** A token no take of the page holds yet. */
    juce::String newJobToken() const;

    // Melody from audio: whether the recording under way takes the input as well as the keys.
    bool recordAudio = false; // false while the sound page's recorder holds the input

private:
    /** Keeps the undo history with its section: a switch stores one and brings the other back. */
    void followHistory();
    void pressNote (const juce::MouseEvent& e, int i);
    void dragNotes (const juce::MouseEvent& e);
    void dragBand (const juce::MouseEvent& e);
    void releaseNotes();
    /** The notes of the sung take, as it sings them; none without one. */
    const std::vector<Note>& takeNotes() const;
    void paintNotes (juce::Graphics& g, const sv::ui::drawsing::Canvas& c) const;
    void paintHandles (juce::Graphics& g, const sv::ui::drawsing::Canvas& c) const;
    void paintRuler (juce::Graphics& g, const sv::ui::drawsing::Canvas& c, const sv::song::job::Status& s) const;
    void followSections (const sv::song::job::Status& status);
    void followVoices();
    void showViewButtons();
    void flipFlag (void (*flip) (std::vector<Note>&, int));
    void buildControls();
};
