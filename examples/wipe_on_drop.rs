//! A secret type that wipes itself when it is dropped.
//!
//! Run with `cargo run --example wipe_on_drop`.

use purgify::Purgify;
use purgify_derive::{Purgify, PurgifyOnDrop};

/// An API credential. Its secret parts are wiped when it is dropped (and on
/// demand with `purgify()`); its public label is left alone.
#[derive(Purgify, PurgifyOnDrop)]
struct Credential {
    #[purgify(skip)]
    label: &'static str,
    token: String,
    key: [u8; 16],
    audit: Audit,
}

/// Says when a wipe reaches it. A real program has no need of this: it is
/// here to show what happens on drop, after which the memory can no longer
/// be looked at.
struct Audit(&'static str);

impl Purgify for Audit {
    fn purgify(&mut self) {
        println!("  {}: secret fields wiped", self.0);
    }
}

fn show(c: &Credential) {
    println!(
        "  label={:?} token={:?} key[..4]={:02x?}",
        c.label,
        c.token,
        &c.key[..4]
    );
}

fn main() {
    let mut first = Credential {
        label: "deploy",
        token: String::from("tok_5f1e2d3c"),
        key: [0xA7; 16],
        audit: Audit("first"),
    };
    println!("before purgify():");
    show(&first);
    first.purgify();
    println!("after purgify():");
    show(&first);

    {
        let second = Credential {
            label: "backup",
            token: String::from("tok_9a8b7c6d"),
            key: [0x3C; 16],
            audit: Audit("second"),
        };
        println!("second credential in use:");
        show(&second);
        println!("dropping it:");
    }
    println!("dropping the first one at the end of main:");
}
