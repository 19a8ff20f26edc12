//! `purgify-expand`: the program is the C++ `main` of `cli/main.cpp`, which
//! the build script compiles to an object of its own and links into this
//! binary alone. No Rust `main`: the program starts exactly as the
//! CMake-built one does (Rust's start-up would, for one, ignore SIGPIPE).
#![no_main]
