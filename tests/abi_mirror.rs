//! src/ffi.rs mirrors src/entry/c_abi.h: every code under the same name and
//! with the same value, every struct under the same name with the same fields
//! in the same order, widths and offsets. The shim cannot include the header,
//! so the header is read as text and laid out by the C rules, and compared
//! with the codes of ffi.rs and the layout the compiler gives its structs: a
//! change on one side only fails.

use std::collections::BTreeMap;

#[allow(dead_code)]
#[path = "../src/ffi.rs"]
mod ffi;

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

/// One field of a struct: its name, offset and width in bytes.
#[derive(Debug, PartialEq)]
struct Field {
    name: String,
    offset: usize,
    width: usize,
}

/// Width (and alignment) of a field type of the header on this host. Only
/// the types the header uses: another one has to be added here, not guessed.
fn c_width(ty: &str) -> usize {
    if ty.ends_with('*') {
        return std::mem::size_of::<*const u8>();
    }
    match ty {
        "char" | "uint8_t" => 1,
        "int32_t" | "uint32_t" => 4,
        "size_t" => std::mem::size_of::<usize>(),
        _ => panic!("c_abi.h: field type {} has no width here", ty),
    }
}

/// The header's structs, `typedef struct NAME { TYPE FIELD; ... } NAME;`,
/// each with its fields laid out by the C rules (each at the next multiple of
/// its alignment) and its size.
fn header_structs(text: &str) -> BTreeMap<String, (Vec<Field>, usize)> {
    let mut structs = BTreeMap::new();
    let mut lines = text.lines().map(str::trim);
    while let Some(line) = lines.next() {
        let name = match line
            .strip_prefix("typedef struct ")
            .and_then(|rest| rest.strip_suffix(" {"))
        {
            Some(name) => name.to_string(),
            None => continue,
        };
        let (mut fields, mut offset, mut align) = (Vec::new(), 0, 1);
        for line in lines.by_ref() {
            if line == format!("}} {};", name) {
                break;
            }
            // A field, maybe followed by a comment.
            let decl = line.split("/*").next().unwrap().trim();
            let decl = decl
                .strip_suffix(';')
                .unwrap_or_else(|| panic!("c_abi.h, struct {}: {}", name, line));
            let at = decl
                .rfind(|c: char| c == ' ' || c == '*')
                .unwrap_or_else(|| panic!("c_abi.h, struct {}: {}", name, line));
            let (ty, field) = (decl[..=at].trim(), &decl[at + 1..]);
            let width = c_width(ty);
            offset = (offset + width - 1) / width * width;
            align = align.max(width);
            fields.push(Field {
                name: field.to_string(),
                offset,
                width,
            });
            offset += width;
        }
        let size = (offset + align - 1) / align * align;
        assert!(
            structs.insert(name.clone(), (fields, size)).is_none(),
            "c_abi.h: struct {} twice",
            name
        );
    }
    structs
}

fn width_of_pointee<T>(_: *const T) -> usize {
    std::mem::size_of::<T>()
}

/// The layout the compiler gives an ffi.rs struct: its fields in offset
/// order, and its size. The pattern names every field, so a field added to
/// the struct and not here does not compile.
macro_rules! rust_layout {
    ($ty:ident { $($field:ident),* $(,)? }) => {{
        #[allow(dead_code)]
        fn names_every_field(v: &ffi::$ty) {
            let ffi::$ty { $($field: _),* } = v;
        }
        let value = std::mem::MaybeUninit::<ffi::$ty>::uninit();
        let base = value.as_ptr();
        let mut fields = vec![$({
            // SAFETY: only the field's address is taken, nothing is read.
            let at = unsafe { std::ptr::addr_of!((*base).$field) };
            Field {
                name: stringify!($field).to_string(),
                offset: at as usize - base as usize,
                width: width_of_pointee(at),
            }
        }),*];
        fields.sort_by_key(|f| f.offset);
        (stringify!($ty).to_string(), (fields, std::mem::size_of::<ffi::$ty>()))
    }};
}

#[test]
fn ffi_mirrors_every_struct_of_the_header() {
    let header = header_structs(&read("src/entry/c_abi.h"));
    let rust: BTreeMap<_, _> = [
        rust_layout!(PurgifyToken {
            kind,
            flag,
            ch,
            reserved,
            span,
            open,
            close,
            size,
            off,
            len
        }),
        rust_layout!(PurgifyOutput {
            status,
            toks,
            ntoks,
            text,
            text_len,
            owner
        }),
    ]
    .into_iter()
    .collect();
    assert_eq!(
        header.keys().collect::<Vec<_>>(),
        rust.keys().collect::<Vec<_>>(),
        "the structs of c_abi.h, and those laid out here from ffi.rs"
    );
    for (name, (fields, size)) in &header {
        let (rust_fields, rust_size) = &rust[name];
        assert_eq!(
            fields, rust_fields,
            "{}: c_abi.h (left) and ffi.rs (right)",
            name
        );
        assert_eq!(
            size, rust_size,
            "{}: size in c_abi.h (left) and ffi.rs (right)",
            name
        );
    }
}
