//! The examples in the derive crate's documentation build with the real
//! compiler against this runtime. They are `ignore` blocks there: the derive
//! crate as packaged cannot depend on the runtime that they need.

mod crates;

use crates::{cargo, derive_dir, runtime_path, stderr, write_crate};
use std::fs;

/// The bodies of the ```` ```ignore ```` blocks in the doc comments of `text`.
fn ignored_examples(text: &str) -> Vec<String> {
    let mut blocks = Vec::new();
    let mut open: Option<String> = None;
    for line in text.lines() {
        let line = line.trim_start();
        let doc = match line.strip_prefix("//!").or_else(|| line.strip_prefix("///")) {
            Some(doc) => doc.strip_prefix(' ').unwrap_or(doc),
            None => continue,
        };
        match open.as_mut() {
            None if doc == "```ignore" => open = Some(String::new()),
            None => {}
            Some(_) if doc == "```" => blocks.extend(open.take()),
            Some(block) => {
                block.push_str(doc);
                block.push('\n');
            }
        }
    }
    assert!(open.is_none(), "an example that is not closed");
    blocks
}

#[test]
fn derive_crate_examples_build() {
    let lib = derive_dir().join("src").join("lib.rs");
    let text = fs::read_to_string(&lib).expect("cannot read the derive crate's lib.rs");
    let examples = ignored_examples(&text);
    assert!(!examples.is_empty(), "no example in {}", lib.display());
    let deps = format!(
        "[dependencies]\npurgify = {{ path = {}, features = [\"derive\"] }}",
        runtime_path()
    );
    for (i, example) in examples.iter().enumerate() {
        let source = format!("#![allow(dead_code)]\n{}", example);
        let dir = write_crate(&format!("derive_doc_{}", i), &deps, &[("src/lib.rs", &source)]);
        let out = cargo(&dir, &["build"]);
        assert!(
            out.status.success(),
            "example {} of {} does not build:\n{}\n{}",
            i,
            lib.display(),
            example,
            stderr(&out)
        );
    }
}
