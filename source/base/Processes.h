#pragma once

// Which process we are and whether another still runs: files named after their writer's process are
// removed only once that writer is gone. Any thread.

namespace sv::inline base
{
/** This process's id; 0 where the system has none to give. */
int thisProcess();

/** Whether process pid may still run (this one, one alive, or one we may not signal). */
bool processRuns (int pid);
} // namespace sv::inline base
