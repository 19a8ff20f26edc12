// The fixed texts of the stops, as the tests and the fuzz targets expect
// them: written here once, apart from the table the core takes them from.
#pragma once

#include <string>
#include <vector>

namespace purgify {

// For skip, a marker on a variant together with one on its field gives this text too, as the
// expansion tests expect.
inline constexpr char kDupSkip[] = "duplicate #[purgify] skip flags";
inline constexpr char kDupDrop[] = "duplicate #[purgify] drop flags";
inline constexpr char kDupBound[] = "duplicate #[purgify] bound flags";
// Adjacent literals join with nothing between them, so a blank at a line break has to stand inside
// one of the pieces.
inline constexpr char kSkipArgs[] =
    "The #[purgify(skip)] attribute takes no arguments. Write it as #[purgify(skip)].";
inline constexpr char kDropArgs[] =
    "The #[purgify(drop)] attribute takes no arguments. Write it as #[purgify(drop)].";
inline constexpr char kBoundForm[] =
    "The #[purgify(bound)] attribute expects a name-value syntax with a string literal "
    "value.E.g. #[purgify(bound = \"T: MyTrait\")].";
// Skip is refused on the type itself, whereas drop and bound are refused everywhere below it, so
// those two need a text for each place.
inline constexpr char kSkipOnType[] =
    "The #[purgify(skip)] attribute is not allowed on a `struct` or `enum`. Use it on a field "
    "or variant instead.";
// The text depends on what contains the field: a struct field is sent to the struct, an enum field
// or a variant to the enum.
inline constexpr char kDropOnStructField[] =
    "The #[purgify(drop)] attribute is not allowed on struct fields. Use it on the containing "
    "struct instead.";
inline constexpr char kDropOnEnumField[] =
    "The #[purgify(drop)] attribute is not allowed on enum fields. Use it on the containing enum "
    "instead.";
inline constexpr char kDropOnVariant[] =
    "The #[purgify(drop)] attribute is not allowed on enum variants. Use it on the containing "
    "enum instead.";
inline constexpr char kBoundOnStructField[] =
    "The #[purgify(bound)] attribute is not allowed on struct fields. Use it on the containing "
    "struct instead.";
inline constexpr char kBoundOnEnumField[] =
    "The #[purgify(bound)] attribute is not allowed on enum fields. Use it on the containing "
    "enum instead.";
inline constexpr char kBoundOnVariant[] =
    "The #[purgify(bound)] attribute is not allowed on enum variants. Use it on the containing "
    "enum instead.";

// How the stops that show what they read start: a word that is no option,
// arguments that are not meta items, a bound string that does not parse, and
// a union for each derive.
inline constexpr char kUnknownPrefix[] = "unknown #[purgify] attribute type: ";
inline constexpr char kUnparsablePrefix[] = "error parsing attribute: ";
inline constexpr char kBadBoundsPrefix[] = "error parsing bounds: ";
inline constexpr char kUnionPurgifyPrefix[] = "Unsupported untagged union ";
inline constexpr char kUnionOnDropPrefix[] = "Cannot generate fields for untagged union ";

// "unknown #[purgify] attribute type: ..." for a path of these segments.
inline std::string unknown_option(const std::vector<std::string>& segments, bool rooted = false) {
  std::string out = kUnknownPrefix;
  out += "Path { leading_colon: ";
  out += rooted ? "Some(PathSep)" : "None";
  out += ", segments: [";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i != 0) out += ", ";
    out += "PathSegment { ident: Ident(" + segments[i] + "), arguments: None }";
  }
  return out + "] }";
}

}  // namespace purgify
