/*
 * Assembles the services for a normal run: settings are kept in the program's own folder, the
 * shell receives the owner callback, and the other members keep their defaults.
 */
#include "window/MainForm.h"

#include "platform/Platform.h"
#include "start/StartCommand.h"

#include <utility>

namespace window {

Services defaultServices(std::function<platform::NativeWindow()> owner)
{
    Services services;
    services.settingsFolder = platform::executableFolder();
    services.shell = std::make_shared<start::SystemShell>(std::move(owner));
    return services;
}

} // namespace window
