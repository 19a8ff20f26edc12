//! src/ffi.rs mirrors every code of src/entry/c_abi.h under the same name and
//! with the same value. The shim cannot include the header, so the two files
//! are read as text and compared here: a code changed on one side only fails.

use std::collections::BTreeMap;

fn read(path: &str) -> String {
    let full = format!("{}/{}", env!("CARGO_MANIFEST_DIR"), path);
    std::fs::read_to_string(&full).unwrap_or_else(|e| panic!("cannot read {}: {}", full, e))
}

/// A value as both languages write it: a decimal number or a plain string
/// literal.
fn is_value(text: &str) -> bool {
    let decimal = !text.is_empty() && text.bytes().all(|b| b.is_ascii_digit());
    let string = text.len() >= 2 && text.starts_with('"') && text.ends_with('"');
    decimal || string
}

/// The header's codes: the members `PURGIFY_NAME = VALUE,` of its enums and
/// the `#define PURGIFY_NAME VALUE` whose value is a number or a string.
fn header_codes(text: &str) -> BTreeMap<String, String> {
    let mut codes = BTreeMap::new();
    for line in text.lines().map(str::trim) {
        let (name, value) = if let Some(define) = line.strip_prefix("#define ") {
            match define.split_once(' ') {
                Some((name, value)) => (name, value.trim()),
                None => continue,
            }
        } else if let Some(member) = line.strip_suffix(',') {
            match member.split_once(" = ") {
                Some((name, value)) => (name, value),
                None => continue,
            }
        } else {
            continue;
        };
        if name.starts_with("PURGIFY_") && is_value(value) {
            let old = codes.insert(name.to_string(), value.to_string());
            assert!(old.is_none(), "c_abi.h names {} twice", name);
        }
    }
    codes
}

/// The shim's mirror: `pub const PURGIFY_NAME: TYPE = VALUE;`.
fn ffi_codes(text: &str) -> BTreeMap<String, String> {
    let mut codes = BTreeMap::new();
    for line in text.lines().map(str::trim) {
        let decl = match line.strip_prefix("pub const PURGIFY_") {
            Some(rest) => rest
                .strip_suffix(';')
                .unwrap_or_else(|| panic!("ffi.rs: {}", line)),
            None => continue,
        };
        let (name, rest) = decl
            .split_once(':')
            .unwrap_or_else(|| panic!("ffi.rs: {}", line));
        let (_, value) = rest
            .split_once(" = ")
            .unwrap_or_else(|| panic!("ffi.rs: {}", line));
        let old = codes.insert(format!("PURGIFY_{}", name), value.trim().to_string());
        assert!(old.is_none(), "ffi.rs names PURGIFY_{} twice", name);
    }
    codes
}

#[test]
fn ffi_mirrors_every_code_of_the_header() {
    let header = header_codes(&read("src/entry/c_abi.h"));
    let ffi = ffi_codes(&read("src/ffi.rs"));
    // Both readings found the codes, not nothing.
    for name in [
        "PURGIFY_KIND_GROUP",
        "PURGIFY_DERIVE_PURGIFY_ON_DROP",
        "PURGIFY_INTERNAL_ERROR_PREFIX",
    ] {
        assert!(header.contains_key(name), "c_abi.h: {} not found", name);
    }
    let mut wrong = Vec::new();
    for (name, value) in &header {
        match ffi.get(name) {
            Some(v) if v == value => {}
            Some(v) => wrong.push(format!("{}: {} in c_abi.h, {} in ffi.rs", name, value, v)),
            None => wrong.push(format!("{}: missing in ffi.rs", name)),
        }
    }
    for name in ffi.keys().filter(|name| !header.contains_key(*name)) {
        wrong.push(format!("{}: in ffi.rs only", name));
    }
    assert!(
        wrong.is_empty(),
        "the mirror differs:\n{}",
        wrong.join("\n")
    );
}
