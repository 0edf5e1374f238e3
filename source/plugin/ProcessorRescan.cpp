// The library rescan: the folder list is rebuilt from the disk on every call and handed to the
// song job, whose thread walks it.

#include "plugin/SkyvendaleProcessor.h"

#include "song/library/LibraryFolders.h"

void SkyvendaleProcessor::rescanLibrary()
{
    song.rescanLibrary (sv::song::libraryFolders());
}
