//! Cargo's jobserver, as the build script takes part in it.
//!
//! Cargo runs the build script on one token of its jobserver (the implicit
//! one) and offers the others through `CARGO_MAKEFLAGS`: a pipe or a named
//! pipe holding one byte per free job slot. The script runs one compiler on
//! its implicit token and one more per byte it reads, and writes every byte
//! back when the compiler it paid for is done.
//!
//! Reads never block: a script blocked on a read cannot go on with its
//! implicit token, and two build scripts each waiting for a byte the other
//! holds would wait for ever. So the script reopens the pipe without
//! blocking (Linux: through `/proc/self/fd`, which also proves the
//! descriptor is open and a pipe) and polls. Where that is not possible
//! (other systems, no `/proc`, a descriptor that is not a pipe) the script
//! runs as without a jobserver. Plain code, shared with
//! `tests/build_jobserver.rs`.

use std::fs::File;
use std::io::{self, ErrorKind, Read, Write};

/// Where the jobserver's tokens are.
#[derive(Debug, PartialEq)]
pub enum Auth {
    /// Two inherited descriptors: read tokens from the first, write them
    /// back to the second.
    Fds(u32, u32),
    /// A named pipe: tokens are read from and written to it.
    Fifo(String),
}

/// The jobserver that make-style flags (as `words`) name:
/// `--jobserver-auth=R,W`, `--jobserver-auth=fifo:PATH` or the older
/// `--jobserver-fds=R,W`; the last one wins, as in make. None when there is
/// none, or when it names a negative descriptor (make's way of saying the
/// jobserver is gone).
pub fn parse_auth(words: &[String]) -> Option<Auth> {
    let mut found = None;
    for word in words {
        // Byte tests and slices rather than `strip_prefix`: fewer generic
        // instances for every clean build to compile.
        let value = if word.starts_with("--jobserver-auth=") {
            &word["--jobserver-auth=".len()..]
        } else if word.starts_with("--jobserver-fds=") {
            &word["--jobserver-fds=".len()..]
        } else {
            continue;
        };
        found = if !value.starts_with("fifo:") {
            parse_fds(value)
        } else if value.len() > "fifo:".len() {
            Some(Auth::Fifo(String::from(&value["fifo:".len()..])))
        } else {
            None
        };
    }
    found
}

/// `R,W` as two descriptors; None unless both are whole numbers.
fn parse_fds(value: &str) -> Option<Auth> {
    let mut fds = [0u32; 2];
    let mut k = 0;
    let mut digits = 0;
    for &b in value.as_bytes() {
        if b == b',' && k == 0 && digits > 0 {
            k = 1;
            digits = 0;
        } else if b >= b'0' && b <= b'9' && digits < 9 {
            fds[k] = fds[k] * 10 + (b - b'0') as u32;
            digits += 1;
        } else {
            return None;
        }
    }
    if k == 1 && digits > 0 {
        Some(Auth::Fds(fds[0], fds[1]))
    } else {
        None
    }
}

/// The tokens this script holds besides its implicit one. Each is written
/// back when released, and all that are left when it is dropped (also when
/// the script panics): a token kept is a job slot lost to the whole build.
pub struct Jobserver {
    reader: File,
    writer: File,
    held: Vec<u8>,
    /// Set once the pipe has no writer left: no token will come.
    closed: bool,
}

impl Jobserver {
    /// The jobserver `auth` names, opened for polling; None where it
    /// cannot be.
    pub fn open(auth: &Auth) -> Option<Jobserver> {
        let (read_path, write_path) = match auth {
            Auth::Fds(r, w) => (fd_path(*r), fd_path(*w)),
            Auth::Fifo(path) => (path.clone(), path.clone()),
        };
        match (open_pipe(&read_path, false), open_pipe(&write_path, true)) {
            (Some(reader), Some(writer)) => Some(Jobserver {
                reader,
                writer,
                held: Vec::new(),
                closed: false,
            }),
            _ => None,
        }
    }

    /// Tokens held besides the implicit one.
    pub fn held(&self) -> usize {
        self.held.len()
    }

    /// Takes one more token if one is free now; never waits.
    pub fn try_acquire(&mut self) -> io::Result<bool> {
        if self.closed {
            return Ok(false);
        }
        let mut byte = [0u8; 1];
        match self.reader.read(&mut byte) {
            Ok(1) => {
                self.held.push(byte[0]);
                Ok(true)
            }
            Ok(_) => {
                self.closed = true;
                Ok(false)
            }
            Err(ref e) if e.kind() == ErrorKind::WouldBlock || e.kind() == ErrorKind::Interrupted => Ok(false),
            Err(e) => Err(e),
        }
    }

    /// Gives one held token back (the byte that was read for it).
    pub fn release_one(&mut self) -> io::Result<()> {
        let byte = match self.held.pop() {
            Some(byte) => byte,
            None => return Ok(()),
        };
        // A pipe holds far more bytes than there are tokens: a write that
        // cannot go through at once is retried for a while, not dropped.
        let mut tries = 0;
        loop {
            match self.writer.write(&[byte]) {
                Ok(1) => return Ok(()),
                Ok(_) => {}
                Err(ref e) if e.kind() == ErrorKind::WouldBlock || e.kind() == ErrorKind::Interrupted => {}
                Err(e) => return Err(e),
            }
            tries += 1;
            if tries == 1000 {
                return Err(io::Error::from(ErrorKind::WouldBlock));
            }
            std::thread::sleep(std::time::Duration::from_millis(1));
        }
    }

    /// Gives every held token back; the first error, after trying them all.
    pub fn release_all(&mut self) -> io::Result<()> {
        let mut result = Ok(());
        while !self.held.is_empty() {
            if let Err(e) = self.release_one() {
                if result.is_ok() {
                    result = Err(e);
                }
            }
        }
        result
    }
}

impl Drop for Jobserver {
    fn drop(&mut self) {
        let _ = self.release_all();
    }
}

fn fd_path(fd: u32) -> String {
    let mut path = String::from("/proc/self/fd/");
    path.push_str(&fd.to_string());
    path
}

/// Opens one end of the jobserver's pipe without blocking. The path must
/// name a pipe: an inherited descriptor that was closed, or reused for a
/// file, is refused rather than read from.
#[cfg(any(target_os = "linux", target_os = "android"))]
fn open_pipe(path: &str, write: bool) -> Option<File> {
    use std::os::unix::fs::{FileTypeExt, OpenOptionsExt};
    // O_NONBLOCK, which differs on a few architectures.
    #[cfg(any(target_arch = "mips", target_arch = "mips64"))]
    const NONBLOCK: i32 = 0o200;
    #[cfg(any(target_arch = "sparc", target_arch = "sparc64"))]
    const NONBLOCK: i32 = 0x4000;
    #[cfg(not(any(target_arch = "mips", target_arch = "mips64", target_arch = "sparc", target_arch = "sparc64")))]
    const NONBLOCK: i32 = 0o4000;
    let opened = std::fs::OpenOptions::new().read(!write).write(write).custom_flags(NONBLOCK).open(path);
    match opened {
        Ok(file) => match file.metadata() {
            Ok(meta) if meta.file_type().is_fifo() => Some(file),
            _ => None,
        },
        Err(_) => None,
    }
}

#[cfg(not(any(target_os = "linux", target_os = "android")))]
fn open_pipe(_path: &str, _write: bool) -> Option<File> {
    None
}
