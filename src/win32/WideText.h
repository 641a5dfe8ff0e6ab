#pragma once

#include "platform/WideText.h"

// The window converts its texts with the platform layer's helper.
namespace win32 {

using platform::utf8;
using platform::wide;

} // namespace win32
