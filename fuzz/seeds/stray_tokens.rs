struct S; stray
