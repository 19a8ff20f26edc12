//! `purgify-expand`: the program is the C++ `main` of `cli/main.cpp`, which
//! the build script compiles into the static library this binary links. No
//! Rust `main`: the program starts exactly as the CMake-built one does.
#![no_main]
