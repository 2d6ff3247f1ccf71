// Sets (or, with nullptr, removes) the environment variable COMPUTERNAME for
// the life of the object and puts the old value back afterwards.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class ScopedComputerName {
 public:
  explicit ScopedComputerName(const char* name) {
    if (const char* old = std::getenv("COMPUTERNAME")) old_ = old;
    if (name)
      setenv("COMPUTERNAME", name, 1);
    else
      unsetenv("COMPUTERNAME");
  }
  ~ScopedComputerName() {
    if (old_)
      setenv("COMPUTERNAME", old_->c_str(), 1);
    else
      unsetenv("COMPUTERNAME");
  }
  ScopedComputerName(const ScopedComputerName&) = delete;
  ScopedComputerName& operator=(const ScopedComputerName&) = delete;

 private:
  std::optional<std::string> old_;
};
