#pragma once

// The editor's exception boundary lives with what the pages share; the editor's files include it here.

#include "ui/pages/common/Guarded.h"
