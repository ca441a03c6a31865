// Semantic versions read leniently ("v1.2" is 1.2.0), and constraints over
// them ("^1.2", ">= 1.0, < 2.0 || 3.x", "1.2 - 1.4.5").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/errors/errors.hpp"

namespace templatefuncs::ext {

struct Version {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::string prerelease;
  std::string metadata;
  std::string original;  // the text as given

  // major.minor.patch, then "-" and the prerelease and "+" and the metadata
  // when present.
  std::string String() const;
  // -1, 0 or 1 by precedence: the numbers, then a prerelease below none,
  // then the prerelease identifiers in order (numeric ones as numbers and
  // below textual ones; a shorter list below a longer one with an equal
  // start). Metadata does not count.
  int Compare(const Version& other) const;
  bool LessThan(const Version& other) const { return Compare(other) < 0; }
  bool GreaterThan(const Version& other) const { return Compare(other) > 0; }
  bool Equal(const Version& other) const { return Compare(other) == 0; }

  // New versions with that part raised and the lower parts, the prerelease
  // and the metadata cleared (IncPatch of a prerelease only drops the
  // prerelease); the original text is the new canonical one, with the "v"
  // of the original kept.
  Version IncMajor() const;
  Version IncMinor() const;
  Version IncPatch() const;
  // New versions with that part replaced ("Invalid Prerelease string",
  // "Version segment starts with 0", "Invalid Metadata string").
  base::Result<Version> SetPrerelease(std::string_view prerelease) const;
  base::Result<Version> SetMetadata(std::string_view metadata) const;
};

// `semver`: an optional "v", the major number, optionally "." and the minor
// and "." and the patch number, "-" and dot-separated prerelease identifiers,
// "+" and dot-separated metadata identifiers (letters, digits and hyphens).
base::Result<Version> ParseVersion(std::string_view text);

// `semverCompare`: whether the version satisfies the constraint
// ("improper constraint: %s" or "constraint Parser Error" when the
// constraint cannot be read, the errors of ParseVersion for the version).
base::Result<bool> SemverCompare(std::string_view constraint, std::string_view version);

}  // namespace templatefuncs::ext
