//! Wipes 1 MiB over and over, for timing the runtime's wipes:
//!
//! ```text
//! cargo build --release -p purgify --example wipe_1mib
//! /usr/bin/time -f '%e s' taskset -c 6 target/release/examples/wipe_1mib bytes 2000
//! ```
//!
//! `bytes` wipes a `[u8]` of 1 MiB, `words` a `[u64]` of 1 MiB, `vec` a
//! `Vec<u8>` holding 1 MiB (its whole allocation). Prints the time of one
//! wipe.

use purgify::Purgify;
use std::time::Instant;

const MIB: usize = 1 << 20;

fn main() {
    let mut args = std::env::args().skip(1);
    let shape = args.next().unwrap_or_else(|| "bytes".into());
    let rounds: u32 = args
        .next()
        .map_or(2000, |n| n.parse().expect("rounds: a number"));
    let start = Instant::now();
    match shape.as_str() {
        "bytes" => {
            let mut bytes = vec![0xA5u8; MIB].into_boxed_slice();
            for _ in 0..rounds {
                bytes.purgify();
            }
        }
        "words" => {
            let mut words = vec![u64::MAX; MIB / 8].into_boxed_slice();
            for _ in 0..rounds {
                words.purgify();
            }
        }
        "vec" => {
            let mut vec = vec![0xA5u8; MIB];
            for _ in 0..rounds {
                vec.purgify();
                // SAFETY: the wipe zeroed the whole allocation, and zero
                // bytes are valid `u8`s.
                unsafe { vec.set_len(MIB) };
            }
        }
        other => panic!("unknown shape {:?}: bytes, words or vec", other),
    }
    let per_wipe = start.elapsed() / rounds.max(1);
    println!(
        "{} {} rounds: {:.1} us per 1 MiB wipe",
        shape,
        rounds,
        per_wipe.as_secs_f64() * 1e6
    );
}
