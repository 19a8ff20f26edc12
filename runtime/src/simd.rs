//! `Purgify` for the SIMD register types of the target architecture (the
//! `simd` feature): x86 and x86-64 `__m128`, `__m128d`, `__m128i`, `__m256`,
//! `__m256d`, `__m256i`; AArch64's NEON vectors. All-zero bytes are a valid
//! value of each, so they are zeroed byte by byte, which needs no target
//! feature.

// Every bit pattern, zero included, is a valid vector, and vectors have no
// drop glue.
#[cfg(target_arch = "x86_64")]
use core::arch::x86_64;
#[cfg(target_arch = "x86_64")]
impl_zero_bytes!(
    x86_64::__m128,
    x86_64::__m128d,
    x86_64::__m128i,
    x86_64::__m256,
    x86_64::__m256d,
    x86_64::__m256i,
);

#[cfg(target_arch = "x86")]
use core::arch::x86;
#[cfg(target_arch = "x86")]
impl_zero_bytes!(
    x86::__m128,
    x86::__m128d,
    x86::__m128i,
    x86::__m256,
    x86::__m256d,
    x86::__m256i,
);

#[cfg(target_arch = "aarch64")]
use core::arch::aarch64;
#[cfg(target_arch = "aarch64")]
impl_zero_bytes!(
    aarch64::int8x8_t,
    aarch64::int8x16_t,
    aarch64::int16x4_t,
    aarch64::int16x8_t,
    aarch64::int32x2_t,
    aarch64::int32x4_t,
    aarch64::int64x1_t,
    aarch64::int64x2_t,
    aarch64::uint8x8_t,
    aarch64::uint8x16_t,
    aarch64::uint16x4_t,
    aarch64::uint16x8_t,
    aarch64::uint32x2_t,
    aarch64::uint32x4_t,
    aarch64::uint64x1_t,
    aarch64::uint64x2_t,
    aarch64::float32x2_t,
    aarch64::float32x4_t,
    aarch64::float64x1_t,
    aarch64::float64x2_t,
    aarch64::poly8x8_t,
    aarch64::poly8x16_t,
    aarch64::poly16x4_t,
    aarch64::poly16x8_t,
    aarch64::poly64x1_t,
    aarch64::poly64x2_t,
);

#[cfg(all(test, target_arch = "x86_64"))]
mod tests {
    use crate::Purgify;
    use core::arch::x86_64::*;

    #[test]
    fn registers_are_zeroed() {
        // SAFETY: SSE2 is part of x86-64.
        let (mut a, mut b) =
            unsafe { (_mm_set1_epi8(0x5A), [_mm_set1_pd(1.5), _mm_set1_pd(-2.0)]) };
        // AVX values are made from bytes, so that no AVX instruction runs.
        let mut c: __m256i = unsafe { core::mem::transmute([0xA5u8; 32]) };
        a.purgify();
        b.purgify();
        c.purgify();
        // SAFETY: vectors and byte arrays of their size share every bit
        // pattern.
        let bytes: ([u8; 16], [u8; 32], [u8; 32]) = unsafe {
            (
                core::mem::transmute::<__m128i, [u8; 16]>(a),
                core::mem::transmute::<[__m128d; 2], [u8; 32]>(b),
                core::mem::transmute::<__m256i, [u8; 32]>(c),
            )
        };
        assert_eq!(bytes, ([0; 16], [0; 32], [0; 32]));
    }
}
