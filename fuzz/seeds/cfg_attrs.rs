#[cfg_attr(feature = "x", derive(Debug))] #[allow(dead_code)] pub(in crate::a) enum E<T> { #[cfg(unix)] A { #[serde(rename = "b")] b: T }, B(T,), }
