/*
 * Fills fixed sample data for the voice page, with only the job's creation time depending on the
 * caller's clock.
 */
#include "ui/VoiceDemo.h"

namespace sv::ui
{
sv::voice::Snapshot voiceDemoSnapshot (double nowSeconds)
{
    sv::voice::Snapshot s;
    s.connected = true;
    s.voices = { "my voice (clean)", "demo voice" };
    s.stages = { { "sing", "Writing melodies" },
                 { "score", "Checking words and key" },
                 { "clean", "Removing background noise" },
                 { "voice", "Singing in your voice" },
                 { "mix", "Finishing and mixing" } };
    sv::voice::Job job;
    job.id = "a1b2c3d4e5f6";
    job.state = "running";
    // The id of the fourth stage above, so the two must be changed together.
    job.stage = "voice";
    job.note = "version 2 of 2";
    job.title = "Hold me close";
    job.created = nowSeconds - 263.0;
    job.clean = true;
    job.guide = false;
    // A result holds one path, the vocal's: the mixed version's path has nowhere to go.
    job.results.push_back ({ 1, "/audio/a1b2c3d4e5f6/vocal_1.wav", "hold me close", 92, 96 });
    s.jobs.push_back (std::move (job));
    s.counter = 1;
    return s;
}

VoiceDemoSong voiceDemoSong()
{
    // The values follow the field order of VoiceDemoSong. The lengths fit 120 BPM in 4/4: 8 bars
    // are 32 beats of 0.5 s, 16 s.
    return { { "Chorus 1   (bars 33 to 40, 16 s)", "Verse 1   (bars 9 to 24, 32 s)", "Chorus 2   (bars 57 to 64, 16 s)" },
             0,
             "A MINOR",
             "120 BPM" };
}
} // namespace sv::ui
