// main() for core tests of permission failures.
#include "support/DropPrivileges.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing_support::dropRootPrivileges();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
