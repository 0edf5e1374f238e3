/*
 * Registers the version command, which returns a fixed program name and the build's SV_VERSION.
 */
#include "Svtool.h"

namespace svtool
{
namespace
{
    const Registration basic ({
        { "version", "", "print the program version",
          [] (const Args&) {
              return object ({ { "name", "Brakkensol" }, { "version", SV_VERSION } });
          } },
    });
} // namespace
} // namespace svtool
