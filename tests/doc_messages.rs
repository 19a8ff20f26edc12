//! Every message of the option table (src/attrs/options.def) stands verbatim
//! in the tables of misuse that users read, the README's and the crate
//! documentation's, and among the texts the Rust tests expect: a message
//! reworded in one place only fails here.

mod support;

use support::messages;

/// A file of the repository, whose root is two levels above this package's
/// manifest (tests/repo).
fn read(path: &str) -> String {
    let full = format!("{}/../../{}", env!("CARGO_MANIFEST_DIR"), path);
    std::fs::read_to_string(&full).unwrap_or_else(|e| panic!("cannot read {}: {}", full, e))
}

/// The message columns of options.def: every string literal on a row's
/// continuation lines (the first line holds the name and the word). A field
/// message is given once for each container its `{}` names.
fn table_messages(text: &str) -> Vec<String> {
    let mut out = Vec::new();
    for line in text.lines().map(str::trim) {
        if !line.starts_with('"') {
            continue;
        }
        let end = line
            .rfind('"')
            .filter(|&end| end > 0)
            .unwrap_or_else(|| panic!("options.def: {}", line));
        let message = line[1..end].replace("\\\"", "\"");
        assert!(
            !message.contains('\\'),
            "options.def: an escape to read: {}",
            line
        );
        if message.contains("{}") {
            for container in ["struct", "enum"] {
                out.push(message.replace("{}", container));
            }
        } else {
            out.push(message);
        }
    }
    out
}

/// The text of the crate documentation: the `//!` lines of src/lib.rs.
fn crate_docs() -> String {
    read("src/lib.rs")
        .lines()
        .filter_map(|line| line.trim_start().strip_prefix("//!"))
        .collect::<Vec<_>>()
        .join("\n")
}

#[test]
fn every_option_message_stands_in_the_docs_and_the_tests() {
    let table = table_messages(&read("src/attrs/options.def"));
    // Three options, each with a duplicate and a form message at least.
    assert!(
        table.len() >= 6,
        "options.def: messages not found: {:?}",
        table
    );
    let expected = [
        messages::DUP_SKIP,
        messages::DUP_DROP,
        messages::DUP_BOUND,
        messages::SKIP_ARGS,
        messages::DROP_ARGS,
        messages::BOUND_FORM,
        messages::SKIP_ON_TYPE,
        messages::DROP_ON_STRUCT_FIELD,
        messages::DROP_ON_ENUM_FIELD,
        messages::DROP_ON_VARIANT,
        messages::BOUND_ON_STRUCT_FIELD,
        messages::BOUND_ON_ENUM_FIELD,
        messages::BOUND_ON_VARIANT,
    ];
    let readme = read("README.md");
    let docs = crate_docs();
    let mut missing = Vec::new();
    for message in &table {
        if !readme.contains(message.as_str()) {
            missing.push(format!("README.md: {}", message));
        }
        if !docs.contains(message.as_str()) {
            missing.push(format!("src/lib.rs (crate docs): {}", message));
        }
        if !expected.contains(&message.as_str()) {
            missing.push(format!("tests/support/messages.rs: {}", message));
        }
    }
    for message in expected.iter().filter(|m| !table.iter().any(|t| t == *m)) {
        missing.push(format!("options.def: {}", message));
    }
    assert!(
        missing.is_empty(),
        "messages missing:\n{}",
        missing.join("\n")
    );
}
