//! Hands tokens between the compiler and the C++ core.
//!
//! The compiler's token stream is flattened into a pre-order array of
//! `PurgifyToken`s (a group is followed by its contents and records how many
//! entries they take) plus one text pool; spans stay on this side in a table
//! whose index 0 is the call site, and cross only as ids. The answer comes
//! back in the same shape, checked by the core (src/entry/c_abi.h says what
//! holds), so that this code, which runs unoptimised in every user's build,
//! only reads it: no byte of it is looked at here. What only the compiler
//! can judge (literal texts, Unicode identifiers the input did not hold) is
//! asked of it without panicking, and a refusal becomes a compile error.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::fmt::Write;
use std::os::raw::c_char;

use crate::ffi::{
    purgify_derive_expand, purgify_derive_free, PurgifyOutput, PurgifyToken, PURGIFY_DELIM_BRACE,
    PURGIFY_DELIM_BRACKET, PURGIFY_DELIM_NONE, PURGIFY_DELIM_PARENTHESIS, PURGIFY_IDENT_RAW,
    PURGIFY_IDENT_UNVERIFIED, PURGIFY_INTERNAL_ERROR_PREFIX, PURGIFY_KIND_GROUP,
    PURGIFY_KIND_IDENT, PURGIFY_KIND_LITERAL, PURGIFY_KIND_PUNCT, PURGIFY_SPACING_ALONE,
    PURGIFY_SPACING_JOINT, PURGIFY_SPAN_CALL_SITE, PURGIFY_STATUS_INTERNAL_ERROR,
    PURGIFY_STATUS_STOP, PURGIFY_STATUS_TOKENS,
};

/// Owns the core's answer until it has been read.
struct Answer(PurgifyOutput);

impl Answer {
    /// A slice over one of the answer's buffers, after the checks that
    /// `slice::from_raw_parts` needs; None if it cannot be one.
    fn slice<T>(&self, ptr: *const T, len: usize) -> Option<&[T]> {
        if len == 0 {
            return Some(&[]);
        }
        let fits = match len.checked_mul(std::mem::size_of::<T>()) {
            Some(bytes) => bytes <= isize::MAX as usize,
            None => false,
        };
        if ptr.is_null() || !fits || (ptr as usize) % std::mem::align_of::<T>() != 0 {
            return None;
        }
        // SAFETY: the core hands out `len` initialised values at `ptr` that
        // stay alive until purgify_derive_free, which runs when `self` drops;
        // the slice borrows `self`.
        Some(unsafe { std::slice::from_raw_parts(ptr, len) })
    }
}

impl Drop for Answer {
    fn drop(&mut self) {
        // SAFETY: the output was filled by purgify_derive_expand and is freed
        // exactly once, here.
        unsafe { purgify_derive_free(&mut self.0) }
    }
}

/// Runs one derive in the core and turns its answer into the compiler's
/// tokens. A stop of the expansion is the one panic: that is how a derive
/// hands the compiler a failure with a message.
pub fn expand(derive: u32, input: TokenStream) -> TokenStream {
    let flat = flatten(input);
    if flat.toks.len() > u32::MAX as usize
        || flat.text.len() > u32::MAX as usize
        || flat.spans.len() > u32::MAX as usize
    {
        return internal_error("input too large");
    }
    let mut answer = Answer(PurgifyOutput {
        status: PURGIFY_STATUS_INTERNAL_ERROR,
        toks: std::ptr::null(),
        ntoks: 0,
        text: std::ptr::null(),
        text_len: 0,
        owner: std::ptr::null_mut(),
    });
    // SAFETY: the pointers and lengths describe live buffers owned by
    // `flat`, and the core only reads them during the call; `answer.0` is a
    // valid place for the output.
    unsafe {
        purgify_derive_expand(
            derive,
            flat.toks.as_ptr(),
            flat.toks.len(),
            flat.text.as_ptr() as *const c_char,
            flat.text.len(),
            flat.spans.len() as u32,
            &mut answer.0,
        )
    };
    let out = &answer.0;
    let text = match answer.slice(out.text as *const u8, out.text_len) {
        Some(text) => text,
        None => return internal_error("malformed answer: bad text buffer"),
    };
    match out.status {
        PURGIFY_STATUS_TOKENS => {}
        PURGIFY_STATUS_STOP => {
            let message = String::from_utf8_lossy(text).into_owned();
            drop(answer);
            panic!("{}", message);
        }
        PURGIFY_STATUS_INTERNAL_ERROR => return compile_error(&String::from_utf8_lossy(text)),
        other => return internal_error(&format!("unknown answer status {}", other)),
    }
    let toks = match answer.slice(out.toks, out.ntoks) {
        Some(toks) => toks,
        None => return internal_error("malformed answer: bad token buffer"),
    };
    match rebuild(toks, text, &flat) {
        Ok(stream) => stream,
        Err(what) => internal_error(&format!("malformed answer: {}", what)),
    }
}

/// The input, flattened.
struct Flat {
    toks: Vec<PurgifyToken>,
    text: String,
    /// Index 0 is the call site; every input token adds its own entries.
    spans: Vec<Span>,
    /// The input's groups that hold an invisible group (a macro fragment's
    /// `$x`) at any depth, the invisible ones too, as (span id, index in
    /// `toks`, the group), by span id. An answer that copies one of them
    /// unchanged gets the compiler's own group back: only inside that does
    /// the fragment stay what it was (an expression keeps its precedence),
    /// since the compiler reads an invisible group that a macro makes as if
    /// it were not there.
    fragments: Vec<(u32, usize, Group)>,
    /// The input's `$crate` identifiers (from a macro's expansion), as
    /// (span id, identifier): only the compiler makes one, and not every
    /// version makes it anew, so the answer's copy gets the input's own.
    dollar_crates: Vec<(u32, Ident)>,
}

// The span table starts with the call site.
const _: () = assert!(PURGIFY_SPAN_CALL_SITE == 0);

impl Flat {
    fn span_id(&mut self, span: Span) -> u32 {
        self.spans.push(span);
        // Counts are checked against u32 before the buffer is used.
        (self.spans.len() - 1) as u32
    }

    /// Writes a token's text straight into the pool, with no string of its
    /// own. Writing to a String cannot fail.
    fn push_text(&mut self, token: &mut PurgifyToken, text: &dyn std::fmt::Display) {
        let off = self.text.len();
        let _ = write!(self.text, "{}", text);
        token.off = off as u32;
        token.len = (self.text.len() - off) as u32;
    }
}

fn flatten(input: TokenStream) -> Flat {
    let mut flat = Flat {
        toks: Vec::new(),
        text: String::new(),
        spans: vec![Span::call_site()],
        fragments: Vec::new(),
        dollar_crates: Vec::new(),
    };
    // The iterators of the enclosing streams, and each open group.
    let mut stack: Vec<(proc_macro::token_stream::IntoIter, Open)> = Vec::new();
    let mut iter = input.into_iter();
    loop {
        let tree = match iter.next() {
            Some(tree) => tree,
            None => match stack.pop() {
                Some((parent, open)) => {
                    let index = open.index;
                    flat.toks[index].size = (flat.toks.len() - index - 1) as u32;
                    iter = parent;
                    if open.holds_fragment {
                        if let Some(outer) = stack.last_mut() {
                            outer.1.holds_fragment = true;
                        }
                        let span = flat.toks[index].span;
                        flat.fragments.push((span, index, open.group));
                    }
                    continue;
                }
                None => {
                    // Groups close innermost first: put them in span order.
                    if flat.fragments.len() > 1 {
                        flat.fragments.sort_unstable_by_key(|g| g.0);
                    }
                    break;
                }
            },
        };
        let mut token = EMPTY;
        match tree {
            TokenTree::Group(group) => {
                token.kind = PURGIFY_KIND_GROUP;
                token.flag = match group.delimiter() {
                    Delimiter::Parenthesis => PURGIFY_DELIM_PARENTHESIS,
                    Delimiter::Brace => PURGIFY_DELIM_BRACE,
                    Delimiter::Bracket => PURGIFY_DELIM_BRACKET,
                    Delimiter::None => PURGIFY_DELIM_NONE,
                };
                token.span = flat.span_id(group.span());
                token.open = flat.span_id(group.span_open());
                token.close = flat.span_id(group.span_close());
                let open = Open {
                    index: flat.toks.len(),
                    holds_fragment: token.flag == PURGIFY_DELIM_NONE,
                    group,
                };
                stack.push((
                    std::mem::replace(&mut iter, open.group.stream().into_iter()),
                    open,
                ));
            }
            TokenTree::Ident(ident) => {
                token.kind = PURGIFY_KIND_IDENT;
                token.span = flat.span_id(ident.span());
                flat.push_text(&mut token, &ident);
                // Of all identifiers only `$crate` (six bytes) starts with `$`.
                if token.len == 6 && flat.text.as_bytes()[token.off as usize] == b'$' {
                    flat.dollar_crates.push((token.span, ident));
                }
            }
            TokenTree::Punct(punct) => {
                token.kind = PURGIFY_KIND_PUNCT;
                token.flag = match punct.spacing() {
                    Spacing::Alone => PURGIFY_SPACING_ALONE,
                    Spacing::Joint => PURGIFY_SPACING_JOINT,
                };
                // Punctuation characters are ASCII.
                token.ch = punct.as_char() as u8;
                token.span = flat.span_id(punct.span());
            }
            TokenTree::Literal(literal) => {
                token.kind = PURGIFY_KIND_LITERAL;
                token.span = flat.span_id(literal.span());
                flat.push_text(&mut token, &literal);
            }
        }
        flat.toks.push(token);
    }
    flat
}

/// A group of the input while its contents are flattened.
struct Open {
    index: usize,
    /// It is, or holds, an invisible group.
    holds_fragment: bool,
    group: Group,
}

/// A token with every field zero, its span the call site (a literal:
/// `Default` would be calls at opt-level 0).
const EMPTY: PurgifyToken = PurgifyToken {
    kind: 0,
    flag: 0,
    ch: 0,
    reserved: 0,
    span: PURGIFY_SPAN_CALL_SITE,
    open: 0,
    close: 0,
    size: 0,
    off: 0,
    len: 0,
};

/// A group being rebuilt: where its trees start in the tree stack, where
/// the stream around it ends, and the group's own delimiter and span.
struct Frame {
    start: usize,
    parent_end: usize,
    delimiter: Delimiter,
    span: Span,
}

/// The text of an identifier or literal of a checked answer.
///
/// # Safety
/// The range lies on character boundaries of UTF-8 text (the core checks
/// that); plain slicing keeps it within `text`.
unsafe fn text_of<'a>(t: &PurgifyToken, text: &'a [u8]) -> &'a str {
    let start = t.off as usize;
    std::str::from_utf8_unchecked(&text[start..start + t.len as usize])
}

/// The input's group holding a fragment that the answer's group at `i`
/// copies unchanged (the same tokens, texts and span ids throughout), if any.
fn copied_fragment(toks: &[PurgifyToken], text: &[u8], i: usize, flat: &Flat) -> Option<Group> {
    let k = flat
        .fragments
        .binary_search_by_key(&toks[i].span, |g| g.0)
        .ok()?;
    let (_, at, ref group) = flat.fragments[k];
    let n = toks[i].size as usize + 1;
    let input = flat.toks.get(at..at + n)?;
    let answer = toks.get(i..i + n)?;
    let same = input.iter().zip(answer).all(|(a, b)| {
        a.kind == b.kind
            && (a.flag == b.flag || a.kind == PURGIFY_KIND_IDENT)
            && a.ch == b.ch
            && a.span == b.span
            && a.open == b.open
            && a.close == b.close
            && a.size == b.size
            && same_text(flat.text.as_bytes(), a, text, b)
    });
    if same {
        Some(group.clone())
    } else {
        None
    }
}

/// Whether an input token and an answer token have the same text; the answer
/// writes a raw identifier without its `r#`.
fn same_text(input: &[u8], a: &PurgifyToken, answer: &[u8], b: &PurgifyToken) -> bool {
    let (x, y) = (text_at(input, a), text_at(answer, b));
    if b.kind == PURGIFY_KIND_IDENT && b.flag & PURGIFY_IDENT_RAW != 0 {
        x.len() == y.len() + 2 && x.starts_with(b"r#") && x[2..] == *y
    } else {
        x == y
    }
}

/// A token's text in its buffer (empty if it does not lie there).
fn text_at<'a>(buf: &'a [u8], t: &PurgifyToken) -> &'a [u8] {
    let start = t.off as usize;
    buf.get(start..start + t.len as usize).unwrap_or_default()
}

/// The compiler's tokens for a checked answer. Fails only on what the
/// compiler itself refuses: a literal's text, or an unverified identifier.
fn rebuild(toks: &[PurgifyToken], text: &[u8], flat: &Flat) -> Result<TokenStream, String> {
    // A slice: indexing a Vec costs a call more per token at opt-level 0.
    let spans: &[Span] = &flat.spans;
    let fragments = !flat.fragments.is_empty();
    let mut frames: Vec<Frame> = Vec::new();
    // The trees of the open groups, outermost first.
    let mut trees: Vec<TokenTree> = Vec::with_capacity(toks.len());
    let mut end = toks.len();
    let mut i = 0;
    loop {
        while i == end {
            let frame = match frames.pop() {
                Some(frame) => frame,
                None => return Ok(trees.into_iter().collect()),
            };
            let inner: TokenStream = trees.drain(frame.start..).collect();
            let mut group = Group::new(frame.delimiter, inner);
            // Stable proc_macro cannot set the delimiter spans apart.
            group.set_span(frame.span);
            trees.push(TokenTree::Group(group));
            end = frame.parent_end;
        }
        let t = &toks[i];
        let span = spans[t.span as usize];
        if t.kind == PURGIFY_KIND_PUNCT {
            let spacing = if t.flag == PURGIFY_SPACING_JOINT {
                Spacing::Joint
            } else {
                Spacing::Alone
            };
            let mut punct = Punct::new(t.ch as char, spacing);
            punct.set_span(span);
            trees.push(TokenTree::Punct(punct));
        } else if t.kind == PURGIFY_KIND_IDENT {
            // SAFETY: the core checked the answer.
            let name = unsafe { text_of(t, text) };
            let ident = if t.flag == 0 {
                Ident::new(name, span)
            } else if t.flag == PURGIFY_IDENT_RAW {
                Ident::new_raw(name, span)
            } else {
                debug_assert!(t.flag & PURGIFY_IDENT_UNVERIFIED != 0);
                let made = match input_dollar_crate(name, t.span, flat) {
                    Some(ident) => Some(ident),
                    None => unverified_ident(name, t.flag & PURGIFY_IDENT_RAW != 0, span),
                };
                match made {
                    Some(ident) => ident,
                    None => return Err(not_valid(i, t, name, "identifier")),
                }
            };
            trees.push(TokenTree::Ident(ident));
        } else if t.kind == PURGIFY_KIND_GROUP {
            if fragments {
                if let Some(group) = copied_fragment(toks, text, i, flat) {
                    trees.push(TokenTree::Group(group));
                    i += 1 + t.size as usize;
                    continue;
                }
            }
            let delimiter = match t.flag {
                PURGIFY_DELIM_PARENTHESIS => Delimiter::Parenthesis,
                PURGIFY_DELIM_BRACE => Delimiter::Brace,
                PURGIFY_DELIM_BRACKET => Delimiter::Bracket,
                _ => Delimiter::None,
            };
            frames.push(Frame {
                start: trees.len(),
                parent_end: end,
                delimiter,
                span,
            });
            end = i + 1 + t.size as usize;
        } else {
            debug_assert!(t.kind == PURGIFY_KIND_LITERAL);
            // SAFETY: the core checked the answer.
            let s = unsafe { text_of(t, text) };
            match s.parse::<Literal>() {
                Ok(mut literal) => {
                    literal.set_span(span);
                    trees.push(TokenTree::Literal(literal));
                }
                Err(_) => return Err(not_valid(i, t, s, "literal")),
            }
        }
        i += 1;
    }
}

/// The input's `$crate` that an answer's `$crate` copies, by its span id.
fn input_dollar_crate(name: &str, span: u32, flat: &Flat) -> Option<Ident> {
    if name != "$crate" {
        return None;
    }
    let k = flat
        .dollar_crates
        .binary_search_by_key(&span, |d| d.0)
        .ok()?;
    Some(flat.dollar_crates[k].1.clone())
}

/// A non-ASCII identifier that the input did not hold. The standard library
/// has no test for Unicode identifiers, so the compiler judges; its refusal
/// is a panic, which must not end the expansion.
fn unverified_ident(name: &str, raw: bool, span: Span) -> Option<Ident> {
    std::panic::catch_unwind(move || {
        if raw {
            Ident::new_raw(name, span)
        } else {
            Ident::new(name, span)
        }
    })
    .ok()
}

/// The message for a token the compiler refused, with its text as the core
/// wrote it.
fn not_valid(i: usize, t: &PurgifyToken, s: &str, what: &str) -> String {
    let raw = if t.kind == PURGIFY_KIND_IDENT && t.flag & PURGIFY_IDENT_RAW != 0 {
        "r#"
    } else {
        ""
    };
    format!("token {}: `{}{}` is not a valid {}", i, raw, s, what)
}

/// A compile error for a failure of the shim or the core, worded as the
/// core words its own.
fn internal_error(what: &str) -> TokenStream {
    compile_error(&format!("{}{}", PURGIFY_INTERNAL_ERROR_PREFIX, what))
}

/// `::core::compile_error! { "message" }` at the call site.
fn compile_error(message: &str) -> TokenStream {
    let span = Span::call_site();
    let punct = |ch: char, spacing: Spacing| {
        let mut p = Punct::new(ch, spacing);
        p.set_span(span);
        TokenTree::Punct(p)
    };
    let mut literal = Literal::string(message);
    literal.set_span(span);
    let mut body = Group::new(Delimiter::Brace, TokenTree::Literal(literal).into());
    body.set_span(span);
    vec![
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        TokenTree::Ident(Ident::new("core", span)),
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        TokenTree::Ident(Ident::new("compile_error", span)),
        punct('!', Spacing::Alone),
        TokenTree::Group(body),
    ]
    .into_iter()
    .collect()
}
