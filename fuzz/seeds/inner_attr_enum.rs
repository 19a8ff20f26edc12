enum E { A { #![allow(x)] } }
