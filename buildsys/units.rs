//! How the build script splits the C++ core into combined units.
//!
//! A unit includes several sources, so the standard and project headers are
//! parsed once per unit instead of once per source; the units run in
//! parallel. They are balanced by what each source measurably adds to a
//! unit's compile time (`bench/unit_costs.py`), not by size: the two differ
//! by up to four times. The sources and their costs come from one list,
//! `src/core_sources.txt`, which CMake reads too. Plain code, shared with
//! `tests/toolchain.rs`.

/// The list of the core's sources, read by this build script and by CMake.
pub const LIST: &str = "src/core_sources.txt";

/// What a source without a figure in the list (added since it was
/// measured) counts as: an average one.
pub const UNKNOWN_COST: u32 = 100;

/// One source of the core.
pub struct Source {
    /// Relative to the crate, with `/`: `src/syntax/lex/lexer.cpp`.
    pub path: String,
    /// Milliseconds it adds to a unit's compile time.
    pub cost: u32,
}

/// The core as the list describes it.
pub struct SourceList {
    /// Each layer's folder relative to the crate (`src/syntax/tree`), lowest
    /// first; not the tools layers, unless `parse_list_in` keeps them.
    pub layers: Vec<String>,
    /// Every source of the derive, in the order of the list.
    pub sources: Vec<Source>,
}

/// Reads the list: `layer FOLDER` lines, each followed by its sources as
/// `FILE.cpp [MS]`, both relative to `src/`; `#` starts a comment line.
/// A `tools FOLDER` layer is for the CMake build and the CLI's package
/// alone: its sources are checked and left out. An error names the line and
/// what is wrong with it.
pub fn parse_list(text: &str) -> Result<SourceList, String> {
    parse_list_in(text, "src/", false)
}

/// As `parse_list`, with the paths under `folder` (`core/` where a package
/// links the core's folder under another name) and, with `tools`, the tools
/// layers' sources kept as well (for a package that builds the CLI).
pub fn parse_list_in(text: &str, folder: &str, tools: bool) -> Result<SourceList, String> {
    let (root, keep_tools) = (folder, tools);
    // Byte loops rather than iterator chains and `parse`: this runs in
    // every clean build, and each generic instance is code to compile.
    let mut list = SourceList {
        layers: Vec::new(),
        sources: Vec::new(),
    };
    let bytes = text.as_bytes();
    let mut start = 0;
    let mut number = 0;
    // The folder of the current layer, and whether it is a tools layer,
    // whose sources are checked but left out.
    let mut folder = String::new();
    let mut tools = false;
    while start < bytes.len() {
        let mut end = start;
        while end < bytes.len() && bytes[end] != b'\n' {
            end += 1;
        }
        number += 1;
        // Up to three words of the line; a third one is an error.
        let mut words: [&str; 3] = [""; 3];
        let mut count = 0;
        let mut i = start;
        while i < end && count < 3 {
            while i < end && is_blank(bytes[i]) {
                i += 1;
            }
            let word_start = i;
            while i < end && !is_blank(bytes[i]) {
                i += 1;
            }
            if i > word_start {
                words[count] = &text[word_start..i];
                count += 1;
            }
        }
        start = end + 1;
        if count == 0 || words[0].as_bytes()[0] == b'#' {
            continue;
        }
        if count == 3 {
            return Err(list_error(number, "more than two words"));
        }
        if words[0] == "layer" || words[0] == "tools" {
            if count < 2 {
                return Err(list_error(number, "a layer needs its folder"));
            }
            folder = join(root, words[1]);
            tools = words[0] == "tools";
            if !tools || keep_tools {
                list.layers.push(folder.clone());
            }
            continue;
        }
        let layer = &folder;
        if layer.is_empty() {
            return Err(list_error(number, "a source before the first layer"));
        }
        let path = join(root, words[0]);
        let in_layer = path.len() > layer.len()
            && path.starts_with(layer.as_str())
            && path.as_bytes()[layer.len()] == b'/';
        if !in_layer || !path.ends_with(".cpp") {
            return Err(list_error(number, "not a .cpp file in its layer's folder"));
        }
        let mut cost = UNKNOWN_COST;
        if count == 2 {
            cost = 0;
            for &b in words[1].as_bytes() {
                if b < b'0' || b > b'9' || cost > 100_000 {
                    return Err(list_error(number, "the cost is not a whole number"));
                }
                cost = cost * 10 + (b - b'0') as u32;
            }
        }
        if !tools || keep_tools {
            list.sources.push(Source { path, cost });
        }
    }
    if list.sources.is_empty() {
        return Err(String::from("it names no source"));
    }
    Ok(list)
}

fn is_blank(b: u8) -> bool {
    b == b' ' || b == b'\t' || b == b'\r'
}

fn join(a: &str, b: &str) -> String {
    let mut s = String::with_capacity(a.len() + b.len());
    s.push_str(a);
    s.push_str(b);
    s
}

fn list_error(line: usize, what: &str) -> String {
    let mut digits = [0u8; 20];
    let mut n = line;
    let mut k = digits.len();
    loop {
        k -= 1;
        digits[k] = b'0' + (n % 10) as u8;
        n /= 10;
        if n == 0 {
            break;
        }
    }
    let mut s = String::from("line ");
    for &d in digits[k..].iter() {
        s.push(d as char);
    }
    s.push_str(": ");
    s.push_str(what);
    s
}

/// At most this many units: each one more repeats the headers' cost, and
/// past eight the costliest sources alone set the slowest unit.
pub const MAX_UNITS: usize = 8;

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

/// Splits `sources` into `units` groups of nearly equal cost: costliest
/// first, each to the group with the least cost so far (ties to the first).
/// Returns the indices of each group's sources, in the order of `sources`,
/// and each group's total cost.
pub fn partition(sources: &[Source], units: usize) -> Vec<(u32, Vec<usize>)> {
    let mut groups: Vec<(u32, Vec<usize>)> = Vec::with_capacity(units);
    for _ in 0..units {
        groups.push((0, Vec::new()));
    }
    // Each source's cost; PLACED once it is in a group.
    const PLACED: u64 = u64::MAX;
    let mut costs: Vec<u64> = Vec::with_capacity(sources.len());
    for source in sources {
        costs.push(source.cost as u64);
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

/// Insertion sort, for the few dozen indices sorted here: far less code to
/// compile than the standard sort.
pub fn sort_small<T: PartialOrd>(items: &mut [T]) {
    for i in 1..items.len() {
        let mut j = i;
        while j > 0 && items[j - 1] > items[j] {
            items.swap(j - 1, j);
            j -= 1;
        }
    }
}
