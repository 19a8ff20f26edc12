// Running another program (`cargo metadata`) and reading what it prints.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace purgify::cli {

struct ChildResult {
  // errno of starting it: ENOENT when there is no such program; 0 when it
  // ran.
  int start_error = 0;
  bool exited = false;  // it ended by exiting, with `exit_code`
  int exit_code = 0;
  int signal = 0;         // else the signal that ended it
  std::string out;        // its standard output
  std::string err;        // its standard error
  bool too_much = false;  // it printed more than the limit and was stopped

  bool success() const { return start_error == 0 && exited && exit_code == 0 && !too_much; }
  // "exit status 101", "killed by signal 9", ...
  std::string status_text() const;
};

// Runs `argv` (argv[0] looked up on PATH unless it holds a slash) with
// standard input from /dev/null, collecting both its outputs, each up to
// `limit` bytes; a program that prints more is killed. Waits for it to end.
ChildResult run_child(const std::vector<std::string>& argv, std::size_t limit);

}  // namespace purgify::cli
