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

    sv::ui::CallLog calls;
};
