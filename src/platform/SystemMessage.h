#pragma once

#include <string>

namespace platform {

// Windows only: the system's own description of an error code, in the
// user's language, without the line break it ends with.
std::string systemMessage(unsigned long error);

} // namespace platform
