// The tool's version: the crates' (Cargo.toml), which a test compares it with.
#pragma once

namespace purgify::cli {

inline constexpr const char kVersion[] = "0.1.0";

}  // namespace purgify::cli
