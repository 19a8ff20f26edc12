#!/usr/bin/env bash
# purgify-expand --records: one answer line per record, positions relative to
# the record.
set -euo pipefail
exe=$1
source "$(dirname "$0")/expect.bash"

input=$'struct A;\n//---\n// second record\nstruct B {\n    a: u8\n    b: u8\n}\n//---\nenum\n//---\nstruct C(u8) extra'
expect check "$(printf 'ok\nerror: expected `,` @4:5\nerror: unexpected end of input, expected identifier @1:5\nerror: expected one of: `where`, `;` @1:14')" \
  "$(printf '%s' "$input" | "$exe" --records --check -)"

input=$'struct S;\n//---\n#[derive(PurgifyOnDrop)] union U { a: u8 }\n//---\nstruct T { #[purgify(skip)] #[purgify(skip)] a: u8 }'
got=$(printf '%s' "$input" | "$exe" --records --derive PurgifyOnDrop -)
expect on_drop_unit "tokens: impl Drop for S { fn drop ( & mut self ) { use :: purgify :: __internal :: AssertPurgify ; use :: purgify :: __internal :: AssertPurgifyOnDrop ; match self { # [ allow ( unused_variables , unused_assignments ) ] S => {} _ => {} } } } # [ doc ( hidden ) ] impl :: purgify :: PurgifyOnDrop for S {}" \
  "$(sed -n 1p <<<"$got")"
case "$(sed -n 2p <<<"$got")" in "stop: Cannot generate fields for untagged union "*) ;; *) echo "FAIL union: $got"; fail=1 ;; esac
expect doubled_skip "stop: duplicate #[purgify] skip flags" "$(sed -n 3p <<<"$got")"

got=$(printf 'struct K<T>(T);' | "$exe" --records --derive Purgify --spans -)
expect spans "tokens: impl@- <@1:9 T@1:10 >@1:11 :@-:@- purgify@- :@-:@- Purgify@- for@- K@1:8 <@1:9 T@1:10 >@1:11 where@- T@1:10 :@- Purgify@- {@- fn@- purgify@- (@- &@- mut@- self@- ) {@- match@- self@- {@- #@- [@- allow@- (@- unused_variables@- ,@- unused_assignments@- ) ] K@1:8 (@- __purgify_field_0@- ) =@->@- {@- __purgify_field_0@- .@- purgify@- (@-) } _@- =@->@- {@-} } } }" "$got"

exit $fail
