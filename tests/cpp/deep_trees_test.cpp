// Trees deeper than the nesting limit: a flat operator chain nests one node
// per operator. The walks over such trees must not use the thread's stack in
// proportion to their depth.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "entry/entry.hpp"
#include "syntax/lex/lexer.hpp"

namespace {

using purgify::entry::EntryResult;

std::string chain(int terms) {
  std::string s = "N";
  for (int i = 1; i < terms; ++i) s += " + N";
  return s;
}

// Runs `body` on a thread with a 1 MiB stack, as small as some hosts give.
template <class Body>
void on_small_stack(Body body) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, std::size_t{1} << 20), 0);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<Body*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &body), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);
}

EntryResult expand(const std::string& source, bool on_drop) {
  purgify::syntax::TokenStream ts;
  purgify::syntax::LexError err;
  EXPECT_TRUE(purgify::syntax::lex_detached(source, ts, err)) << err.message;
  return on_drop ? purgify::entry::derive_purgify_on_drop(std::move(ts))
                 : purgify::entry::derive_purgify(std::move(ts));
}

TEST(DeepTrees, LongChainInArrayLengthOnSmallStack) {
  const std::string len = chain(100000);
  on_small_stack([&] {
    // Bound inference walks the length expression.
    EntryResult r = expand("struct S<T, const N: usize> { a: [T; " + len + "] }", false);
    EXPECT_EQ(r.kind, EntryResult::Kind::Tokens);
    // The union's message dumps the field type, length included.
    EntryResult u = expand("union U { a: [u8; " + len + "] }", true);
    ASSERT_EQ(u.kind, EntryResult::Kind::Stop);
    EXPECT_EQ(u.message.rfind("Cannot generate fields for untagged union ", 0), 0u);
  });
}

}  // namespace
