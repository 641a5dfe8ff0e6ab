#pragma once

namespace testing_support {

// Root passes every permission check. Tests of permission failures call this
// first: as root it becomes the unprivileged user "nobody" for good, so the
// failures they provoke are the ones a normal user meets.
void dropRootPrivileges();

} // namespace testing_support
