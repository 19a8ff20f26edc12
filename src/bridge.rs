//! Hands tokens between the compiler and the C++ core.
//!
//! The compiler's token stream is flattened into a pre-order array of
//! `RawToken`s (a group is followed by its contents and records how many
//! entries they take) plus one text pool; spans stay on this side in a table
//! whose index 0 is the call site, and cross only as ids. The answer comes
//! back in the same shape and is checked before any token is made from it:
//! a malformed answer becomes a compile error, never a panic.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::os::raw::c_char;

use crate::check::{check_answer, ident_form, text_of};
use crate::ffi::{
    purgify_derive_expand, purgify_derive_free, Derive, RawOutput, RawToken, INTERNAL, KIND_GROUP,
    KIND_IDENT, KIND_LITERAL, KIND_PUNCT, STATUS_INTERNAL_ERROR, STATUS_STOP, STATUS_TOKENS,
};

/// Owns the core's answer until it has been read.
struct Answer(RawOutput);

impl Answer {
    /// A slice over one of the answer's buffers, after the checks that
    /// `slice::from_raw_parts` needs; None if it cannot be one.
    fn slice<T>(&self, ptr: *const T, len: usize) -> Option<&[T]> {
        if len == 0 {
            return Some(&[]);
        }
        let fits = len
            .checked_mul(std::mem::size_of::<T>())
            .map_or(false, |bytes| bytes <= isize::MAX as usize);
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
pub fn expand(derive: Derive, input: TokenStream) -> TokenStream {
    let flat = flatten(input);
    if flat.toks.len() > u32::MAX as usize
        || flat.text.len() > u32::MAX as usize
        || flat.spans.len() > u32::MAX as usize
    {
        return compile_error(&format!("{}input too large", INTERNAL));
    }
    let mut answer = Answer(RawOutput {
        status: STATUS_INTERNAL_ERROR,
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
            derive as u32,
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
        None => return compile_error(&format!("{}malformed answer: bad text buffer", INTERNAL)),
    };
    match out.status {
        STATUS_TOKENS => {}
        STATUS_STOP => {
            let message = String::from_utf8_lossy(text).into_owned();
            drop(answer);
            panic!("{}", message);
        }
        STATUS_INTERNAL_ERROR => return compile_error(&String::from_utf8_lossy(text)),
        other => return compile_error(&format!("{}unknown answer status {}", INTERNAL, other)),
    }
    let toks = match answer.slice(out.toks, out.ntoks) {
        Some(toks) => toks,
        None => return compile_error(&format!("{}malformed answer: bad token buffer", INTERNAL)),
    };
    let text = match std::str::from_utf8(text) {
        Ok(text) => text,
        Err(_) => {
            return compile_error(&format!("{}malformed answer: text is not UTF-8", INTERNAL))
        }
    };
    if let Err(what) = check_answer(toks, text) {
        return compile_error(&format!("{}malformed answer: {}", INTERNAL, what));
    }
    match rebuild(toks, text, &flat) {
        Ok(stream) => stream,
        Err(what) => compile_error(&format!("{}malformed answer: {}", INTERNAL, what)),
    }
}

/// The input, flattened.
struct Flat {
    toks: Vec<RawToken>,
    text: String,
    /// Index 0 is the call site; every input token adds its own entries.
    spans: Vec<Span>,
    /// Non-ASCII identifiers of the input, known to be valid.
    unicode_idents: Vec<String>,
}

impl Flat {
    fn span_id(&mut self, span: Span) -> u32 {
        self.spans.push(span);
        // Counts are checked against u32 before the buffer is used.
        (self.spans.len() - 1) as u32
    }

    fn push_text(&mut self, token: &mut RawToken, s: &str) {
        token.off = self.text.len() as u32;
        token.len = s.len() as u32;
        self.text.push_str(s);
    }
}

fn flatten(input: TokenStream) -> Flat {
    let mut flat = Flat {
        toks: Vec::new(),
        text: String::new(),
        spans: vec![Span::call_site()],
        unicode_idents: Vec::new(),
    };
    // The iterators of the enclosing streams and the index of each group.
    let mut stack: Vec<(proc_macro::token_stream::IntoIter, usize)> = Vec::new();
    let mut iter = input.into_iter();
    loop {
        let tree = match iter.next() {
            Some(tree) => tree,
            None => match stack.pop() {
                Some((parent, index)) => {
                    flat.toks[index].size = (flat.toks.len() - index - 1) as u32;
                    iter = parent;
                    continue;
                }
                None => break,
            },
        };
        let mut token = RawToken::default();
        match tree {
            TokenTree::Group(group) => {
                token.kind = KIND_GROUP;
                token.flag = match group.delimiter() {
                    Delimiter::Parenthesis => 0,
                    Delimiter::Brace => 1,
                    Delimiter::Bracket => 2,
                    Delimiter::None => 3,
                };
                token.span = flat.span_id(group.span());
                token.open = flat.span_id(group.span_open());
                token.close = flat.span_id(group.span_close());
                stack.push((
                    std::mem::replace(&mut iter, group.stream().into_iter()),
                    flat.toks.len(),
                ));
            }
            TokenTree::Ident(ident) => {
                token.kind = KIND_IDENT;
                token.span = flat.span_id(ident.span());
                let text = ident.to_string();
                flat.push_text(&mut token, &text);
                if !text.is_ascii() {
                    flat.unicode_idents.push(text);
                }
            }
            TokenTree::Punct(punct) => {
                token.kind = KIND_PUNCT;
                token.flag = match punct.spacing() {
                    Spacing::Alone => 0,
                    Spacing::Joint => 1,
                };
                // Punctuation characters are ASCII.
                token.ch = punct.as_char() as u8;
                token.span = flat.span_id(punct.span());
            }
            TokenTree::Literal(literal) => {
                token.kind = KIND_LITERAL;
                token.span = flat.span_id(literal.span());
                flat.push_text(&mut token, &literal.to_string());
            }
        }
        flat.toks.push(token);
    }
    flat
}

/// A group being rebuilt: the trees of the stream around it, where that
/// stream ends, and the group's own delimiter and span.
struct Frame {
    parent: Vec<TokenTree>,
    parent_end: usize,
    delimiter: Delimiter,
    span: Span,
}

/// The compiler's tokens for an answer that passed `check_answer`. Fails
/// only on what the compiler itself refuses: a literal's text, or a Unicode
/// identifier.
fn rebuild(toks: &[RawToken], text: &str, flat: &Flat) -> Result<TokenStream, String> {
    let span_of = |id: u32| match flat.spans.get(id as usize) {
        Some(span) if id != 0 => *span,
        _ => Span::call_site(),
    };
    let mut stack: Vec<Frame> = Vec::new();
    let mut trees: Vec<TokenTree> = Vec::new();
    let mut end = toks.len();
    let mut i = 0;
    loop {
        if i == end {
            match stack.pop() {
                Some(frame) => {
                    let mut group = Group::new(frame.delimiter, trees.into_iter().collect());
                    // Stable proc_macro cannot set the delimiter spans apart.
                    group.set_span(frame.span);
                    trees = frame.parent;
                    trees.push(TokenTree::Group(group));
                    end = frame.parent_end;
                    continue;
                }
                None => break,
            }
        }
        let t = toks[i];
        let span = span_of(t.span);
        let s = text_of(&t, text).unwrap_or("");
        match t.kind {
            KIND_GROUP => {
                let delimiter = match t.flag {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    _ => Delimiter::None,
                };
                stack.push(Frame {
                    parent: std::mem::take(&mut trees),
                    parent_end: end,
                    delimiter,
                    span,
                });
                end = i + 1 + t.size as usize;
            }
            KIND_IDENT => match make_ident(s, span, &flat.unicode_idents) {
                Some(ident) => trees.push(TokenTree::Ident(ident)),
                None => return Err(format!("token {}: `{}` is not a valid identifier", i, s)),
            },
            KIND_LITERAL => match s.parse::<Literal>() {
                Ok(mut literal) => {
                    literal.set_span(span);
                    trees.push(TokenTree::Literal(literal));
                }
                Err(_) => return Err(format!("token {}: `{}` is not a valid literal", i, s)),
            },
            _ => {
                let spacing = if t.flag == 1 {
                    Spacing::Joint
                } else {
                    Spacing::Alone
                };
                let mut punct = Punct::new(t.ch as char, spacing);
                punct.set_span(span);
                trees.push(TokenTree::Punct(punct));
            }
        }
        i += 1;
    }
    Ok(trees.into_iter().collect())
}

/// An identifier from its checked text (`r#` for a raw one), or None if the
/// compiler refuses it.
fn make_ident(text: &str, span: Span, known: &[String]) -> Option<Ident> {
    let form = ident_form(text)?;
    let (raw, name) = (form.raw, form.name);
    let new = move || {
        if raw {
            Ident::new_raw(name, span)
        } else {
            Ident::new(name, span)
        }
    };
    if !form.unicode || known.iter().any(|k| k == text) {
        return Some(new());
    }
    // Non-ASCII text that the input did not hold. The standard library has no
    // test for Unicode identifiers, so the compiler judges; its refusal is a
    // panic, which must not end the expansion.
    std::panic::catch_unwind(new).ok()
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
