#include "Svtool.h"

namespace svtool
{
namespace
{
    const Registration basic ({
        { "version", "", "print the program version", [] (const Args&) { return object ({ { "name", "Brakkensol" }, { "version", "0.1.0" } }); } },
    });
} // namespace
} // namespace svtool
