// Compiled against the syntax tree layer's include folder, this must fail:
// the tree layer cannot see the attribute layer above it.
#include "attrs/purgify_attrs.hpp"
