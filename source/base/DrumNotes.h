#pragma once

// The General MIDI percussion notes that songs and the live pads use: the drum part's notes, the keys
// of a kit's samples, the cuts of a drum loop and the pads' hi-hat choke. They are stored in song
// files and arrive as MIDI, so they never change.

namespace sv::inline base::drum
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
} // namespace sv::base::drum
