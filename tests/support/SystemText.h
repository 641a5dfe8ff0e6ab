#pragma once

#include <string>

// The system's own words for the failures the tests provoke, so that one
// table of cases serves every platform. English systems only.
namespace testing_support::system_text {

std::string fileNotFound();
std::string pathNotFound();
// Opening a folder as a file.
std::string isAFolder();
#ifdef _WIN32
std::string accessDenied();
std::string sharingViolation();
std::string noAssociation();
#endif

} // namespace testing_support::system_text
