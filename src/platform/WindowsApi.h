#pragma once

// <windows.h> as every Windows file of the program takes it: without the
// min and max macros, which break std::min and numeric_limits::max, and
// without the parts of the API nothing here uses.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
