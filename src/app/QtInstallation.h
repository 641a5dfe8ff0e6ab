#pragma once

// The program's folder must be writable, since Quellmark.ini lives there, so
// anyone who can write it could plant a qt.conf or a plugin folder beside the
// program. Qt itself would take both: this makes it take its configuration
// and plugins only from where Qt is installed. Call before the application
// object is made.
void takeQtOnlyFromItsInstallation();
