#include "QtInstallation.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

// The qt.conf built into the program (see CMakeLists.txt) is read before any
// qt.conf beside the program. The plugin folders are the harder part: the
// application object adds its own folder to them while it is made, and it
// only replays removals of folders that were listed before it. So the folder
// is listed first, through the plugin path variable, then removed, and the
// variable is put back as the user had it.
void takeQtOnlyFromItsInstallation()
{
    const QString ownFolder = QDir(QString::fromStdWString(platform::executableFolder().wstring())).canonicalPath();
    if (ownFolder.isEmpty())
        return;
    const bool hadPluginPath = qEnvironmentVariableIsSet("QT_PLUGIN_PATH");
    const QByteArray pluginPath = qgetenv("QT_PLUGIN_PATH");
    qputenv("QT_PLUGIN_PATH", QFile::encodeName(ownFolder));
    QCoreApplication::libraryPaths();
    QCoreApplication::removeLibraryPath(ownFolder);
    if (hadPluginPath)
        qputenv("QT_PLUGIN_PATH", pluginPath);
    else
        qunsetenv("QT_PLUGIN_PATH");
}
