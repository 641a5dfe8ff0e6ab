#pragma once

#include <string>
#include <string_view>

namespace window {

// Text as the filter compares it: ASCII letters lower-cased the same in every
// locale (the catalogue's I is never a dotless ı), and a Latin letter with an
// accent taken as its plain letter, as the catalogue writes names in ASCII
// (é as e, Å as a, ß as ss); combining accents are dropped. Other bytes are
// kept as they are.
std::string foldForSearch(std::string_view text);

} // namespace window
