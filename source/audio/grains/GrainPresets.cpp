/*
 * Builds the factory presets from a table. Each row holds the values that every preset must give,
 * plus an optional function for the few settings that differ from the defaults. build turns a row
 * into full Settings, and presets collects the results in table order, making a fresh list on each
 * call.
 */
#include "audio/grains/GrainPresets.h"

#include <functional>

namespace sv::grains
{
namespace
{
    // Rows are filled by position, so the order of these fields must match the table in presets().
    struct Row
    {
        const char* name;
        int mode;
        bool sync;
        KnobRow knob; // grains, length (ms), position, space, chaos, tune (semitones)
        int env;
        std::function<void (Settings&)> change;
    };

    /** The base every preset starts from, the row's values in every cell, then its change. */
    Settings build (const Row& row)
    {
        Settings s; // the base: every link on, 8 chops, a sixteenth clock, every cell on its own chop
        s.mode = row.mode;
        s.sync = row.sync;
        s.knob = row.knob;
        s.chop = Settings::filledRows (row.knob);
        s.env = row.env;
        // Runs last so that it can override anything set above. The test matters because calling
        // an empty std::function throws, and rows ending in {} have none.
        if (row.change)
            row.change (s);
        return s;
    }
} // namespace

std::vector<Preset> presets()
{
    const Row rows[] = {
        { "Init", modeStep, true, { 0.75f, 120.0f, 0.0f, 0.3f, 0.15f, 0.0f }, 1, {} },
        { "Soft cloud", modeHold, false, { 0.68f, 600.0f, 0.3f, 0.6f, 0.25f, 0.0f }, 1, {} },
        { "Frozen drone", modeHold, false, { 0.86f, 1000.0f, 0.45f, 0.8f, 0.5f, 0.0f }, 0, {} },
        { "Glass shimmer",
          modeHold,
          false,
          { 0.74f, 320.0f, 0.5f, 0.75f, 0.4f, 12.0f },
          0,
          [] (Settings& s)
          {
              s.hpOn = true;
              s.hpHz = 500.0f;
          } },
        { "Low smear",
          modeHold,
          false,
          { 0.7f, 450.0f, 0.2f, 0.4f, 0.3f, -12.0f },
          1,
          [] (Settings& s)
          {
              s.lpOn = true;
              s.lpHz = 3500.0f;
          } },
        { "Stutter 1/16",
          modeStep,
          true,
          { 0.81f, 80.0f, 0.0f, 0.2f, 0.05f, 0.0f },
          4,
          [] (Settings& s)
          {
              s.clock = 4;
              // Silences the second cell in each group of four.
              for (const int cell : { 1, 5, 9, 13 })
                  s.cellOn[(size_t) cell] = false;
          } },
        { "Rhythm chops",
          modeStep,
          true,
          { 0.56f, 160.0f, 0.0f, 0.25f, 0.08f, 0.0f },
          3,
          [] (Settings& s)
          {
              s.clock = 7;
              // Holds each of the 8 chops once, so the pattern shuffles the sound without dropping
              // a part; cell 1, for example, plays chop 3.
              const int order[] = { 0, 3, 1, 6, 2, 5, 7, 4 };
              for (size_t i = 0; i < 8; ++i)
                  s.cellChop[i] = order[i];
          } },
        { "Glitch",
          modeStep,
          true,
          { 0.94f, 60.0f, 0.1f, 0.5f, 0.55f, 0.0f },
          2,
          [] (Settings& s)
          {
              s.chops = 16;
              s.clock = 2;
              s.reverse = false;
              // As 7 and 16 share no factor, 16 cells in a row visit 16 different chops: 0, 7, 14,
              // 5, 12, 3 and so on.
              for (int i = 0; i < maxChops; ++i)
                  s.cellChop[(size_t) i] = (7 * i) % 16;
              // Gaps five cells apart fall on a different place in each group of four, so the
              // rests do not line up with the beat.
              for (const int cell : { 4, 9, 14 })
                  s.cellOn[(size_t) cell] = false;
          } },
        { "Reverse swell", modeHold, false, { 0.66f, 700.0f, 0.6f, 0.5f, 0.35f, 0.0f }, 0, [] (Settings& s) { s.reverse = true; } },
        { "Tape halftime",
          modeStep,
          true,
          { 0.56f, 260.0f, 0.0f, 0.15f, 0.1f, -12.0f },
          1,
          [] (Settings& s)
          {
              s.clock = 10;
              s.lpOn = true;
              s.lpHz = 6000.0f;
              s.drive = 0.3f;
          } },
        { "Keys: sampler", modeKeys, false, { 0.62f, 220.0f, 0.0f, 0.3f, 0.05f, 0.0f }, 1, {} },
        { "Keys: pads", modeKeys, false, { 0.8f, 700.0f, 0.2f, 0.7f, 0.45f, 0.0f }, 0, {} },
    };
    // Adding or removing a row means changing numFactoryPresets too, or the build stops here.
    static_assert (std::size (rows) == numFactoryPresets);

    std::vector<Preset> list;
    list.reserve (std::size (rows));
    for (const auto& row : rows)
        list.push_back ({ row.name, build (row) });
    return list;
}
} // namespace sv::grains
