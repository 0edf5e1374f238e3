#pragma once

// The General MIDI percussion notes that songs use: the drum part's notes, the keys of a kit's
// samples and the cuts of a drum loop. They are stored in song files, so they never change.

namespace sv::song::inline model::drum
{
inline constexpr int kick = 36;
inline constexpr int sideStick = 37;
inline constexpr int snare = 38;
inline constexpr int clap = 39;
inline constexpr int closedHat = 42;
inline constexpr int lowTom = 45;
inline constexpr int openHat = 46;
inline constexpr int crash = 49;
inline constexpr int maracas = 70; // also stands for any other percussion
} // namespace sv::song::model::drum
