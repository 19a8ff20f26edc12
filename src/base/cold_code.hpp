// Code that runs only on rare inputs or on errors (the lexer, which the
// derive runs only on a bound written in a string; expressions, patterns and
// statements beyond a constant; error dumps). A source puts its definitions
// between PURGIFY_COLD_BEGIN and PURGIFY_COLD_END, after its includes, so
// that the inline functions of the headers keep one optimisation level in
// every unit. build.rs defines PURGIFY_COLD_UNOPTIMIZED: each clean build of
// a user then compiles these definitions without optimisation, a third
// faster, and the derive spends no measurable time in them. Other builds
// (CMake: the CLI, tests, benchmarks) optimise them as the rest.
#pragma once

#if defined(PURGIFY_COLD_UNOPTIMIZED) && defined(__clang__)
#define PURGIFY_COLD_BEGIN _Pragma("clang optimize off")
#define PURGIFY_COLD_END _Pragma("clang optimize on")
#elif defined(PURGIFY_COLD_UNOPTIMIZED) && defined(__GNUC__)
#define PURGIFY_COLD_BEGIN _Pragma("GCC push_options") _Pragma("GCC optimize(\"O0\")")
#define PURGIFY_COLD_END _Pragma("GCC pop_options")
#elif defined(PURGIFY_COLD_UNOPTIMIZED) && defined(_MSC_VER)
#define PURGIFY_COLD_BEGIN __pragma(optimize("", off))
#define PURGIFY_COLD_END __pragma(optimize("", on))
#else
#define PURGIFY_COLD_BEGIN
#define PURGIFY_COLD_END
#endif
