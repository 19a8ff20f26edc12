//! `cargo-purgify`, which cargo runs for `cargo purgify ...`: the arguments
//! go to the C++ entry `purgify_cargo_main` (cli/cargo_purgify.cpp) as C
//! strings; its return value is the exit status.

use std::ffi::CString;
use std::os::raw::{c_char, c_int};
use std::process;

extern "C" {
    fn purgify_cargo_main(argc: c_int, argv: *mut *mut c_char) -> c_int;
}

#[cfg(unix)]
fn bytes(arg: std::ffi::OsString) -> Vec<u8> {
    use std::os::unix::ffi::OsStringExt;
    arg.into_vec()
}

#[cfg(not(unix))]
fn bytes(arg: std::ffi::OsString) -> Vec<u8> {
    arg.to_string_lossy().into_owned().into_bytes()
}

fn main() {
    let mut args = Vec::new();
    for arg in std::env::args_os() {
        // An argument from the operating system holds no NUL byte.
        match CString::new(bytes(arg)) {
            Ok(arg) => args.push(arg),
            Err(_) => process::exit(2),
        }
    }
    let mut argv: Vec<*mut c_char> = args.iter().map(|a| a.as_ptr() as *mut c_char).collect();
    let argc = argv.len() as c_int;
    argv.push(std::ptr::null_mut());
    // The C++ side catches every exception; it writes through C's stdio,
    // which `process::exit` flushes.
    let status = unsafe { purgify_cargo_main(argc, argv.as_mut_ptr()) };
    process::exit(status);
}
