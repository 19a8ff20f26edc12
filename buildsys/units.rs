//! How the build script splits the C++ core into combined units.
//!
//! A unit includes several sources, so the standard and project headers are
//! parsed once per unit instead of once per source; the units run in
//! parallel. They are balanced by what each source measurably adds to a
//! unit's compile time (`bench/unit_costs.py`), not by size: the two differ
//! by up to four times. Plain code, shared with `tests/toolchain.rs`.

/// Milliseconds each source adds to a unit (g++ 12, `-std=c++17 -Og`, one
/// CPU; instructions counted, scaled by the whole core's time), largest
/// first. The headers add about 250 ms to every unit.
pub const COSTS: [(&str, u32); 34] = [
    ("src/syntax/parse_types.cpp", 267),
    ("src/syntax/parse_expr_atoms.cpp", 209),
    ("src/syntax/lexer.cpp", 195),
    ("src/syntax/lexer_literals.cpp", 179),
    ("src/syntax/parse_items.cpp", 159),
    ("src/attrs/purgify_attrs.cpp", 146),
    ("src/syntax/parse_patterns.cpp", 143),
    ("src/syntax/parse_exprs.cpp", 133),
    ("src/syntax/parse_stmts.cpp", 126),
    ("src/syntax/parser_core.cpp", 125),
    ("src/expand/fields.cpp", 115),
    ("src/syntax/token.cpp", 110),
    ("src/entry/abi_input.cpp", 109),
    ("src/syntax/generics.cpp", 101),
    ("src/syntax/dump.cpp", 95),
    ("src/entry/abi_answer.cpp", 86),
    ("src/entry/c_abi.cpp", 84),
    ("src/attrs/bounds.cpp", 71),
    ("src/syntax/parse_api.cpp", 65),
    ("src/syntax/parse_verbatim.cpp", 60),
    ("src/attrs/bound_accumulator.cpp", 59),
    ("src/entry/entry.cpp", 54),
    ("src/syntax/lexer_chars.cpp", 49),
    ("src/syntax/tree.cpp", 47),
    ("src/expand/purgify.cpp", 47),
    ("src/syntax/source_map.cpp", 39),
    ("src/syntax/literal.cpp", 37),
    ("src/expand/impl_tokens.cpp", 34),
    ("src/expand/on_drop.cpp", 34),
    ("src/entry/abi_ident.cpp", 34),
    ("src/syntax/visit.cpp", 20),
    ("src/syntax/derive_input.cpp", 20),
    ("src/syntax/paths.cpp", 19),
    ("src/syntax/pod_array.cpp", 14),
];

/// A source missing from the table (added since it was measured) counts
/// as an average one.
pub const UNKNOWN_COST: u32 = 100;

/// At most this many units: each one more repeats the headers' cost.
pub const MAX_UNITS: usize = 4;

/// The measured cost of `source` (a path relative to the crate, with `/`).
pub fn cost_of(source: &str) -> u32 {
    for entry in COSTS.iter() {
        if entry.0 == source {
            return entry.1;
        }
    }
    UNKNOWN_COST
}

/// How many units for `jobs` parallel jobs and `sources` sources.
pub fn unit_count(jobs: usize, sources: usize) -> usize {
    let mut units = if jobs < MAX_UNITS { jobs } else { MAX_UNITS };
    if units > sources {
        units = sources;
    }
    if units == 0 {
        units = 1;
    }
    units
}

/// Splits `sources` (sorted) into `units` groups of nearly equal cost:
/// costliest first, each to the group with the least cost so far (ties to
/// the first). Returns the indices of each group's sources, in the order of
/// `sources`, and each group's total cost.
pub fn partition(sources: &[String], units: usize) -> Vec<(u32, Vec<usize>)> {
    let mut groups: Vec<(u32, Vec<usize>)> = Vec::with_capacity(units);
    for _ in 0..units {
        groups.push((0, Vec::new()));
    }
    // Each source's cost; PLACED once it is in a group.
    const PLACED: u64 = u64::MAX;
    let mut costs: Vec<u64> = Vec::with_capacity(sources.len());
    for source in sources {
        costs.push(cost_of(source) as u64);
    }
    for _ in 0..sources.len() {
        // The costliest source not yet placed; the first of equals.
        let mut next = usize::MAX;
        for i in 0..costs.len() {
            if costs[i] != PLACED && (next == usize::MAX || costs[i] > costs[next]) {
                next = i;
            }
        }
        let mut lightest = 0;
        for g in 1..groups.len() {
            if groups[g].0 < groups[lightest].0 {
                lightest = g;
            }
        }
        groups[lightest].0 += costs[next] as u32;
        groups[lightest].1.push(next);
        costs[next] = PLACED;
    }
    for group in groups.iter_mut() {
        sort_small(&mut group.1);
    }
    groups
}

/// Insertion sort, for the few dozen names and indices sorted here: far
/// less code to compile than the standard sort.
pub fn sort_small<T: PartialOrd>(items: &mut [T]) {
    for i in 1..items.len() {
        let mut j = i;
        while j > 0 && items[j - 1] > items[j] {
            items.swap(j - 1, j);
            j -= 1;
        }
    }
}
