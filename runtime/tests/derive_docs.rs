//! The examples in the derive crate's documentation build with the real
//! compiler against this runtime. The derive crate as packaged cannot depend
//! on the runtime that they need: there they are doc tests against a
//! stand-in in hidden lines, or `ignore` blocks; here their visible lines
//! build against the real runtime.

mod crates;

use crates::{cargo, derive_dir, runtime_path, stderr, write_crate};
use std::fs;

/// Whether a code block's language string makes it a Rust example, as
/// rustdoc reads it: no language, `rust`, or only test attributes.
fn is_rust(lang: &str) -> bool {
    lang.split(',').map(str::trim).all(|word| {
        matches!(
            word,
            "" | "rust" | "ignore" | "no_run" | "should_panic" | "edition2018" | "edition2021"
        )
    })
}

/// The visible lines of the Rust code blocks in the doc comments of `text`
/// (rustdoc hides a line that is `#` or begins with `# `).
fn rust_examples(text: &str) -> Vec<String> {
    let mut blocks = Vec::new();
    let mut open: Option<String> = None;
    let mut skipping = false;
    for line in text.lines() {
        let line = line.trim_start();
        let doc = match line.strip_prefix("//!").or_else(|| line.strip_prefix("///")) {
            Some(doc) => doc.strip_prefix(' ').unwrap_or(doc),
            None => continue,
        };
        let fence = doc.trim_end().strip_prefix("```");
        match (open.as_mut(), fence) {
            (None, Some(_)) if skipping => skipping = false,
            (None, Some(lang)) if is_rust(lang) => open = Some(String::new()),
            (None, Some(_)) => skipping = true,
            (None, None) => {}
            (Some(_), Some(_)) => blocks.extend(open.take()),
            (Some(block), None) => {
                if doc != "#" && !doc.starts_with("# ") {
                    block.push_str(doc);
                    block.push('\n');
                }
            }
        }
    }
    assert!(open.is_none() && !skipping, "an example that is not closed");
    blocks
}

#[test]
fn derive_crate_examples_build() {
    let lib = derive_dir().join("src").join("lib.rs");
    let text = fs::read_to_string(&lib).expect("cannot read the derive crate's lib.rs");
    let examples = rust_examples(&text);
    assert!(!examples.is_empty(), "no example in {}", lib.display());
    let deps = format!(
        "[dependencies]\npurgify = {{ path = {}, features = [\"derive\"] }}",
        runtime_path()
    );
    for (i, example) in examples.iter().enumerate() {
        let source = format!("#![allow(dead_code)]\n{}", example);
        let dir = write_crate(
            &format!("derive_doc_{}", i),
            &deps,
            &[("src/lib.rs", &source)],
        );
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
