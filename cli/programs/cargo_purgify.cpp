// The C++ `main` of the CMake-built cargo-purgify, for the tests; the
// cargo-built one has a Rust `main` that calls the same entry.
#include "../cargo_purgify.hpp"

int main(int argc, char** argv) { return purgify_cargo_main(argc, argv); }
