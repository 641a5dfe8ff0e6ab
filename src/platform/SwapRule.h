#pragma once

#include "platform/FilePrimitives.h"
#include "platform/LinkOwner.h"

// Whether a user other than the running one and root could swap or change a
// folder or file: the rule of the read and replace policy, judged here once
// over the permissions the primitives report.
namespace platform::files {

// Its write bits let in someone besides its owner.
bool othersMayWrite(const Permissions& permissions);

// The rule for each step of locate()'s walk (see SwapRule).
Refusal swapRule(const Permissions& folder, const Permissions* entry, bool last);

// What locate() is given by every caller: links by trustsOwner(), folders by
// swapRule().
inline constexpr WalkRules kWalkRules{trustsOwner, swapRule};

// Whether another user could change the content of `info`, an open file in
// `place`, or of the folder `place` names: kFileOthersMayWrite or
// kFileOfAnotherUser (with `place.refused` set) where they could.
Error othersMayChange(Place& place, const Info& info);

} // namespace platform::files
