//! The ways a crate can depend on the derives, built and run with the real
//! compiler: `purgify` alone with its `derive` feature, or `purgify` and
//! `purgify_derive` side by side.

mod crates;

use crates::{cargo, derive_path, runtime_path, stderr, write_crate};

/// Uses of the derives that need the trait in scope: an inferred bound and
/// `#[purgify(drop)]`. `IMPORTS` is replaced by each form's `use` lines and
/// `DERIVE` by how it names the derives.
const PROGRAM: &str = r#"IMPORTS

#[derive(DERIVE::Purgify)]
struct Pair<K> {
    key: K,
    #[purgify(skip)]
    label: u8,
}

#[derive(DERIVE::Purgify, DERIVE::PurgifyOnDrop)]
struct Key {
    bytes: [u8; 4],
}

#[derive(DERIVE::Purgify)]
#[purgify(drop)]
struct Deprecated {
    bytes: [u8; 2],
}

fn wipes_on_drop<T: purgify::PurgifyOnDrop>(_: &T) {}

fn main() {
    let mut pair = Pair { key: [7u8; 3], label: 9 };
    pair.purgify();
    assert_eq!((pair.key, pair.label), ([0; 3], 9));
    let mut key = Key { bytes: [1; 4] };
    key.purgify();
    assert_eq!(key.bytes, [0; 4]);
    wipes_on_drop(&key);
    drop(Deprecated { bytes: [3; 2] });
}
"#;

enum Expect {
    /// Builds, and the program's assertions hold.
    Runs,
    /// The compiler reports an error with this text.
    Error(&'static str),
}

struct Form {
    name: &'static str,
    derive_feature: bool,
    with_derive_crate: bool,
    imports: &'static str,
    /// How the derive attribute names the macros: `""` for their bare names.
    derive: &'static str,
    expect: Expect,
}

fn forms() -> Vec<Form> {
    vec![
        Form {
            name: "one_dependency",
            derive_feature: true,
            with_derive_crate: false,
            imports: "use purgify::{Purgify, PurgifyOnDrop};",
            derive: "",
            expect: Expect::Runs,
        },
        Form {
            name: "two_crates",
            derive_feature: false,
            with_derive_crate: true,
            imports: "use purgify::Purgify;\nuse purgify_derive::{Purgify, PurgifyOnDrop};",
            derive: "",
            expect: Expect::Runs,
        },
        // Derives named by path work whether or not some other crate in the
        // build turned the feature on.
        Form {
            name: "two_crates_derives_by_path_feature_on",
            derive_feature: true,
            with_derive_crate: true,
            imports: "use purgify::Purgify;",
            derive: "purgify_derive",
            expect: Expect::Runs,
        },
        Form {
            name: "two_crates_derives_by_path",
            derive_feature: false,
            with_derive_crate: true,
            imports: "use purgify::Purgify;",
            derive: "purgify_derive",
            expect: Expect::Runs,
        },
        // The trap the feature ends: the inferred bound names `Purgify`,
        // which here is only the derive.
        Form {
            name: "two_crates_derive_imported_alone",
            derive_feature: false,
            with_derive_crate: true,
            imports: "use purgify::Purgify as _;\nuse purgify_derive::{Purgify, PurgifyOnDrop};",
            derive: "",
            expect: Expect::Error("expected trait, found derive macro `Purgify`"),
        },
        // With the feature, `purgify::Purgify` is the derive as well.
        Form {
            name: "feature_on_and_derive_imported_twice",
            derive_feature: true,
            with_derive_crate: true,
            imports: "use purgify::Purgify;\nuse purgify_derive::{Purgify, PurgifyOnDrop};",
            derive: "",
            expect: Expect::Error("the name `Purgify` is defined multiple times"),
        },
    ]
}

fn source(form: &Form) -> String {
    let derive = if form.derive.is_empty() {
        String::new()
    } else {
        format!("{}::", form.derive)
    };
    PROGRAM
        .replace("IMPORTS", form.imports)
        .replace("DERIVE::", &derive)
}

fn manifest(form: &Form) -> String {
    let features = if form.derive_feature {
        ", features = [\"derive\"]"
    } else {
        ""
    };
    let mut deps = format!(
        "[dependencies]\npurgify = {{ path = {}{} }}\n",
        runtime_path(),
        features
    );
    if form.with_derive_crate {
        deps += &format!("purgify_derive = {{ path = {} }}\n", derive_path());
    }
    deps
}

#[test]
fn each_form_builds_or_fails_as_documented() {
    let mut failures = Vec::new();
    for form in forms() {
        let source = source(&form);
        let dir = write_crate(form.name, &manifest(&form), &[("src/main.rs", &source)]);
        match form.expect {
            Expect::Runs => {
                let run = cargo(&dir, &["run"]);
                if !run.status.success() {
                    failures.push(format!("{} does not run:\n{}", form.name, stderr(&run)));
                }
            }
            Expect::Error(message) => {
                let build = cargo(&dir, &["build"]);
                let err = stderr(&build);
                if build.status.success() || !err.contains(message) {
                    failures.push(format!(
                        "{}: expected an error with {:?}, got:\n{}",
                        form.name, message, err
                    ));
                }
            }
        }
    }
    assert!(failures.is_empty(), "{}", failures.join("\n\n"));
}
