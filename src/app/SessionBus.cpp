/*
 * Points D-Bus at an address it cannot connect to, unless the environment already names one or a
 * socket called "bus" lies in the runtime folder. An empty variable counts as unset.
 */
#include "SessionBus.h"

#if defined(__unix__) && !defined(__APPLE__)
#include <cstdlib>
#include <string>

#include <sys/stat.h>

void avoidStartingASessionBus()
{
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return;
    // D-Bus's own default where no address is given.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat info {};
        if (::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
            return;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}
#else
void avoidStartingASessionBus() {}
#endif
