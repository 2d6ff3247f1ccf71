// TIniFile: an INI file of sections and key lines held in memory, in file
// order, with its comment lines, so that writing it back changes only what
// was changed (and drops blank lines).
//
// Accepted syntax, by the first byte of a line:
//   "["        section line; the name runs to the first "]" (or the line's end
//              when there is none); text after the "]" is ignored
//   ";"        comment line, kept with the section it stands in
//   otherwise  key line: key before the first "=", value after it (further "="
//              belong to the value); a line without "=" is a key with value ""
//   blank      ignored, and not written back
// Names and values are stored exactly as read (no trimming, no case change);
// lookups compare names without regard to letter case and find the first of
// several equal names.
//
// Line ends on reading: CR LF, a lone CR and a lone LF all end a line, and a
// last line without a line break is read like any other, so a file saved by a
// Linux editor reads the same as one saved on the original platform.
// UpdateFile always writes CR LF, as the other programs sharing the file
// expect.
//
// Files are reached only through rt.files. Nothing reaches the disk except New
// (creating a missing file, empty) and UpdateFile.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

class Runtime;

struct IniEntry {
  enum class Kind { Key, Comment, Section };
  Kind kind = Kind::Key;
  std::string name;               // key or section name; empty for a comment
  std::string value;              // key value, or the whole comment line
  std::vector<IniEntry> entries;  // a section's key and comment entries
};

class TIniFile {
 public:
  // The file's name as passed to New.
  std::string FileName;
  // Entries before the first section line, then one entry per section line.
  std::vector<IniEntry> Contents;

  // Reads the file into Contents (creating it, empty, when missing). With an
  // empty name it notes "No filename passed to TIniFILE_X():New()" in
  // error.log and answers nullptr; otherwise answers this. A file that
  // cannot be opened or created reads as empty, without a message.
  TIniFile* New(Runtime& rt, std::string_view fileName);

  // Value of the key in the section; with an empty section, of a top-level
  // key. The default (possibly nil) when not found.
  Value ReadString(std::string_view section, std::string_view key,
                   const Value& deflt = Value()) const;
  // Sets the key's value, or adds the key: a new top-level key goes to the
  // front, a new key of a section to the section's end, a missing section to
  // the end of the file. An empty key notes "Must specify an identifier" in
  // error.log (through the runtime New was given) and changes nothing.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  // VAL of the value read; text that is no number gives 0.
  Value ReadNumber(std::string_view section, std::string_view key, const Value& deflt) const;
  // Writes STR of the number without surrounding blanks.
  void WriteNumber(std::string_view section, std::string_view key, const Value& n);
  // The value read as "YYYYMMDD".
  Date ReadDate(std::string_view section, std::string_view key, Date deflt) const;
  void WriteDate(std::string_view section, std::string_view key, Date d);
  // True only for the exact value ".t." (".T." is false).
  bool ReadBool(std::string_view section, std::string_view key, bool deflt) const;
  void WriteBool(std::string_view section, std::string_view key, bool b);

  // Key names of a section (comments left out); of the top level with an
  // empty section name; empty when there is no such section.
  std::vector<std::string> ReadSection(std::string_view section) const;
  // Names of all sections in file order.
  std::vector<std::string> ReadSections() const;
  // Removes the key; nothing changes when the section or the key is missing.
  void DeleteKey(std::string_view section, std::string_view key);
  // Empty name: removes every top-level key (comments and sections stay);
  // otherwise removes the first section of that name with its entries.
  void EraseSection(std::string_view section);
  // Rewrites the whole file from Contents (see UPDATEFILE_X).
  void UpdateFile(Runtime& rt);

 private:
  IniEntry* findSection(std::string_view section);
  // The runtime of the last New, for the notes of a refused call.
  Runtime* rt_ = nullptr;
  const IniEntry* findSection(std::string_view section) const;
};

// A new, empty instance (the class is known as "TINIFILE").
std::unique_ptr<TIniFile> TINIFILE_X();

// Writes Contents to FileName, created anew, every line ended by CR LF:
// top-level comments and keys first as they stand, then each section as
// "[name]", its entries, and one empty line. A file that cannot be created
// receives nothing, without a message.
void UPDATEFILE_X(Runtime& rt, const TIniFile& ini);

// Splits a byte stream into lines ending at CR LF, CR or LF; blocks may cut a
// line or a CR LF pair anywhere. Used by the reader; public for its tests.
class IniLineSplitter {
 public:
  // Feeds a block; complete lines go to `out`.
  void feed(std::string_view block, std::vector<std::string>& out);
  // Ends the stream: a last line without a line break goes to `out`.
  void finish(std::vector<std::string>& out);

 private:
  std::string carry_;
  bool afterCR_ = false;
};
