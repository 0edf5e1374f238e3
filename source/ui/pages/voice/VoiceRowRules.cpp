/*
 * Decides what a version row offers, where its parts go and how its prepared copy is named and
 * timed, from the arguments alone: no state is kept and no disk is touched. A copy's title and
 * section pass through namePart into preparedName, and preparedFile ties that name to the fetched
 * version's folder. preparedBuffer applies the limit of preparable before it resamples.
 */
#include "ui/pages/voice/VoiceRowRules.h"

#include "ui/pages/voice/VoicePageRules.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::voicepage
{
juce::String namePart (const juce::String& text)
{
    juce::String kept;
    // Other characters are dropped, not replaced, so the text can't add a folder or an extension:
    // "Live/Take 2.0" becomes "LiveTake 20".
    for (const auto c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '\'' || c == '-')
            kept += juce::String::charToString (c);
    // Cut before trimming, so a blank that lands in the 30th place goes too.
    kept = kept.substring (0, 30).trim();
    return kept.isEmpty() ? juce::String ("vocal") : kept;
}

juce::String preparedName (const juce::String& title, int version, const juce::String& section)
{
    return namePart (title) + " v" + juce::String (version) + " (" + namePart (section) + ").wav";
}

juce::File preparedFile (const juce::File& fetched, const juce::String& job, const juce::String& title, int version,
                         const juce::String& section)
{
    const auto folder = fetched.getParentDirectory();
    if (fetched == juce::File() || job.isEmpty() || folder.getFileName() != job)
        return {};
    const auto target = folder.getChildFile (preparedName (title, version, section));
    // The name is filtered, so this only guards against a change to that filter.
    return target.getParentDirectory() == folder && target != fetched ? target : juce::File();
}

bool preparable (juce::int64 frames, double rate)
{
    // A NaN rate fails the first test and an infinite one the second. At 44100 Hz the limit is
    // 26460000 frames, itself refused; 0 frames pass.
    return rate > 0.0 && std::isfinite (rate) && frames >= 0 && (double) frames < longestVersion * rate;
}

std::shared_ptr<juce::AudioBuffer<float>> preparedBuffer (const juce::AudioBuffer<float>& version, double rate, double start)
{
    if (!preparable (version.getNumSamples(), rate))
        return nullptr;
    const double at = std::isfinite (start) ? std::clamp (start, 0.0, longestStart) : 0.0;
    return onSongTime (version, rate, (int) std::round (at * 48000.0));
}

juce::String rowTooltip (const juce::String& heard)
{
    return heard.isEmpty() ? juce::String() : "The words the guide was heard singing: \"" + heard + "\"";
}

RowButtons rowButtons (bool haveAudio, bool fileExists, bool added, int songTracks)
{
    RowButtons b;
    b.play = haveAudio;
    b.edit = fileExists;
    const bool full = songTracks >= mostTracks;
    b.add = fileExists && !added && !full;
    if (full && !added)
        b.addTip = songFullTip;
    return b;
}

RowPlaces rowPlaces (int width, int height)
{
    const juce::Rectangle<int> inner (10, 6, std::max (0, width - 20), std::max (0, height - 12));
    RowPlaces p;
    const auto centred = [&inner] (juce::Rectangle<int> slot, int w, int h)
    {
        return juce::Rectangle<int> (std::min (w, slot.getWidth()), std::min (h, inner.getHeight()))
            .withCentre ({ slot.getCentreX(), inner.getCentreY() });
    };
    p.play = centred (inner.withWidth (std::min (36, inner.getWidth())), 35, 35);
    auto rest = inner;
    // Slots are taken from the right with gaps of 6: in a row 500 wide, add spans 386 to 490, pill
    // 270 to 380 and edit 124 to 264. Each size is cut to what is left, so a narrow row gives
    // empty places, not negative ones.
    const auto fromRight = [&rest] (int most)
    {
        const auto slot = rest.removeFromRight (std::min (most, rest.getWidth()));
        rest.removeFromRight (std::min (6, rest.getWidth()));
        return slot;
    };
    p.add = centred (fromRight (104), 104, 28);
    p.pill = centred (fromRight (110), 110, 28);
    p.edit = centred (fromRight (140), 140, 28);
    return p;
}

int editSection (const std::vector<sv::song::Section>& sections, double bpm, double startSeconds, int chosen)
{
    // A bar is taken as four beats: 2 s at 120 bpm, so a section at startBar 8 starts at 16 s and
    // matches a startSeconds from 15.75 to 16.25.
    const double barSeconds = 240.0 / std::max (bpm, 40.0);
    int found = -1;
    for (int i = 0; i < (int) sections.size(); ++i)
        if (std::abs (sections[(size_t) i].startBar * barSeconds - startSeconds) <= 0.25)
            found = i;
    return found >= 0 ? found : chosen;
}

juce::String addedName (int version)
{
    return "sung " + juce::String (version);
}

juce::String addedDescription (int version, int wordsScore, int keyScore)
{
    return "sung by the voice helper (version " + juce::String (version) + "): words " + juce::String (wordsScore) + "%, in key " +
           juce::String (keyScore) + "%";
}
} // namespace sv::ui::voicepage
