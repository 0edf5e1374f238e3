#pragma once

// Telling a one-shot from a loop by its sound: one event that only fades, however long its tail.
// Pure; any thread.

namespace sv::song::inline analysis
{
/** True when the sound is one decaying event: after its first strong attack (and the few bursts a
    clap or a flam makes within it) the level only falls, never starting again, and it ends far below
    its peak. A long kick, a crash, an open hat or a clap with reverb is one; a drum loop, a held pad
    or any pattern of hits is not. mono holds count samples at rate Hz. */
bool isOneDecayingEvent (const float* mono, int count, double rate);
} // namespace sv::song::analysis
