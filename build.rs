//! Compiles the C++ core into a static library for the proc-macro to link.
//!
//! A proc-macro runs inside the compiler, so everything here is built for the
//! host: the host's C++ compiler, the host's C++ runtime. The choices (which
//! variables, which flags, which archiver and runtime) are plain functions in
//! buildsys/, tested in tests/toolchain.rs; `buildsys/driver.rs` runs them, as
//! for the CLI's package; this file holds what is the derive's own: the
//! core's sources without the tools layer, its flags, its units.
//!
//! Every clean build of every user compiles this file first, so it stays
//! plain: child processes spawned and waited for, no threads, no sorting or
//! iterator chains, few generic calls.

#[path = "buildsys/driver.rs"]
mod driver;
#[path = "buildsys/jobserver.rs"]
mod jobserver;
#[path = "buildsys/toolchain.rs"]
mod toolchain;
#[path = "buildsys/units.rs"]
mod units;

use std::time::Duration;

use driver::tell;

/// What a failure says is being built.
const BUILDING: &str = "the purgify_derive C++ core";

fn main() {
    let list = driver::read_source_list(units::LIST, units::parse_list);
    tell(&["cargo:rerun-if-changed=", units::LIST]);
    for layer in list.layers.iter() {
        tell(&["cargo:rerun-if-changed=", layer]);
    }
    tell(&["cargo:rerun-if-changed=build.rs"]);
    tell(&["cargo:rerun-if-changed=buildsys"]);

    let (mut setup, ar) = driver::read_setup();
    for flag in setup.user.iter() {
        setup.flags.push(flag.clone());
    }

    // Under a jobserver, as many units as tokens are free now (and the
    // implicit one): a unit that waited for a token would repeat the
    // headers' cost on a CPU that another unit could have used. With none
    // free, a short wait: a crate compiled beside this script often ends
    // just after it starts, and two units on two CPUs end sooner than one.
    let mut units = units::unit_count(setup.jobs, list.sources.len());
    let mut server = driver::open_jobserver();
    if let Some(ref mut tokens) = server {
        let mut waits = 0;
        while 1 + tokens.held() < units {
            match tokens.try_acquire() {
                Ok(true) => {}
                Ok(false) if tokens.held() == 0 && waits < GRACE_POLLS => {
                    waits += 1;
                    std::thread::sleep(Duration::from_millis(driver::POLL_MS));
                }
                Ok(false) => break,
                Err(e) => driver::fail_releasing(&mut server, &driver::concat(&["cannot read the jobserver: ", &e.to_string()])),
            }
        }
        units = 1 + tokens.held();
    }
    // Combined units: a unit that fails is reported with its diagnostics
    // as they are. (Two sources that give one internal name to two things
    // break a unit; the CMake test `layers.one_unit` catches that first.)
    let groups = units::partition(&list.sources, units);
    let jobs = driver::unit_jobs(&setup, &list.sources, groups, &mut server);
    let objects = driver::compile(&setup, &jobs, server);
    driver::archive(&setup, &objects, ar);
    driver::link(&setup);
}

/// How many polls a script without a spare token waits for one (100 ms).
const GRACE_POLLS: u32 = 25;
