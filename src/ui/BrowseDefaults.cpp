/*
 * Spells out fixed starting folders and file names for the browse dialogs, one pair per platform,
 * without looking on disk.
 */
#include "ui/BrowseDefaults.h"

#include <QDir>

#ifdef Q_OS_WIN

BrowseDefault executableBrowseDefault()
{
    return {QStringLiteral("C:\\Program Files\\Tor Browser\\Browser"), QStringLiteral("firefox.exe")};
}

BrowseDefault configurationBrowseDefault()
{
    return {QStringLiteral("C:\\Program Files\\Tor Browser\\Browser\\TorBrowser\\Data\\Tor"), QStringLiteral("torrc")};
}

#else

// The archive unpacks to ~/tor-browser; its launcher stands for firefox.exe.
BrowseDefault executableBrowseDefault()
{
    // With the home folder /home/user, this gives /home/user/tor-browser/Browser.
    return {QDir::homePath() + QStringLiteral("/tor-browser/Browser"), QStringLiteral("start-tor-browser")};
}

BrowseDefault configurationBrowseDefault()
{
    return {QDir::homePath() + QStringLiteral("/tor-browser/Browser/TorBrowser/Data/Tor"), QStringLiteral("torrc")};
}

#endif
