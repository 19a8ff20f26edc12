//! A field type that reports its wipes, so that tests can see which fields
//! a derive reached without reading freed or wiped memory.

use purgify::Purgify;
use std::cell::RefCell;

thread_local! {
    static LOG: RefCell<Vec<&'static str>> = const { RefCell::new(Vec::new()) };
}

/// Records its name in this thread's log when it is wiped.
#[derive(Debug, Default)]
pub struct Probe(pub &'static str);

impl Purgify for Probe {
    fn purgify(&mut self) {
        let name = self.0;
        LOG.with(|log| log.borrow_mut().push(name));
    }
}

/// The names wiped on this thread since the last call, in order.
pub fn take_log() -> Vec<&'static str> {
    LOG.with(|log| std::mem::take(&mut *log.borrow_mut()))
}

/// Runs `f`, which makes and drops values, and returns what it wiped.
pub fn wiped_by<F: FnOnce()>(f: F) -> Vec<&'static str> {
    take_log();
    f();
    take_log()
}
