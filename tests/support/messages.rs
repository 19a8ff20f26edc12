//! The fixed texts of the stops, as the tests expect them: written here once
//! for the Rust tests, apart from the table the core takes them from.

pub const DUP_SKIP: &str = "duplicate #[purgify] skip flags";
pub const DUP_DROP: &str = "duplicate #[purgify] drop flags";
pub const DUP_BOUND: &str = "duplicate #[purgify] bound flags";
pub const SKIP_ARGS: &str =
    "The #[purgify(skip)] attribute takes no arguments. Write it as #[purgify(skip)].";
pub const DROP_ARGS: &str =
    "The #[purgify(drop)] attribute takes no arguments. Write it as #[purgify(drop)].";
pub const BOUND_FORM: &str = "The #[purgify(bound)] attribute expects a name-value syntax with a string literal value.E.g. #[purgify(bound = \"T: MyTrait\")].";
pub const SKIP_ON_TYPE: &str = "The #[purgify(skip)] attribute is not allowed on a `struct` or `enum`. Use it on a field or variant instead.";
pub const DROP_ON_STRUCT_FIELD: &str = "The #[purgify(drop)] attribute is not allowed on struct fields. Use it on the containing struct instead.";
pub const DROP_ON_ENUM_FIELD: &str = "The #[purgify(drop)] attribute is not allowed on enum fields. Use it on the containing enum instead.";
pub const DROP_ON_VARIANT: &str = "The #[purgify(drop)] attribute is not allowed on enum variants. Use it on the containing enum instead.";
pub const BOUND_ON_STRUCT_FIELD: &str = "The #[purgify(bound)] attribute is not allowed on struct fields. Use it on the containing struct instead.";
pub const BOUND_ON_ENUM_FIELD: &str = "The #[purgify(bound)] attribute is not allowed on enum fields. Use it on the containing enum instead.";
pub const BOUND_ON_VARIANT: &str = "The #[purgify(bound)] attribute is not allowed on enum variants. Use it on the containing enum instead.";

/// How the stops that show what they read start: a word that is no option,
/// arguments that are not meta items, a bound string that does not parse,
/// and a union for each derive.
pub const UNKNOWN_PREFIX: &str = "unknown #[purgify] attribute type: ";
pub const UNPARSABLE_PREFIX: &str = "error parsing attribute: ";
pub const BAD_BOUNDS_PREFIX: &str = "error parsing bounds: ";
pub const UNION_PURGIFY_PREFIX: &str = "Unsupported untagged union ";
pub const UNION_ON_DROP_PREFIX: &str = "Cannot generate fields for untagged union ";

/// "unknown #[purgify] attribute type: ..." for a path of these segments.
pub fn unknown_option(segments: &[&str], rooted: bool) -> String {
    let segments: Vec<String> = segments
        .iter()
        .map(|s| format!("PathSegment {{ ident: Ident({}), arguments: None }}", s))
        .collect();
    format!(
        "{}Path {{ leading_colon: {}, segments: [{}] }}",
        UNKNOWN_PREFIX,
        if rooted { "Some(PathSep)" } else { "None" },
        segments.join(", ")
    )
}
