#pragma once
// Captures what the shell writes to a standard handle: the descriptor is
// pointed at a temporary file for the capture's lifetime (dup/dup2), and the
// front end is told that its standard handles changed so it stops treating a
// terminal as the console.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "shell/base/frontend.h"

namespace crvn::testing {

class CapturedHandle {
 public:
  explicit CapturedHandle(int fd) : fd_(fd) {
    std::fflush(nullptr);
    file_ = std::tmpfile();
    saved_ = dup(fd_);
    dup2(fileno(file_), fd_);
    ActiveFrontEnd().HandlesChanged();
  }
  CapturedHandle(const CapturedHandle&) = delete;
  CapturedHandle& operator=(const CapturedHandle&) = delete;
  ~CapturedHandle() { Restore(); }

  // Ends the capture and returns everything written.
  std::string Text() {
    Restore();
    return text_;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(nullptr);
    dup2(saved_, fd_);
    close(saved_);
    saved_ = -1;
    ActiveFrontEnd().HandlesChanged();
    std::rewind(file_);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text_.append(buffer, n);
    std::fclose(file_);
  }

  int fd_;
  int saved_ = -1;
  std::FILE* file_ = nullptr;
  std::string text_;
};

}  // namespace crvn::testing
