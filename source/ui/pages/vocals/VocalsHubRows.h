#pragma once

// What the vocals hub's rows and voice chooser are made from, kept apart from the widgets so they run
// headless: which tracks are vocals, the signature that decides a rebuild, each row's buttons, the
// helper's voices and the voice the chooser shows, and the helper buttons. Pure functions; any thread.

#include "song/model/TrackInfo.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace sv::ui::hub
{
/** Tracks marked as vocal (either flag) or named exactly "vocal chops", in track order. */
std::vector<int> vocalTracks (const std::vector<sv::song::TrackInfo>& infos);

/** Per vocal track its index, name, source and "1"/"0" tuned, then ";"; last "1"/"0" song open. */
juce::String signature (const std::vector<sv::song::TrackInfo>& infos, const std::vector<int>& tracks, bool songOpen);

/** One row as the rebuild makes it. */
struct RowPlan
{
    int track = -1;
    juce::String name, source, file; // source in its display form
    bool pads = false;               // "Chop pads": the track is named exactly "vocal chops"
    bool tune = false;               // "Auto-tune": the track is tuned
};

std::vector<RowPlan> rowPlans (const std::vector<sv::song::TrackInfo>& infos, const std::vector<int>& tracks);

/** What the chooser does with the voices of one tick. */
struct VoiceChoice
{
    bool refill = false;              // the list changed: refill the chooser from voices
    std::optional<juce::String> show; // the text to show, when it changes
};

/** voices against the list the chooser was filled from (filled), its text and the saved "voice". */
VoiceChoice chooseVoice (const juce::StringArray& voices, const juce::StringArray& filled, const juce::String& boxText,
                         const juce::String& saved);

/** Which helper button shows: "Get" on Apple Silicon without the helper, "Open" with it installed,
    neither while connected. */
struct HelperButtons
{
    bool get = false, open = false;
    bool operator== (const HelperButtons&) const = default;
};
HelperButtons helperButtons (bool appleSilicon, bool installed, bool connected);
} // namespace sv::ui::hub
