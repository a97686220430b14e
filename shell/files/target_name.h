#pragma once
// The target-name edit of COPY, MOVE and RENAME: a pattern such as "*.bak"
// or "x?y*" applied to each source name, as the command processors of this
// family have always done it.

#include <string>
#include <string_view>

namespace crvn {

// Applies `pattern` (a name, no path) to `source` (a name): `?` takes one
// character of the source (none at its extension's dot), `*` takes the
// source up to the character that follows it in the pattern (up to the
// source's last '.' when that is a '.', or when the source lacks the
// character and the pattern has an extension still to come; to the end when
// nothing follows), a
// `.` moves to the source's extension, and any other character is itself and
// passes over one character of the source.
std::string EditName(std::string_view source, std::string_view pattern);

// The target for `sourcePath`: the path part of `targetPattern` kept, its
// name part applied to the source's name part with EditName; a result that
// ends in a single '.' (not "..") loses it.
std::string EditTargetName(std::string_view targetPattern, std::string_view sourcePath);

}  // namespace crvn
