//! Checks of the core's answer that need no compiler: the shape of the
//! token array and the text of identifiers. What only the compiler can
//! judge (literal text, Unicode identifiers the input did not hold) is left
//! to the rebuild, which asks it without panicking.

use crate::ffi::{RawToken, KIND_GROUP, KIND_IDENT, KIND_LITERAL, KIND_PUNCT};

/// The characters that `Punct::new` accepts.
pub fn is_punct_char(c: char) -> bool {
    "=<>!~+-*/%^&|@.,;:#$?'".contains(c)
}

/// The non-empty text of an identifier or literal token, if its range lies
/// within the pool on character boundaries.
pub fn text_of<'a>(t: &RawToken, text: &'a str) -> Option<&'a str> {
    let start = t.off as usize;
    let end = start.checked_add(t.len as usize)?;
    text.get(start..end).filter(|s| !s.is_empty())
}

fn is_ascii_ident(s: &str) -> bool {
    let mut bytes = s.bytes();
    match bytes.next() {
        Some(b) if b.is_ascii_alphabetic() || b == b'_' => {}
        _ => return false,
    }
    bytes.all(|b| b.is_ascii_alphanumeric() || b == b'_')
}

/// How an identifier's text is to be made.
#[derive(Debug, PartialEq)]
pub struct IdentForm<'a> {
    pub raw: bool,
    /// The text without `r#`.
    pub name: &'a str,
    /// Non-ASCII: valid only if the compiler says so.
    pub unicode: bool,
}

/// Splits an identifier's text into its form, or None when it is certainly
/// not one that `Ident::new` / `Ident::new_raw` accepts.
pub fn ident_form(text: &str) -> Option<IdentForm<'_>> {
    let (raw, name) = match text.strip_prefix("r#") {
        Some(name) => (true, name),
        None => (false, text),
    };
    // Path keywords and `_` cannot be raw.
    if raw && matches!(name, "_" | "self" | "super" | "crate" | "Self") {
        return None;
    }
    if name.is_ascii() {
        return if is_ascii_ident(name) {
            Some(IdentForm {
                raw,
                name,
                unicode: false,
            })
        } else {
            None
        };
    }
    // Whatever the Unicode tables say, these never start or make up one.
    let first = name.chars().next()?;
    if first.is_ascii_digit()
        || name
            .chars()
            .any(|c| c.is_whitespace() || (c.is_ascii() && !c.is_ascii_alphanumeric() && c != '_'))
    {
        return None;
    }
    Some(IdentForm {
        raw,
        name,
        unicode: true,
    })
}

/// Checks every token of the answer: kinds, flags, characters, text ranges,
/// identifier text, and that every group lies within its parent.
pub fn check_answer(toks: &[RawToken], text: &str) -> Result<(), String> {
    // Ends of the groups around the current token, innermost last.
    let mut ends: Vec<usize> = Vec::new();
    for (i, t) in toks.iter().enumerate() {
        while ends.last() == Some(&i) {
            ends.pop();
        }
        let fail = |what: &str| Err(format!("token {}: {}", i, what));
        match t.kind {
            KIND_IDENT => match text_of(t, text) {
                None => return fail("bad text range"),
                Some(s) if ident_form(s).is_none() => {
                    return fail(&format!("`{}` is not a valid identifier", s))
                }
                Some(_) => {}
            },
            KIND_LITERAL => {
                if text_of(t, text).is_none() {
                    return fail("bad text range");
                }
            }
            KIND_PUNCT => {
                if t.flag > 1 {
                    return fail("unknown spacing");
                }
                if !is_punct_char(t.ch as char) {
                    return fail("not a punctuation character");
                }
            }
            KIND_GROUP => {
                if t.flag > 3 {
                    return fail("unknown delimiter");
                }
                let limit = ends.last().copied().unwrap_or(toks.len());
                if t.size as usize > limit - i - 1 {
                    return fail("group extends past its parent");
                }
                ends.push(i + 1 + t.size as usize);
            }
            _ => return fail("unknown token kind"),
        }
    }
    Ok(())
}

#[cfg(test)]
mod tests {
    use super::*;

    fn ident(off: u32, len: u32) -> RawToken {
        RawToken {
            kind: KIND_IDENT,
            off,
            len,
            ..RawToken::default()
        }
    }
    fn punct(ch: char, flag: u8) -> RawToken {
        RawToken {
            kind: KIND_PUNCT,
            ch: ch as u8,
            flag,
            ..RawToken::default()
        }
    }
    fn literal(off: u32, len: u32) -> RawToken {
        RawToken {
            kind: KIND_LITERAL,
            off,
            len,
            ..RawToken::default()
        }
    }
    fn group(flag: u8, size: u32) -> RawToken {
        RawToken {
            kind: KIND_GROUP,
            flag,
            size,
            ..RawToken::default()
        }
    }

    #[test]
    fn well_formed_answers_pass() {
        // `impl Drop for S { fn drop ( & mut self ) { } } 'a` over "implDropforSfndropmutself1"
        let text = "implDropforSfndropmutselfa1";
        let toks = [
            ident(0, 4),
            ident(4, 4),
            ident(8, 3),
            ident(11, 1),
            group(1, 7),
            ident(12, 2),
            ident(14, 4),
            group(0, 3),
            punct('&', 0),
            ident(18, 3),
            ident(21, 4),
            group(1, 0),
            group(3, 3),
            punct('\'', 1),
            ident(25, 1),
            literal(26, 1),
        ];
        assert_eq!(check_answer(&toks, text), Ok(()));
        assert_eq!(check_answer(&[], ""), Ok(()));
    }

    #[test]
    fn malformed_answers_are_refused_with_the_token_named() {
        let text = "ab1é";
        let cases: Vec<(Vec<RawToken>, &str)> = vec![
            (
                vec![RawToken {
                    kind: 4,
                    ..RawToken::default()
                }],
                "token 0: unknown token kind",
            ),
            (vec![ident(0, 2), ident(1, 9)], "token 1: bad text range"),
            (vec![ident(0, 0)], "token 0: bad text range"),
            (vec![literal(u32::MAX, 2)], "token 0: bad text range"),
            // Inside the two bytes of `é`.
            (vec![ident(4, 1)], "token 0: bad text range"),
            (vec![ident(2, 3)], "token 0: `1é` is not a valid identifier"),
            (vec![ident(2, 1)], "token 0: `1` is not a valid identifier"),
            (vec![punct('a', 0)], "token 0: not a punctuation character"),
            (vec![punct('\0', 0)], "token 0: not a punctuation character"),
            (vec![punct('+', 2)], "token 0: unknown spacing"),
            (vec![group(4, 0)], "token 0: unknown delimiter"),
            (
                vec![group(0, 2), ident(0, 1)],
                "token 0: group extends past its parent",
            ),
            (
                vec![group(0, 2), group(1, 2), ident(0, 1), ident(0, 1)],
                "token 1: group extends past its parent",
            ),
        ];
        for (toks, expected) in cases {
            assert_eq!(check_answer(&toks, text), Err(expected.to_string()));
        }
    }

    #[test]
    fn identifier_forms() {
        let ok = |raw, name, unicode| Some(IdentForm { raw, name, unicode });
        let cases = [
            ("x", ok(false, "x", false)),
            ("_", ok(false, "_", false)),
            ("__purgify_field_12", ok(false, "__purgify_field_12", false)),
            ("self", ok(false, "self", false)),
            ("r#type", ok(true, "type", false)),
            ("r#match", ok(true, "match", false)),
            ("größe", ok(false, "größe", true)),
            ("r#größe", ok(true, "größe", true)),
            ("", None),
            ("r#", None),
            ("r#_", None),
            ("r#self", None),
            ("r#Self", None),
            ("r#crate", None),
            ("r#super", None),
            ("r#r#x", None),
            ("1x", None),
            ("a-b", None),
            ("a b", None),
            ("ö-x", None),
            ("ö x", None),
            ("'a", None),
        ];
        for (text, expected) in cases.iter() {
            assert_eq!(ident_form(text), *expected, "{:?}", text);
        }
    }
}
