#pragma once

// The Draw & sing page (page 4, tab 1): a piano roll over one section whose notes the voice helper
// sings. A stand-in so far: it holds the controls and fields the editor reaches, paints its name and
// records the calls made on it. Message thread.

#include "song/compose/LyricMelody.h"
#include "ui/look/Theme.h"
#include "ui/pages/common/CallLog.h"
#include "ui/pages/common/Page.h"
#include "ui/pages/common/VoiceChip.h"
#include "ui/pages/drawsing/AutoAdd.h"
#include "ui/pages/drawsing/DrawSingFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

class DrawSing : public sv::ui::pages::Page, public juce::FileDragAndDropTarget
{
public:
    using Note = sv::song::lyricmelody::Note;

    DrawSing (sv::ui::PageContext& context, const sv::ui::Theme*& theme);

    /** Every poll tick while the page shows: follows the song, the section and the helper job. */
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

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** The collector's status line, through the context. */
    juce::String autoAddStatus() const;
    sv::ai::AutoAdd autoAdd; // the collector of the helper's results, ticked by the poll on every page
    const sv::ui::Theme*& theme;
    std::vector<Note> notes; // the shown section's notes
    int selected = -1;
    std::map<juce::String, std::vector<Note>> sungNotes; // notes as sent, by helper job token
    juce::String takeVoice;
    juce::String renderKey; // the note key a local re-render was last asked for
    juce::ComboBox sectionBox, voiceBox;
    sv::ai::VoiceChip voiceChip;
    juce::TextEditor lyricsBox;
    juce::TextButton playSectionButton{ "play section" };
    juce::ToggleButton guideToneToggle{ "guide tone with the song" };
    juce::String status; // the page's one-line message

    // The section's state, kept in "draw-sing.json" per section name.
    int nextId = 1; // the next new note's id; never lowered while the page lives
    int ref = -1;   // the section's reference pitch, -1 none
    juce::String refVoice;
    juce::String jobToken;                           // the section's latest take, empty none
    std::map<juce::String, juce::String> sungVoices; // the voice of each take, by token
    juce::String handledKey;                         // the note key last sent to the helper or taken over from a take
    juce::String sungKey;                            // the note key the current take was made from
    juce::String loadedToken;                        // the token whose take the page last loaded
    juce::String savedKey;                           // the save signature last written
    bool untouched = false;                          // the notes came from the file or a melody: nothing is sung by itself
    int topPitch = 79;                               // the canvas's top row, 67..88
    juce::uint32 lastEditMs = 0;                     // the millisecond counter at the notes' last change
    int dragMode = 0;                                // the canvas's drag under way, 0 none
    sv::ui::drawsing::DrawSingFile drawSingFile;

    sv::ui::CallLog calls;
};
