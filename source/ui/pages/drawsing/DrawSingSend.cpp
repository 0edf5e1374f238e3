#include "ui/pages/drawsing/DrawSing.h"

#include "ui/pages/drawsing/DrawSingRules.h"
#include "ui/pages/drawsing/DrawSingSendRules.h"
#include "ui/pages/drawsing/DrawSingVoiced.h"

#include <algorithm>

// Sending the section to the voice helper: the notes sorted into phrases with their words and bends,
// only the runs of changed notes when the take's re-render is current, under a fresh token.

namespace
{
namespace ds = sv::ui::drawsing;
} // namespace

juce::String DrawSing::newJobToken() const
{
    return ds::freshToken ([] { return (juce::uint64) juce::Random::getSystemRandom().nextInt64(); },
                           [this] (const juce::String& token) { return sungNotes.count (token) > 0; });
}

void DrawSing::singIt()
{
    calls.add ("singIt");
    untouched = false; // the notes are the user's now
    const auto& s = context.status();
    const int index = sectionBox.getSelectedItemIndex();
    const auto* section = ds::sectionAt (s, index);
    if (notes.empty() || section == nullptr)
        return;

    // The re-render was made from the notes as they stand, before any reordering.
    const bool renderCurrent = voiced != nullptr && voiced->rendered != nullptr && voiced->renderedKey == noteKey();
    const int current = selected >= 0 && selected < (int) notes.size() ? notes[(size_t) selected].id : -1;
    std::stable_sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b) { return a.start < b.start; });
    if (current >= 0)
        selected = (int) (std::find_if (notes.begin(), notes.end(), [current] (const Note& n) { return n.id == current; }) - notes.begin());

    const double bpm = s.song.bpm > 0.0 ? s.song.bpm : 120.0;
    const double secondsPerBeat = 60.0 / bpm;
    const double start = ds::sectionStartSeconds (s, index);
    auto phrases = ds::phrasesOf (notes);
    const auto words = ds::wordsOf (notes);
    const auto token = newJobToken();

    bool merged = false;
    if (renderCurrent)
    {
        std::vector<bool> kept;
        kept.reserve (notes.size());
        for (const auto& n : notes)
            kept.push_back (ds::stillAsSung (n, voiced->heardNotes));
        if (auto runs = ds::changedRuns (notes, kept, secondsPerBeat); !runs.phrases.empty() && runs.changed < (int) notes.size())
        {
            phrases = std::move (runs.phrases);
            context.setDrawnMerge (token, { voiced->rendered, start, std::move (runs.windows) });
            merged = true;
        }
    }

    const auto voice = voiceBox.getText();
    handledKey = noteKey();
    sungNotes[token] = notes;
    sungVoices[token] = voice;
    jobToken = token;
    autoAdd.bends[token] = ds::bendsOf (notes, secondsPerBeat);

    // Every singing of the section is referred to one pitch, so re-sung notes match the rest.
    if (ref < 0 || voice != refVoice)
    {
        ref = ds::referencePitch (notes);
        refVoice = voice;
    }
    auto score = sv::song::lyricmelody::toScore (phrases, bpm);
    if (auto* object = score.getDynamicObject())
        object->setProperty ("reference_pitch", ref);

    const auto name = juce::String::fromUTF8 (section->name.data(), (int) section->name.size());
    auto request = ds::singRequest ({ words, voice, ds::jobTag (start, name, token), s.song.key, s.song.minor, s.song.bpm,
                                      consentToggle.getToggleState(), std::move (score) });
    request.sectionAudio = context.voiceSectionRenderer (index, 1);
    context.createVoice (std::move (request));

    status = merged ? "Singing just the new notes (the rest stay as they are)..."
                    : "Singing it: the section's drawn track gets the new take when it's done.";
    repaint();
}
