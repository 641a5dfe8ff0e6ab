#pragma once

// Where no session bus runs, the accessibility bridge's request for one would
// make D-Bus start a bus of its own (dbus-launch --autolaunch), which keeps
// running after the program ends. This says there is none, before the
// application object asks; where a bus runs, nothing changes.
void avoidStartingASessionBus();
