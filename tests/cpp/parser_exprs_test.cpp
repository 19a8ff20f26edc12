// Expressions, patterns and statements: precedence, every form in an array
// length, the walk over expressions, errors and the nesting limit.
#include <string>
#include <string_view>
#include <vector>

#include "parse_helpers.hpp"
#include "syntax/tree/visit.hpp"
#include "tools/parse_streams.hpp"
#include "tools/render.hpp"

namespace purgify::syntax {
namespace {

using testing::Fragment;
using testing::nodes_in;
using testing::parse_fragment;
using testing::parse_input;

// Rendering puts spaces between tokens (`# [ a ] let x`), so text is compared with the spaces
// removed. Spaces inside string literals and between words go too: `<T as Tr>` becomes `<TasTr>`.
// Hence both sides of a comparison must pass through here, or the expected text must be written
// that way.
std::string without_spaces(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

// Structural rendering that shows how operators group: `(a + (b * c))`.
// Leaves (paths, literals, types) read as their tokens.
class Sx {
 public:
  // Keeps only a reference to the tree's token stream, so the tree and its tokens must outlive
  // this object.
  explicit Sx(const Tree& tree) : ts_(tree.stream()) {}

  // Recurses through child expressions, and nearly every operator form adds its own pair of
  // parentheses. Parentheses from the source are nodes too and add another pair, so `(a + b) * c`
  // reads `(((a + b)) * c)`. A kind without a case here prints as plain tokens, and the grouping
  // inside it stays invisible.
  std::string operator()(const Node* n) const {
    namespace s = slot;
    switch (n->kind) {
      case NodeKind::ExprBinary:
        return "(" + (*this)(n->child(s::ExprBinary::left)) + " " +
               marks(n->slots[s::ExprBinary::op]) + " " + (*this)(n->child(s::ExprBinary::right)) +
               ")";
      // Only plain `=` comes here. Compound forms such as `+=` are ExprBinary nodes, and marks()
      // prints their operator.
      case NodeKind::ExprAssign:
        return "(" + (*this)(n->child(s::ExprAssign::left)) + " = " +
               (*this)(n->child(s::ExprAssign::right)) + ")";
      case NodeKind::ExprUnary:
        return "(" + marks(n->slots[s::ExprUnary::op]) + (*this)(n->child(s::ExprUnary::expr)) +
               ")";
      // `&&a` is two nested references, so it reads `(&(&a))` although the source writes the two
      // marks together.
      case NodeKind::ExprReference:
        return std::string("(&") + (n->has(s::ExprReference::mut_token) ? "mut " : "") +
               (*this)(n->child(s::ExprReference::expr)) + ")";
      case NodeKind::ExprCast:
        return "(" + (*this)(n->child(s::ExprCast::expr)) + " as " +
               text(n->child(s::ExprCast::ty)) + ")";
      // Either end may be missing, so each child is tested before the recursion: `a..` gives
      // `(a..)` and a bare `..` gives `(..)`.
      case NodeKind::ExprRange: {
        std::string out = "(";
        if (const Node* a = n->child(s::ExprRange::start)) out += (*this)(a);
        out += marks(n->slots[s::ExprRange::limits]);
        if (const Node* b = n->child(s::ExprRange::end)) out += (*this)(b);
        return out + ")";
      }
      case NodeKind::ExprParen: return "(" + (*this)(n->child(s::ExprParen::expr)) + ")";
      case NodeKind::ExprField:
        return "(" + (*this)(n->child(s::ExprField::base)) + "." + member(n) + ")";
      case NodeKind::ExprTry: return "(" + (*this)(n->child(s::ExprTry::expr)) + "?)";
      case NodeKind::ExprAwait: return "(" + (*this)(n->child(s::ExprAwait::base)) + ".await)";
      case NodeKind::ExprIndex:
        return "(" + (*this)(n->child(s::ExprIndex::expr)) + "[" +
               (*this)(n->child(s::ExprIndex::index)) + "])";
      // A call adds no outer pair, unlike a method call: `f(a)(b, c)` reads the same as its
      // source, while `a.b()` becomes `(a.b())`.
      case NodeKind::ExprCall:
        return (*this)(n->child(s::ExprCall::func)) + "(" + list(n->list(s::ExprCall::args)) + ")";
      case NodeKind::ExprMethodCall: {
        std::string out = "(" + (*this)(n->child(s::ExprMethodCall::receiver)) + "." +
                          std::string(ts_.text_of(n->token(s::ExprMethodCall::method)));
        // The `<` token decides whether a turbofish is printed, not the length of the list. Its
        // arguments print as tokens, since they are types rather than operands whose grouping
        // matters.
        if (n->has(s::ExprMethodCall::lt_token)) {
          out += "::<";
          bool first = true;
          for (const Node* a : nodes_in(n->list(s::ExprMethodCall::turbofish))) {
            if (!first) out += ", ";
            first = false;
            out += text(a);
          }
          out += ">";
        }
        return out + "(" + list(n->list(s::ExprMethodCall::args)) + "))";
      }
      // The pattern prints as tokens and only the value recurses. This shows where the value ends:
      // `let a = b && c` gives `((let a = b) && c)`.
      case NodeKind::ExprLet:
        return "(let " + text(n->child(s::ExprLet::pat)) + " = " +
               (*this)(n->child(s::ExprLet::expr)) + ")";
      // Parameters are printed from the token after the first bar up to the second bar, which is
      // left out. With no parameters that range is empty.
      case NodeKind::ExprClosure:
        return "(|" +
               text_between(n->token(s::ExprClosure::or1_token) + 1,
                            n->token(s::ExprClosure::or2_token)) +
               "| " + (*this)(n->child(s::ExprClosure::body)) + ")";
      // The operand must be present, because the recursion reads the node at once. A bare `return`
      // is therefore checked by kind in the forms test and not through this class.
      case NodeKind::ExprReturn: return "(return " + (*this)(n->child(s::ExprReturn::expr)) + ")";
      // Prints the condition alone; the branches are dropped, as the cases with `if` are about how
      // `let` groups with `&&` and `||`.
      case NodeKind::ExprIf: return "if[" + (*this)(n->child(s::ExprIf::cond)) + "]";
      default: return text(n);
    }
  }

 private:
  std::string text(const Node* n) const { return without_spaces(render(ts_, n->first, n->last)); }
  std::string text_between(TokenIndex a, TokenIndex b) const { return render(ts_, a, b); }
  // An operator of several characters is a run of one-character tokens in a single slot. For `<<=`
  // the loop reads three tokens from op.tok onwards and joins them.
  std::string marks(const Slot& op) const {
    std::string out;
    for (std::uint32_t i = 0; i < op.ntok; ++i) out.push_back(ts_[op.tok + i].ch);
    return out;
  }
  // A float member (`0.1` in `a.0.1`) gives its first part to the field
  // with the dot and its second part to the one without.
  std::string member(const Node* n) const {
    std::string_view m = ts_.text_of(n->token(slot::ExprField::member));
    // In `a.0.1` both field nodes refer to the single token `0.1`, whose dot is at index 1. The
    // inner node has the dot token and takes `0`; the outer has none and takes `1`. A plain member
    // such as `b` has no dot and is returned whole.
    std::size_t dot = m.find('.');
    if (dot == std::string_view::npos) return std::string(m);
    return std::string(n->has(slot::ExprField::dot_token) ? m.substr(0, dot) : m.substr(dot + 1));
  }
  std::string list(const Slot& items) const {
    std::string out;
    // nodes_in keeps just the nodes of the list, so the separator is written afresh and a trailing
    // comma in the source would not show.
    for (const Node* a : nodes_in(items)) {
      if (!out.empty()) out += ", ";
      out += (*this)(a);
    }
    return out;
  }

  const TokenStream& ts_;
};

std::string grouped(std::string_view text) {
  auto f = parse_fragment(text, Fragment::Expr);
  // A parse failure comes back as text, so the comparison in the caller fails and shows the
  // message with its position.
  if (!f->ok) return "error: " + f->error_text();
  return Sx(*f->tree)(f->node);
}

// Every node's range holds its children's ranges and its token slots.
void expect_nested(const Node* n) {
  // Unlike expect_nested_ranges in the helpers, this check also descends into expressions and
  // makes no exception for a where clause.
  auto check = [&](const Slot& s) {
    if (s.is_node()) {
      EXPECT_LE(n->first, s.node->first) << kind_info(n->kind).display;
      EXPECT_LE(s.node->last, n->last) << kind_info(n->kind).display;
      expect_nested(s.node);
    } else if (s.is_token()) {
      EXPECT_LE(n->first, s.tok) << kind_info(n->kind).display;
      // A token slot may cover several tokens, so its end is tok + ntok. Ranges exclude their end,
      // which is why equality with last is allowed.
      EXPECT_LE(s.tok + s.ntok, n->last) << kind_info(n->kind).display;
    }
  };
  for (std::uint16_t i = 0; i < n->nslots; ++i) {
    // List slots carry no range of their own to compare; their items are checked one by one
    // against the node that owns the list.
    if (n->slots[i].tag == Slot::Tag::List) {
      for (const Slot& item : n->slots[i]) check(item);
    } else {
      check(n->slots[i]);
    }
  }
}

struct Case {
  std::string_view input;
  std::string_view expected;
};

TEST(ExprPrecedence, OperatorsGroupAsInRust) {
  // Some groupings differ from C: `a == b | c` is `(a == (b | c))`, as comparison binds more
  // loosely than the bit operators. Assignments group to the right and arithmetic to the left. A
  // unary minus binds tighter than `as`, while `?` and method calls bind tighter than a unary
  // operator. The value of a `let` takes in `|` but stops at `&&` and `||`, and a closure's body
  // takes in even an assignment.
  const Case cases[] = {
      {"a + b * c", "(a + (b * c))"},
      {"a * b + c", "((a * b) + c)"},
      {"a - b - c", "((a - b) - c)"},
      {"a / b % c * d", "(((a / b) % c) * d)"},
      {"a << b + c", "(a << (b + c))"},
      {"a >> b > c", "((a >> b) > c)"},
      {"a & b << c", "(a & (b << c))"},
      {"a ^ b & c", "(a ^ (b & c))"},
      {"a | b ^ c", "(a | (b ^ c))"},
      {"a == b | c", "(a == (b | c))"},
      {"a <= b && c >= d", "((a <= b) && (c >= d))"},
      {"a && b || c && d", "((a && b) || (c && d))"},
      {"a || b .. c || d", "((a || b)..(c || d))"},
      {"a = b .. c", "(a = (b..c))"},
      {"a = b = c", "(a = (b = c))"},
      {"a += b -= c", "(a += (b -= c))"},
      {"a <<= b >>= c", "(a <<= (b >>= c))"},
      {"a - b *= c", "((a - b) *= c)"},
      {"-a * b", "((-a) * b)"},
      {"- - a", "(-(-a))"},
      {"a - -b", "(a - (-b))"},
      {"!a.b()", "(!(a.b()))"},
      {"*a?", "(*(a?))"},
      {"-a as u8", "((-a) as u8)"},
      {"a * b as u8", "(a * (b as u8))"},
      {"a as u8 as u16", "((a as u8) as u16)"},
      {"a as u8 + b", "((a as u8) + b)"},
      {"&a + b", "((&a) + b)"},
      {"a & &b", "(a & (&b))"},
      {"&mut a.b", "(&mut (a.b))"},
      {"&&a", "(&(&a))"},
      {"&&mut a", "(&(&mut a))"},
      {"&..a", "(&(..a))"},
      {"a.b.c", "((a.b).c)"},
      {"a.0.1", "((a.0).1)"},
      {"a.0.1.2", "(((a.0).1).2)"},
      {"a[b][c]", "((a[b])[c])"},
      {"f(a)(b, c)", "f(a)(b, c)"},
      {"x.f::<T, u8>(a + b)", "(x.f::<T, u8>((a + b)))"},
      {"a.b()?.await.c", "((((a.b())?).await).c)"},
      {"..a + b", "(..(a + b))"},
      {"a..", "(a..)"},
      {"..", "(..)"},
      {"a..=b", "(a..=b)"},
      {"x = ..", "(x = (..))"},
      {"|x| x + 1", "(|x| (x + 1))"},
      {"a = |x| x = 1", "(a = (|x| (x = 1)))"},
      {"return a + b", "(return (a + b))"},
      {"if let a = b && c {}", "if[((let a = b) && c)]"},
      {"if let a = b | c || d {}", "if[((let a = (b | c)) || d)]"},
      {"if a < b && let Some(x) = y {}", "if[((a < b) && (let Some(x) = y))]"},
      {"(a + b) * c", "(((a + b)) * c)"},
  };
  for (const Case& c : cases) EXPECT_EQ(grouped(c.input), c.expected) << c.input;
}

// Each form, parsed on its own and as the length of an array type in a
// derive input, gives a node of the expected kind whose range nests.
TEST(ExprForms, EveryFormParsesAloneAndAsArrayLength) {
  // Some kinds are not what the source suggests. `x += 1` is Binary while `x = 1` is Assign, and a
  // labelled block is still Block. `(a)` is Paren but `(a,)` is Tuple, and `[0; N]` is Repeat
  // rather than Array. An attribute adds no wrapper, so `#[allow(x)] N` stays Path.
  const Case cases[] = {
      {"1", "Expr::Lit"},
      {"\"s\"", "Expr::Lit"},
      {"true", "Expr::Lit"},
      {"N", "Expr::Path"},
      {"Self::LEN", "Expr::Path"},
      {"<T as Tr>::C", "Expr::Path"},
      {"<T>::C", "Expr::Path"},
      {"::core::mem::size_of::<T>", "Expr::Path"},
      {"-N", "Expr::Unary"},
      {"!N", "Expr::Unary"},
      {"*N", "Expr::Unary"},
      {"N * 2", "Expr::Binary"},
      {"x += 1", "Expr::Binary"},
      {"x = 1", "Expr::Assign"},
      {"N as usize", "Expr::Cast"},
      {"f(1, 2)", "Expr::Call"},
      {"size_of::<T>()", "Expr::Call"},
      {"x.f::<T>(1)", "Expr::MethodCall"},
      {"x.len()", "Expr::MethodCall"},
      {"x.a", "Expr::Field"},
      {"x.0", "Expr::Field"},
      {"x[0]", "Expr::Index"},
      {"x?", "Expr::Try"},
      {"x.await", "Expr::Await"},
      {"{ N + 1 }", "Expr::Block"},
      {"unsafe { N }", "Expr::Unsafe"},
      {"const { N }", "Expr::Const"},
      {"'a: { break 'a 1 }", "Expr::Block"},
      {"async { 1 }", "Expr::Async"},
      {"async move { 1 }", "Expr::Async"},
      {"try { 1 }", "Expr::TryBlock"},
      {"if a { 1 } else if b { 2 } else { 3 }", "Expr::If"},
      {"if let Some(x) = y { x } else { 0 }", "Expr::If"},
      {"match x { 0 => 1, 1 | 2 => { 3 } _ if y => 4, _ => 5 }", "Expr::Match"},
      {"loop { break 1 }", "Expr::Loop"},
      {"'a: loop { continue 'a }", "Expr::Loop"},
      {"while x < 10 { x += 1; }", "Expr::While"},
      {"while let Some(x) = it.next() {}", "Expr::While"},
      {"for i in 0..N { s += i; }", "Expr::ForLoop"},
      {"'o: for (a, b) in x {}", "Expr::ForLoop"},
      {"break 'a 1", "Expr::Break"},
      {"break 'a ::std::f", "Expr::Break"},
      {"for <T as Tr>::C in x {}", "Expr::ForLoop"},
      // Postfix operators apply to a jump without operand and to a closure
      // with a block body, as the compiler parses them.
      {"return?", "Expr::Try"},
      {"break.f()", "Expr::MethodCall"},
      {"|| -> u8 { 1 }.f()", "Expr::MethodCall"},
      {"continue", "Expr::Continue"},
      {"return", "Expr::Return"},
      {"|a, b: u8| a + b", "Expr::Closure"},
      {"move || x", "Expr::Closure"},
      {"async move |x| x", "Expr::Closure"},
      {"|x| -> u8 { x }", "Expr::Closure"},
      {"for<'a> |x: &'a u8| *x", "Expr::Closure"},
      {"static || 1", "Expr::Closure"},
      {"S { a, b: 1, ..base }", "Expr::Struct"},
      {"S { 0: 1 }", "Expr::Struct"},
      {"<S as Tr>::Out { a: 1 }", "Expr::Struct"},
      {"()", "Expr::Tuple"},
      {"(a,)", "Expr::Tuple"},
      {"(a, b)", "Expr::Tuple"},
      {"(a)", "Expr::Paren"},
      {"[a, b]", "Expr::Array"},
      {"[]", "Expr::Array"},
      {"[0; N]", "Expr::Repeat"},
      {"m!(a b c)", "Expr::Macro"},
      {"m![1, 2]", "Expr::Macro"},
      {"m! { x }", "Expr::Macro"},
      {"concat!(\"a\", \"b\")", "Expr::Macro"},
      {"&x", "Expr::Reference"},
      {"&mut x", "Expr::Reference"},
      {"&raw const x", "Expr::RawAddr"},
      {"&raw mut x", "Expr::RawAddr"},
      {"&&x", "Expr::Reference"},
      {"yield", "Expr::Yield"},
      {"yield 1", "Expr::Yield"},
      {"become f()", "Expr::Become"},
      {"_", "Expr::Infer"},
      {"a..b", "Expr::Range"},
      {"..=b", "Expr::Range"},
      {"let Some(x) = y", "Expr::Let"},
      {"r#match + 1", "Expr::Binary"},
      {"#[allow(x)] N", "Expr::Path"},
      {"S { a: 1 }.a", "Expr::Field"},
  };
  for (const Case& c : cases) {
    auto f = parse_fragment(c.input, Fragment::Expr);
    // ASSERT stops the test here, because the lines below read a node that a failed parse need not
    // have set.
    ASSERT_TRUE(f->ok) << c.input << ": " << f->error_text();
    EXPECT_EQ(kind_info(f->node->kind).display, c.expected) << c.input;
    // The node must span the whole input, from token zero to the end. That includes a leading
    // label or attribute, as in `'a: loop { continue 'a }` or `#[allow(x)] N`.
    EXPECT_EQ(f->node->first, 0_tok) << c.input;
    EXPECT_EQ(f->node->last, f->tokens.end()) << c.input;
    expect_nested(f->node);

    std::string text = "struct S { a: [u8; " + std::string(c.input) + "] }";
    auto in = parse_input(text);
    ASSERT_TRUE(in->ok) << text << ": " << in->error_text();
    // find_node tests a node before its children, so it returns the field's own array type even
    // when the length expression holds further types.
    const Node* array = testing::find_node(in->root(), NodeKind::TypeArray);
    ASSERT_NE(array, nullptr);
    const Node* len = array->child(slot::TypeArray::len);
    EXPECT_EQ(kind_info(len->kind).display, c.expected) << text;
    // Token indices are shifted by the surrounding struct, so the range is compared through its
    // text. Spaces are removed on both sides, as the rendering does not keep the source's spacing.
    EXPECT_EQ(without_spaces(in->text(len)), without_spaces(std::string(c.input)));
  }
}

// Expressions also stand in discriminants, const generic defaults and
// arguments, and attribute values.
TEST(ExprForms, OtherPlacesInADeriveInput) {
  // Only acceptance is checked here. Several inputs put braces round an operator expression in
  // generic arguments, as in `A<{ N * 2 }, 3, -1>`, where the plain literals stand without them.
  const std::string_view inputs[] = {
      "enum E { A = 1 << 3, B = -1, C = { X + 1 } }",
      "struct S<const N: usize = { M + 1 }>([u8; N]);",
      "struct S { a: A<{ N * 2 }, 3, -1>, b: [u8; size_of::<u64>() * 2] }",
      "#[doc = concat!(\"a\", \"b\")] #[x = 1 + 2] struct S;",
      "struct S { a: [u8; if N > 0 { N } else { 1 }], b: [u8; match N { 0 => 1, n => n }] }",
      "struct S { a: [u8; { const fn f() -> usize { 1 } f() }] }",
  };
  for (std::string_view text : inputs) {
    auto in = parse_input(text);
    EXPECT_TRUE(in->ok) << text << ": " << in->error_text();
  }
}

TEST(ExprTree, MethodTurbofishHoldsTypesDirectly) {
  // The three arguments are a type, a lifetime and a constant. The first is itself a TypePath
  // node, with no argument node wrapped around it.
  auto f = parse_fragment("x.g::<U, 'a, 3>()", Fragment::Expr);
  ASSERT_TRUE(f->ok) << f->error_text();
  ASSERT_EQ(f->node->kind, NodeKind::ExprMethodCall);
  std::vector<const Node*> args = nodes_in(f->node->list(slot::ExprMethodCall::turbofish));
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[0]->kind, NodeKind::TypePath);
  EXPECT_TRUE(f->node->has(slot::ExprMethodCall::colon2_token));
  EXPECT_TRUE(f->node->has(slot::ExprMethodCall::gt_token));
}

TEST(ExprTree, ShorthandFieldsAndSplitTupleIndices) {
  auto f = parse_fragment("S { a, b: 1 }", Fragment::Expr);
  ASSERT_TRUE(f->ok) << f->error_text();
  std::vector<const Node*> fields = nodes_in(f->node->list(slot::ExprStruct::fields));
  ASSERT_EQ(fields.size(), 2u);
  // A shorthand field still has an expression, a path for the name `a`, so code that walks field
  // values needs no special case. The absent colon is what tells `a` from `b: 1`.
  const Node* shorthand = fields[0]->child(slot::FieldValue::expr);
  ASSERT_NE(shorthand, nullptr);
  EXPECT_EQ(shorthand->kind, NodeKind::ExprPath);
  EXPECT_FALSE(fields[0]->has(slot::FieldValue::colon_token));
  EXPECT_TRUE(fields[1]->has(slot::FieldValue::colon_token));

  auto g = parse_fragment("t.0.1", Fragment::Expr);
  ASSERT_TRUE(g->ok) << g->error_text();
  // The outer node is the access to `1` and its base is the access to `0`. Both hold the same
  // member token, `0.1`, and the dot token belongs to the inner one alone. Sx::member relies on
  // exactly this to pick its half.
  const Node* outer = g->node;
  const Node* inner = outer->child(slot::ExprField::base);
  ASSERT_EQ(inner->kind, NodeKind::ExprField);
  EXPECT_FALSE(outer->has(slot::ExprField::dot_token));
  EXPECT_TRUE(inner->has(slot::ExprField::dot_token));
  EXPECT_EQ(outer->token(slot::ExprField::member), inner->token(slot::ExprField::member));
}

// The paths that a walk over the derive input reaches, each as written.
std::vector<std::string> walked_paths(std::string_view text) {
  auto in = parse_input(text);
  // EXPECT is used because ASSERT can only return from a void function. The early return below
  // then keeps the walk away from a tree that failed to parse.
  EXPECT_TRUE(in->ok) << text << ": " << in->error_text();
  std::vector<std::string> paths;
  if (!in->ok) return paths;
  walk(in->root(), [&](const Node* path) { paths.push_back(without_spaces(in->text(path))); });
  return paths;
}

// A path is reported once, as a whole: the `T` in `f::<T>` gets no entry of its own, whereas the
// `U` in `x.g::<U>()` does, since a method name is not a path. Bindings such as `z`, field names
// and the tokens inside a macro call, such as `B`, are not reported either. Each list starts with
// `u8`, the element type of the array.
TEST(ExprWalk, ReachesEveryPathAndTypeInAnArrayLength) {
  using V = std::vector<std::string>;
  EXPECT_EQ(walked_paths("struct S { a: [u8; N + Self::M + f::<T>() + x.g::<U>() + (y as V) + "
                         "S { a: 1 }.a] }"),
            (V{"u8", "N", "Self::M", "f::<T>", "x", "U", "y", "V", "S"}));
  // Qualified self types come before the path (whose range starts after
  // `as`, so it reads `Tr>::C`); let types, macro paths,
  // pattern paths, closure types and attribute paths are all reached.
  EXPECT_EQ(walked_paths("struct S { a: [u8; { let x: A = m!(B); match y { P::Q(z) => <W as "
                         "Tr>::C, _ => |c: D| -> E { c } } }] }"),
            (V{"u8", "A", "m", "y", "P::Q", "W", "Tr>::C", "D", "E", "c"}));
  // The attribute's path comes before the expression it stands on, and its argument `x` is not
  // reported.
  EXPECT_EQ(walked_paths("struct S { a: [u8; #[allow(x)] N as K] }"), (V{"u8", "allow", "N", "K"}));
  // Field values come before the `..` base, and the field name `f` does not count as a path.
  EXPECT_EQ(walked_paths("struct S { a: [u8; S { f: T::X, ..D::d() }.f] }"),
            (V{"u8", "S", "T::X", "D::d"}));
  // The literal `0u8` and the method name `len` yield nothing. `Q` and `L` stay inside the path
  // that holds them, so they have no entries of their own.
  EXPECT_EQ(walked_paths("struct S { a: [u8; [0u8; N].len() + size_of::<[Q; L]>()] }"),
            (V{"u8", "N", "size_of::<[Q;L]>"}));
}

// Pattern pictures (testing::shape): kinds with their identifiers and
// literals; any expression inside (range ends, literals) reads as
// `Expr[tokens]`.
TEST(Patterns, EveryForm) {
  // A lone name is PatIdent even when it looks like a constant, so `None` is one, while `Self` and
  // `a::B` are PatPath. `(a)` is PatParen but `(..)` is PatTuple. Marks are left out of the
  // pictures, so a leading `|` does not show, and `..=5` and `6..` both give a range with one
  // expression. A shorthand field names its binding twice, as in `FieldPat(a, PatIdent(a))`.
  const Case cases[] = {
      {"_", "PatWild(_)"},
      {"..", "PatRest"},
      {"x", "PatIdent(x)"},
      {"ref mut x", "PatIdent(ref, mut, x)"},
      {"x @ Some(_)", "PatIdent(x, PatTupleStruct(Some, PatWild(_)))"},
      {"1", "PatLit(Expr[1])"},
      {"-1", "PatLit(Expr[- 1])"},
      {"true", "PatLit(Expr[true])"},
      {"1..=5", "PatRange(Expr[1], Expr[5])"},
      {"'a'..='z'", "PatRange(Expr['a'], Expr['z'])"},
      {"-5..-1", "PatRange(Expr[- 5], Expr[- 1])"},
      {"..=5", "PatRange(Expr[5])"},
      {"6..", "PatRange(Expr[6])"},
      {"A::MIN..=B", "PatRange(Expr[A :: MIN], Expr[B])"},
      {"None", "PatIdent(None)"},
      {"a::B", "PatPath(a::B)"},
      {"<T as Tr>::C", "PatPath(QSelf(Path(T), as), Tr::C)"},
      {"Self", "PatPath(Self)"},
      {"S(a, .., b)", "PatTupleStruct(S, PatIdent(a), PatRest, PatIdent(b))"},
      {"S { a, b: p, ref c, box d, 0: e, .. }",
       "PatStruct(S, FieldPat(a, PatIdent(a)), FieldPat(b, PatIdent(p)), FieldPat(c, PatIdent(ref, "
       "c)), FieldPat(d, PatBox(box, PatIdent(d))), FieldPat(0, PatIdent(e)), PatRest)"},
      {"()", "PatTuple"},
      {"(a,)", "PatTuple(PatIdent(a))"},
      {"(a, b)", "PatTuple(PatIdent(a), PatIdent(b))"},
      {"(a)", "PatParen(PatIdent(a))"},
      {"(..)", "PatTuple(PatRest)"},
      {"[a, .., b]", "PatSlice(PatIdent(a), PatRest, PatIdent(b))"},
      {"[x @ .., y]", "PatSlice(PatIdent(x, PatRest), PatIdent(y))"},
      {"&p", "PatReference(PatIdent(p))"},
      {"&mut p", "PatReference(mut, PatIdent(p))"},
      {"&&p", "PatReference(PatReference(PatIdent(p)))"},
      {"a | b", "PatOr(PatIdent(a), PatIdent(b))"},
      {"| a | b", "PatOr(PatIdent(a), PatIdent(b))"},
      {"Some(A | B)", "PatTupleStruct(Some, PatOr(PatIdent(A), PatIdent(B)))"},
      {"box p", "PatBox(box, PatIdent(p))"},
      {"m!(x)", "PatMacro(Macro(m))"},
      {"const { N }", "PatConst(const, Block(StmtExpr(Expr[N])))"},
  };
  for (const Case& c : cases) {
    // The helpers have no fragment kind for patterns, so each one is parsed as the only arm of a
    // match, a place where a top-level `|` is allowed.
    std::string text = "match v { " + std::string(c.input) + " => {} }";
    auto f = parse_fragment(text, Fragment::Expr);
    ASSERT_TRUE(f->ok) << text << ": " << f->error_text();
    std::vector<const Node*> arms = nodes_in(f->node->list(slot::ExprMatch::arms));
    // A single arm shows that the pattern was taken as one unit, and it makes the index below
    // valid.
    ASSERT_EQ(arms.size(), 1u);
    const Node* pat = arms[0]->child(slot::Arm::pat);
    EXPECT_EQ(testing::shape(*f->tree, pat), c.expected) << c.input;
    expect_nested(pat);
  }
}

TEST(Patterns, LetForClosureAndIfLetPositions) {
  // In each of these places the pattern ends at a different token: `:` or `=` after `let`, `in`
  // for a loop, and `:`, `,` or the closing `|` for closure parameters. Only acceptance is
  // checked.
  const std::string_view inputs[] = {
      "{ let (a, mut b): (u8, u8) = (1, 2); let A | B = x; let [a, rest @ ..] = s; }",
      "for (i, &x) in v.iter().enumerate() {}",
      "|(a, b): (u8, u8), &c, mut d, #[attr] e| a",
      "if let Some(x) | None = y {}",
      "while let [first, ..] = s {}",
  };
  for (std::string_view text : inputs) {
    auto f = parse_fragment(text, Fragment::Expr);
    EXPECT_TRUE(f->ok) << text << ": " << f->error_text();
  }
}

// The statements of a block: kind, `;` when it has one.
std::string statements(std::string_view block) {
  auto f = parse_fragment(block, Fragment::Expr);
  if (!f->ok) return "error: " + f->error_text();
  // Other expressions have no block slot to read, so a wrong kind is returned as text and shows up
  // in the comparison.
  if (f->node->kind != NodeKind::ExprBlock) return "not a block";
  const Node* b = f->node->child(slot::ExprBlock::block);
  std::string out;
  for (const Node* st : nodes_in(b->list(slot::Block::stmts))) {
    if (!out.empty()) out += " ";
    std::string_view display = kind_info(st->kind).display;
    // Keeps what follows the first `::` of the display name, so a statement reads as `Local` or
    // `Expr`.
    out += display.substr(display.find("::") + 2);
    // The kind is tested first because slot numbers have meaning only within their own kind. A
    // `let` reads as plain `Local`, even though it ends in a semicolon.
    bool semi = (st->kind == NodeKind::StmtExpr && st->has(slot::StmtExpr::semi_token)) ||
                (st->kind == NodeKind::StmtMacro && st->has(slot::StmtMacro::semi_token));
    if (semi) out += ";";
    expect_nested(st);
  }
  return out;
}

TEST(Statements, KindsAndSemicolons) {
  // Macros depend on their delimiter and place: `m! {}` is Macro, `m!();` is Macro with a
  // semicolon, and a final `n![]` without one is Expr. The semicolon in `if a {};` belongs to the
  // `if` and makes no Empty statement. `const { 1 }` and `static || 1` are expressions although
  // they start with words that also open items. An inner attribute such as `#![allow(x)]` is not a
  // statement.
  const Case cases[] = {
      {"{}", ""},
      {"{ 1 }", "Expr"},
      {"{ x; }", "Expr;"},
      {"{ ; ; 1 }", "Empty Empty Expr"},
      {"{ let x = 1; x }", "Local Expr"},
      {"{ let x: u8; }", "Local"},
      {"{ let Some(y) = z else { return; }; y }", "Local Expr"},
      {"{ #[cfg(a)] let a = 1; #[inline] fn f() {} #[attr] x; }", "Local Item Expr;"},
      // Block-like expressions end a statement without `;`: the `-1` is a
      // new statement, not a subtraction.
      {"{ if a {} -1 }", "Expr Expr"},
      {"{ match x {} *y = 1; }", "Expr Expr;"},
      {"{ loop {} while a {} for x in y {} {} unsafe {} 'a: {} }", "Expr Expr Expr Expr Expr Expr"},
      {"{ if a {}; }", "Expr;"},
      // ... unless a method call, field or `?` continues them.
      {"{ match x {}.foo(); unsafe { f() }? }", "Expr; Expr"},
      {"{ m! {} m!(); n![] }", "Macro Macro; Expr"},
      {"{ m!(x).f(); }", "Expr;"},
      {"{ struct S; struct T(u8); struct U { a: u8 } enum E {} union W { a: u8 } }",
       "Item Item Item Item Item"},
      {"{ fn f<T: X<{ 1 }>>() -> impl Fn() -> u8 where T: Y { 1 } f() }", "Item Expr"},
      {"{ const X: S = S { a: 1 }; static Y: [u8; 2] = [1, 2]; const _: () = (); }",
       "Item Item Item"},
      {"{ use a::{b, c}; type A = B; extern crate core; mod m; mod n {} }",
       "Item Item Item Item Item"},
      {"{ impl<T> X for S<{ N }> {} trait T {} unsafe impl Send for S {} }", "Item Item Item"},
      {"{ unsafe fn f() {} async fn g() {} const fn h() {} extern \"C\" { fn k(); } }",
       "Item Item Item Item"},
      {"{ macro_rules! m { () => {} } macro_rules! n ( () => {} ); m!() }", "Item Item Expr"},
      {"{ pub(crate) struct S; pub fn f() {} }", "Item Item"},
      {"{ const { 1 }; static || 1; async {} }", "Expr; Expr; Expr"},
      {"{ #![allow(x)] 1 }", "Expr"},
      {"{ (a, b) = (b, a); _ = 1; x.0 += 1 }", "Expr; Expr; Expr"},
  };
  for (const Case& c : cases) EXPECT_EQ(statements(c.input), c.expected) << c.input;
}

TEST(Statements, LocalSlots) {
  auto f = parse_fragment("{ #[a] let x: u8 = 1 else { return }; }", Fragment::Expr);
  ASSERT_TRUE(f->ok) << f->error_text();
  // nodes_in returns a temporary vector, but the pointer taken from it refers to a node of the
  // tree, which f keeps alive.
  const Node* local = nodes_in(f->node->child(slot::ExprBlock::block)->list(slot::Block::stmts))[0];
  ASSERT_EQ(local->kind, NodeKind::StmtLocal);
  EXPECT_EQ(nodes_in(local->list(slot::StmtLocal::attrs)).size(), 1u);
  EXPECT_EQ(local->child(slot::StmtLocal::ty)->kind, NodeKind::TypePath);
  EXPECT_EQ(local->child(slot::StmtLocal::init)->kind, NodeKind::ExprLit);
  // The `else` part holds the Block itself, not an ExprBlock around it.
  EXPECT_EQ(local->child(slot::StmtLocal::diverge)->kind, NodeKind::Block);
  // The statement's range runs from its attribute to the closing semicolon, both included.
  EXPECT_EQ(f->text(local), "# [ a ] let x : u8 = 1 else { return } ;");
}

TEST(ExprErrors, MessagesAndPositions) {
  // When the whole input ends early there is no token to point at, so the position is `-`. When a
  // group ends early the position is that of its closing delimiter, as in `{ let }`, where column
  // 7 is the `}`. Chained comparisons are reported at the first operator. In `if x == S {} {}` the
  // first braces are taken as the body, not as a struct literal, so the second pair is the
  // unexpected token.
  const Case cases[] = {
      {"", "unexpected end of input, expected expression @-"},
      {"a +", "unexpected end of input, expected expression @-"},
      {"a b", "unexpected token @1:3"},
      {"a < b < c", "comparison operators cannot be chained @1:3"},
      {"a == b != c", "comparison operators cannot be chained @1:3"},
      {"(a < b > c)", "comparison operators cannot be chained @1:4"},
      {"{ a b }", "expected `;` @1:5"},
      {"{ let x = 1 }", "unexpected end of input, expected `;` @1:13"},
      {"{ let }", "unexpected end of input, expected pattern @1:7"},
      {"f(a b)", "expected `,` @1:5"},
      {"[1; ]", "unexpected end of input, expected expression @1:5"},
      {"match x { 0 => 1 2 => 3 }", "expected `,` @1:18"},
      {"match x { 0 1 }", "expected `=>` @1:13"},
      {"if x {} else 1", "expected `{` @1:14"},
      {"if x == S {} {}", "unexpected token @1:14"},
      {"x.", "unexpected end of input, expected identifier @-"},
      {"x.f::<T>", "field expressions cannot have generic arguments @1:4"},
      {"|a b| a", "expected `,` @1:4"},
      {"1..=", "unexpected end of input, inclusive range with no end @-"},
      {"match x { (1..=) => 0 }", "unexpected end of input, inclusive range with no end @1:16"},
      {"match x { 1..= | 2 => 0 }", "inclusive range with no end @1:16"},
      {"match x { ..= => 0 }", "inclusive range with no end @1:15"},
      {"match x { 1..=- => 0 }", "expected literal @1:17"},
      {"struct", "expected expression @1:1"},
      {"S { a: 1, + }", "expected identifier @1:11"},
      {"'a: 1", "expected `loop`, `while`, `for` or a block after the label @1:5"},
      {"{ struct S }", "unexpected end of input, expected `;` @1:12"},
  };
  for (const Case& c : cases) {
    auto f = parse_fragment(c.input, Fragment::Expr);
    EXPECT_FALSE(f->ok) << c.input;
    EXPECT_EQ(f->error_text(), c.expected) << c.input;
  }
}

// Deep nesting is a clean error; the stream is built directly so that only
// the parser's limit is tested. Arrays and tuple patterns (`[[x, y], y]`,
// `((x, y), y)`) also show that no element is parsed twice: that would take
// 2^200 steps at the shallow depth.
enum class Nest { Parens, Minus, Blocks, PatParens, Closures, Matches, Arrays, TuplePats };

TokenStream nested(Nest how, int depth) {
  TokenStream ts;
  // Indices of the groups still open, outermost first. They are closed from the back, so each
  // close matches the latest open group.
  std::vector<TokenIndex> open;
  // Patterns cannot stand alone as an expression, so these two forms are wrapped in `match x { ...
  // }`. The brace of that match is the first entry in open.
  const bool pattern = how == Nest::PatParens || how == Nest::TuplePats;
  const bool pairs = how == Nest::Arrays || how == Nest::TuplePats;
  if (pattern) {
    ts.ident("match");
    ts.ident("x");
    open.push_back(ts.open_group(Delimiter::Brace));
  }
  for (int i = 0; i < depth; ++i) {
    switch (how) {
      case Nest::Parens:
      case Nest::PatParens:
      case Nest::TuplePats: open.push_back(ts.open_group(Delimiter::Parenthesis)); break;
      case Nest::Arrays: open.push_back(ts.open_group(Delimiter::Bracket)); break;
      // A minus opens no group and pushes nothing, and neither does a closure. These forms nest
      // through the grammar alone: depth 3 gives `- - - x`.
      case Nest::Minus: ts.punct('-'); break;
      case Nest::Blocks: open.push_back(ts.open_group(Delimiter::Brace)); break;
      case Nest::Closures:
        // Joint spacing ties the two bars together as `||`, an empty parameter list. Each further
        // level is then the body of the closure before it.
        ts.punct('|', Spacing::Joint);
        ts.punct('|');
        break;
      // One level is `match x { _ =>` and the next level is the arm's body, so the groups stay
      // open until the innermost `x` is written.
      case Nest::Matches:
        ts.ident("match");
        ts.ident("x");
        open.push_back(ts.open_group(Delimiter::Brace));
        ts.ident("_");
        ts.op("=>");
        break;
    }
  }
  ts.ident("x");
  while (!open.empty()) {
    // One open group left means that the pattern is complete and just the brace of the match
    // remains, so the arm's body is written before it closes. PatParens at depth 2 thus gives
    // `match x { ((x)) => 1 }`.
    if (pattern && open.size() == 1) {
      ts.op("=>");
      ts.literal("1");
    } else if (pairs) {
      ts.punct(',');
      ts.ident("y");
    }
    ts.close_group(open.back());
    open.pop_back();
  }
  return ts;
}

TEST(ExprDepth, DeepNestingIsAnErrorNotACrash) {
  // Each form is tried on both sides of the limit, which must therefore lie above 200 levels and
  // below 10000. The number in a failure message is the position in Nest, from 0 for Parens to 7
  // for TuplePats.
  for (Nest how : {Nest::Parens, Nest::Minus, Nest::Blocks, Nest::PatParens, Nest::Closures,
                   Nest::Matches, Nest::Arrays, Nest::TuplePats}) {
    // The stream is a named local because the tree refers to its tokens and must not outlive them.
    TokenStream shallow = nested(how, 200);
    Tree ok_tree(shallow);
    const Node* node = nullptr;
    Error err;
    EXPECT_TRUE(parse_expr_stream(ok_tree, node, err))
        << static_cast<int>(how) << ": " << err.message;

    TokenStream deep = nested(how, 10000);
    Tree tree(deep);
    // A fresh Error for the deep parse, so its message cannot be left over from the shallow one.
    Error deep_err;
    EXPECT_FALSE(parse_expr_stream(tree, node, deep_err)) << static_cast<int>(how);
    ASSERT_FALSE(deep_err.message.empty());
    // The exact text shows that the depth limit stopped the parse, rather than some other
    // complaint about the tokens.
    EXPECT_EQ(deep_err.message, "nesting too deep") << static_cast<int>(how);
  }
}

// Long flat chains are loops, not recursion: they are not limited.
TEST(ExprDepth, LongChainsAreNotNesting) {
  // The three chains take different routes: binary operators, `else if` branches and postfix
  // calls. Each gets 2000 links, ten times the depth that the nested forms are sure to pass.
  std::string sum = "0";
  std::string ifs = "if a {}";
  std::string calls = "x";
  for (int i = 0; i < 2000; ++i) {
    sum += " + 1";
    ifs += " else if a {}";
    calls += ".f()";
  }
  for (const std::string& text : {sum, ifs, calls}) {
    auto f = parse_fragment(text, Fragment::Expr);
    // Only success is checked. The trees of these chains can be about as deep as the chain is
    // long, so recursive helpers such as Sx or expect_nested are not run on them.
    EXPECT_TRUE(f->ok) << f->error_text();
  }
}

}  // namespace
}  // namespace purgify::syntax
