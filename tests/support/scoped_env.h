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
    set(name);
  }
  ~ScopedComputerName() { set(old_ ? old_->c_str() : nullptr); }
  ScopedComputerName(const ScopedComputerName&) = delete;
  ScopedComputerName& operator=(const ScopedComputerName&) = delete;

 private:
  static void set(const char* name) {
#ifdef _WIN32
    // The C runtime's copy and the process environment both (an empty value
    // removes the variable).
    _putenv_s("COMPUTERNAME", name ? name : "");
#else
    if (name)
      setenv("COMPUTERNAME", name, 1);
    else
      unsetenv("COMPUTERNAME");
#endif
  }

  std::optional<std::string> old_;
};
