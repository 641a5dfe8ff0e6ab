#pragma once

#include <QString>

// Where the browse dialogs start and which file they list: the places of a
// standard install of Tor Browser on this system.
struct BrowseDefault {
    QString folder;
    QString fileName;
};

BrowseDefault executableBrowseDefault();
BrowseDefault configurationBrowseDefault();
