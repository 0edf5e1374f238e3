#pragma once

// The callbacks' exception boundary lives with the widgets, where the pages reach it too.

#include "ui/widgets/Guarded.h"
