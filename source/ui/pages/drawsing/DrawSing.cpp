#include "ui/pages/drawsing/DrawSing.h"

DrawSing::DrawSing (sv::ui::PageContext& c, const sv::ui::Theme*& t)
    : Page (c), theme (t), voiceChip (c, t, voiceBox),
      drawSingFile ([&c] (std::function<void()> work)
                    { return c.launchCounted ([work = std::move (work)] (sv::ui::ProcessorJobs&) { work(); }); })
{
    guideToneToggle.setToggleState (true, juce::dontSendNotification);
    lyricsBox.setMultiLine (true);
    playSectionButton.onClick = [this] { calls.add ("playSection"); };
    sectionBox.onChange = [this] { calls.add ("sectionChanged", sectionBox.getSelectedItemIndex()); };
    for (auto* c : std::initializer_list<juce::Component*>{ &sectionBox, &voiceChip, &lyricsBox, &playSectionButton, &guideToneToggle })
        addAndMakeVisible (c);
    addChildComponent (voiceBox);
}

void DrawSing::refresh (const sv::ui::Tick&)
{
    context.wakeVoiceHelper(); // the page follows the helper's jobs
    calls.add ("refresh");
}

juce::String DrawSing::autoAddStatus() const
{
    return context.autoAddStatus();
}

void DrawSing::useRecording (const juce::File& take, int section, const juce::String& words, double seconds, const juce::String& voice)
{
    calls.add ("useRecording", take, section, words, seconds, voice);
    takeVoice = voice;
}

void DrawSing::showSection (const juce::String& text)
{
    const auto& status = context.status();
    if (!status.songOpen)
        return;
    const auto name = text.trim();
    const auto& sections = status.song.sections;
    int index = -1;
    for (int i = 0; i < (int) sections.size(); ++i)
        if (const auto& section = sections[(size_t) i].name;
            juce::String::fromUTF8 (section.data(), (int) section.size()).equalsIgnoreCase (name))
        {
            index = i;
            break;
        }
    if (index < 0)
        return;

    if (sectionBox.getSelectedItemIndex() != index)
        if (const int id = sectionBox.getItemId (index); id != 0)
            sectionBox.setSelectedId (id, juce::sendNotificationAsync); // the page loads the section then

    if (notes.empty())
    {
        // The take files are searched for the text as the studio gave it, spaces included.
        for (const auto& [token, sung] : sungNotes)
        {
            const auto file = context.drawTakeFile (token);
            if (file.isEmpty() || sung.empty())
                continue;
            if (juce::File::createFileWithoutCheckingPath (file).getFileName().containsIgnoreCase (text))
                notes = sung; // the last match wins
        }
    }
    repaint();
}

juce::String DrawSing::noteKey() const
{
    return sv::ui::drawsing::noteKey (sectionBox.getSelectedItemIndex(), voiceBox.getText(), notes);
}

juce::String DrawSing::saveSignature() const
{
    return sv::ui::drawsing::saveSignature (noteKey(), lyricsBox.getText(), jobToken);
}

juce::File DrawSing::stateFile() const
{
    return sv::ui::drawsing::stateFileIn (context.songFolder());
}

namespace
{
/** The name of the song's section at index, or nothing when there is none. */
std::optional<juce::String> sectionName (const sv::song::job::Status& status, int index)
{
    const auto& sections = status.song.sections;
    if (!status.songOpen || index < 0 || index >= (int) sections.size())
        return std::nullopt;
    const auto& name = sections[(size_t) index].name;
    return juce::String::fromUTF8 (name.data(), (int) name.size());
}
} // namespace

void DrawSing::restoreSection()
{
    const auto folder = context.songFolder();
    const auto file = sv::ui::drawsing::stateFileIn (folder);
    const auto name = sectionName (context.status(), sectionBox.getSelectedItemIndex());
    if (file == juce::File() || !name.has_value())
        return;
    auto entry = sv::ui::drawsing::entryFromVar (drawSingFile.entry (file, *name));
    if (const auto problem = drawSingFile.problem(); problem.isNotEmpty())
        status = problem;
    if (!entry.has_value())
        return;

    notes = std::move (entry->notes);
    nextId = std::max (nextId, entry->nextId);
    for (const auto& note : notes)
        nextId = std::max (nextId, note.id + 1);
    ref = entry->ref;
    refVoice = entry->refVoice;
    if (entry->lyrics.isNotEmpty() && lyricsBox.getText().trim().isEmpty())
        lyricsBox.setText (entry->lyrics, false); // words the user typed are never replaced
    if (const auto take = entry->token.isEmpty() ? juce::File() : sv::ui::drawsing::trustedTake (entry->take, folder); take != juce::File())
    {
        const auto& token = entry->token;
        sungNotes[token] = std::move (entry->sung);
        sungVoices[token] = entry->sungVoice.value_or (voiceBox.getText());
        context.setDrawTakeFile (token, take.getFullPathName());
        jobToken = token;
        loadedToken.clear(); // the next tick loads the take
        sungKey = handledKey = noteKey();
    }
    selected = -1;
    savedKey = saveSignature();
    untouched = true;
    topPitch = sv::ui::drawsing::topPitchFor (notes);
    repaint();
}

void DrawSing::saveSection (juce::uint32 now)
{
    const auto signature = saveSignature();
    if (!sv::ui::drawsing::saveDue (signature, savedKey, now, lastEditMs, dragMode != 0))
        return;
    savedKey = signature; // set first: a failed write waits for the next change
    const auto file = stateFile();
    const auto name = sectionName (context.status(), sectionBox.getSelectedItemIndex());
    if (file == juce::File() || !name.has_value())
        return;

    sv::ui::drawsing::SectionEntry entry;
    entry.notes = notes;
    entry.lyrics = lyricsBox.getText();
    entry.nextId = nextId;
    entry.ref = ref;
    entry.refVoice = refVoice;
    if (const auto sung = sungNotes.find (jobToken); jobToken.isNotEmpty() && sung != sungNotes.end())
        if (const auto take = context.drawTakeFile (jobToken); take.isNotEmpty())
        {
            entry.token = jobToken;
            entry.take = take;
            entry.sung = sung->second;
            if (const auto voice = sungVoices.find (jobToken); voice != sungVoices.end())
                entry.sungVoice = voice->second;
        }
    if (!drawSingFile.store (file, *name, sv::ui::drawsing::entryToVar (entry)))
        status = drawSingFile.problem();
}

void DrawSing::paint (juce::Graphics& g)
{
    sv::ui::paintSkeleton (g, getLocalBounds(), *theme, "DrawSing");
}

void DrawSing::resized()
{
    const int w = getWidth(), h = getHeight();
    auto column = juce::Rectangle<int> (w - 306, 18, 286, std::max (0, h - 36));
    voiceChip.setBounds (column.removeFromTop (88).withTrimmedTop (30));
    voiceBox.setBounds (voiceChip.getBounds());
    sectionBox.setBounds (column.removeFromTop (46).withTrimmedTop (10));
    lyricsBox.setBounds (column.removeFromTop (160).withTrimmedTop (26));
    guideToneToggle.setBounds (column.removeFromTop (30));
    playSectionButton.setBounds (std::max (18, w - 376 - 100 + 18), std::max (0, h - 48), 100, 32);
    calls.add ("resized", w, h);
}

bool DrawSing::isInterestedInFileDrag (const juce::StringArray&)
{
    return false;
}

void DrawSing::filesDropped (const juce::StringArray& files, int, int)
{
    calls.add ("filesDropped", files);
}
