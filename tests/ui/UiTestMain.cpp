// main() for the window's tests: one application object for all of them.
#include "support/DropPrivileges.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
#ifdef QUELLMARK_TEST_UNPRIVILEGED
    testing_support::dropRootPrivileges();
#endif
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
