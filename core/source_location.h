// Where in our own sources a call came from, taken as a default argument:
//
//   void report(SourceLocation where = SourceLocation::current());
//
// std::source_location does the same, but clang before 15 cannot compile the
// GNU library's version of it; the builtins below work in every compiler we
// build with (g++, clang++, the mingw-w64 g++).
#pragma once

class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return SourceLocation(file, line);
  }
  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return line_; }

 private:
  constexpr SourceLocation(const char* file, unsigned line) : file_(file), line_(line) {}
  const char* file_;
  unsigned line_;
};
