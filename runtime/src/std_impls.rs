//! `Purgify` for types that only `std` has.

use std::ffi::CString;
use std::sync::{Mutex, RwLock};

use crate::{Purgify, PurgifyOnDrop};

/// Zeroes every byte of the allocation, the terminator included, and frees
/// it; the string is left empty (`CString::default()`, a fresh one-byte
/// allocation holding the terminator), so it stays a valid C string at
/// every step. The bytes cannot be zeroed where the `CString` holds them:
/// interior zeros are not a valid `CString`, and its bytes are reachable
/// only through shared references.
impl Purgify for CString {
    fn purgify(&mut self) {
        let mut bytes = std::mem::take(self).into_bytes_with_nul();
        bytes.purgify();
    }
}

/// Zeroes the whole allocation and leaves the string empty with its
/// capacity, as `Vec<u8>` does.
#[cfg(unix)]
impl Purgify for std::ffi::OsString {
    fn purgify(&mut self) {
        use std::os::unix::ffi::OsStringExt;
        let mut bytes = std::mem::take(self).into_vec();
        bytes.purgify();
        *self = std::ffi::OsString::from_vec(bytes);
    }
}

/// As `OsString`.
#[cfg(unix)]
impl Purgify for std::path::PathBuf {
    fn purgify(&mut self) {
        let mut os = std::mem::take(self).into_os_string();
        os.purgify();
        *self = std::path::PathBuf::from(os);
    }
}

// `&mut self` excludes every other access, so no lock is taken; a poisoned
// lock is wiped all the same.

impl<T: Purgify + ?Sized> Purgify for Mutex<T> {
    fn purgify(&mut self) {
        match self.get_mut() {
            Ok(value) => value.purgify(),
            Err(poisoned) => poisoned.into_inner().purgify(),
        }
    }
}

impl<T: Purgify + ?Sized> Purgify for RwLock<T> {
    fn purgify(&mut self) {
        match self.get_mut() {
            Ok(value) => value.purgify(),
            Err(poisoned) => poisoned.into_inner().purgify(),
        }
    }
}

impl<T: PurgifyOnDrop + ?Sized> PurgifyOnDrop for Mutex<T> {}
impl<T: PurgifyOnDrop + ?Sized> PurgifyOnDrop for RwLock<T> {}

#[cfg(test)]
mod tests {
    use super::*;
    use std::string::String;

    #[test]
    fn c_string_ends_empty_and_valid() {
        let mut c = CString::new("hunter2").unwrap();
        c.purgify();
        assert_eq!(c.as_bytes_with_nul(), b"\0");
        c.purgify();
        assert_eq!(c.as_bytes_with_nul(), b"\0");
    }

    #[cfg(unix)]
    #[test]
    fn os_strings_and_paths_end_empty_with_their_capacity() {
        let mut os = std::ffi::OsString::with_capacity(64);
        os.push("secret");
        let cap = os.capacity();
        os.purgify();
        assert_eq!((os.len(), os.capacity()), (0, cap));
        let mut path = std::path::PathBuf::from("/home/alice/.ssh/id");
        path.purgify();
        assert_eq!(path.as_os_str().len(), 0);
    }

    #[test]
    fn locks_are_wiped_even_when_poisoned() {
        let mut m = Mutex::new(String::from("secret"));
        let mut rw = RwLock::new([9u8; 3]);
        let _ = std::panic::catch_unwind(|| {
            let _held = m.lock().unwrap();
            panic!("poisons the lock");
        });
        assert!(m.is_poisoned());
        m.purgify();
        rw.purgify();
        assert_eq!(m.get_mut().unwrap_or_else(|e| e.into_inner()).as_str(), "");
        assert_eq!(*rw.get_mut().unwrap(), [0; 3]);
    }
}
