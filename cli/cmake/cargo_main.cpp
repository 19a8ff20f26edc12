// `cargo-purgify` as the CMake build makes it, for the tests: the cargo
// package's binary is the same program behind a Rust `main`.
#include "cargo_purgify.hpp"

int main(int argc, char** argv) { return purgify_cargo_main(argc, argv); }
