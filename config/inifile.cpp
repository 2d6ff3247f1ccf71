#include "config/inifile.h"

#include <algorithm>

#include "core/files.h"
#include "core/text.h"
#include "runtime/runtime.h"
#include "ui/helpers.h"

namespace {

// Names compare as if both were lower-cased (letters A-Z only).
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

IniEntry parseLine(const std::string& line) {
  IniEntry e;
  if (line[0] == '[') {
    e.kind = IniEntry::Kind::Section;
    size_t close = line.find(']', 1);
    e.name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  } else if (line[0] == ';') {
    e.kind = IniEntry::Kind::Comment;
    e.value = line;
  } else {
    e.kind = IniEntry::Kind::Key;
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      e.name = line;
    } else {
      e.name = line.substr(0, eq);
      e.value = line.substr(eq + 1);
    }
  }
  return e;
}

IniEntry* findKey(std::vector<IniEntry>& list, std::string_view key) {
  for (auto& e : list)
    if (e.kind == IniEntry::Kind::Key && sameName(e.name, key)) return &e;
  return nullptr;
}

const IniEntry* findKey(const std::vector<IniEntry>& list, std::string_view key) {
  for (auto& e : list)
    if (e.kind == IniEntry::Kind::Key && sameName(e.name, key)) return &e;
  return nullptr;
}

}  // namespace

void IniLineSplitter::feed(std::string_view block, std::vector<std::string>& out) {
  for (char c : block) {
    if (c == '\r') {
      out.push_back(std::move(carry_));
      carry_.clear();
      afterCR_ = true;
    } else if (c == '\n') {
      // The LF of a CR LF pair was already ended by its CR.
      if (!afterCR_) {
        out.push_back(std::move(carry_));
        carry_.clear();
      }
      afterCR_ = false;
    } else {
      carry_.push_back(c);
      afterCR_ = false;
    }
  }
}

void IniLineSplitter::finish(std::vector<std::string>& out) {
  if (!carry_.empty()) out.push_back(std::move(carry_));
  carry_.clear();
  afterCR_ = false;
}

std::unique_ptr<TIniFile> TINIFILE_X() { return std::make_unique<TIniFile>(); }

TIniFile* TIniFile::New(Runtime& rt, std::string_view fileName) {
  rt_ = &rt;
  if (fileName.empty()) {
    rt.noteInErrorLog("No filename passed to TIniFILE_X():New()");
    return nullptr;
  }
  FileName = std::string(fileName);
  Contents.clear();

  const Opened file = FILE_X(rt, FileName) ? rt.files.open(FileName, FO_READ | FO_SHARED)
                                           : rt.files.create(FileName, /*shared=*/true);
  if (!file) return this;  // unreadable or not creatable: empty contents
  const int h = file.handle;

  // Blocks of 256 bytes, as the file has always been read; only the bytes
  // actually read count, so a short last block adds nothing of its own.
  std::vector<std::string> lines;
  IniLineSplitter splitter;
  char block[256];
  for (;;) {
    int64_t n = rt.files.read(h, block, sizeof block);
    if (n <= 0) break;
    splitter.feed(std::string_view(block, size_t(n)), lines);
  }
  splitter.finish(lines);
  rt.files.close(h);

  std::vector<IniEntry>* current = &Contents;
  for (const auto& line : lines) {
    if (emptyText(line)) continue;
    IniEntry e = parseLine(line);
    if (e.kind == IniEntry::Kind::Section) {
      Contents.push_back(std::move(e));
      current = &Contents.back().entries;
    } else {
      current->push_back(std::move(e));
    }
  }
  return this;
}

// Only section entries count: a top-level key that happens to carry the
// section's name is not a section and has no entries to search.
IniEntry* TIniFile::findSection(std::string_view section) {
  for (auto& e : Contents)
    if (e.kind == IniEntry::Kind::Section && sameName(e.name, section)) return &e;
  return nullptr;
}

const IniEntry* TIniFile::findSection(std::string_view section) const {
  for (auto& e : Contents)
    if (e.kind == IniEntry::Kind::Section && sameName(e.name, section)) return &e;
  return nullptr;
}

Value TIniFile::ReadString(std::string_view section, std::string_view key,
                           const Value& deflt) const {
  const IniEntry* found = nullptr;
  if (section.empty()) {
    found = findKey(Contents, key);
  } else if (const IniEntry* s = findSection(section)) {
    found = findKey(s->entries, key);
  }
  return found ? Value(found->value) : deflt;
}

void TIniFile::WriteString(std::string_view section, std::string_view key,
                           std::string_view value) {
  if (key.empty()) {
    if (rt_) rt_->noteInErrorLog("Must specify an identifier");
    return;
  }
  IniEntry fresh;
  fresh.kind = IniEntry::Kind::Key;
  fresh.name = std::string(key);
  fresh.value = std::string(value);

  if (section.empty()) {
    if (IniEntry* k = findKey(Contents, key))
      k->value = std::string(value);
    else
      Contents.insert(Contents.begin(), std::move(fresh));
    return;
  }
  if (IniEntry* s = findSection(section)) {
    if (IniEntry* k = findKey(s->entries, key))
      k->value = std::string(value);
    else
      s->entries.push_back(std::move(fresh));
    return;
  }
  IniEntry s;
  s.kind = IniEntry::Kind::Section;
  s.name = std::string(section);
  s.entries.push_back(std::move(fresh));
  Contents.push_back(std::move(s));
}

Value TIniFile::ReadNumber(std::string_view section, std::string_view key,
                           const Value& deflt) const {
  return VAL(ReadString(section, key, Value(STR(deflt))).str());
}

void TIniFile::WriteNumber(std::string_view section, std::string_view key, const Value& n) {
  WriteString(section, key, ALLTRIM(STR(n)));
}

Date TIniFile::ReadDate(std::string_view section, std::string_view key, Date deflt) const {
  return Date::fromDtos(ReadString(section, key, Value(deflt.dtos())).str());
}

void TIniFile::WriteDate(std::string_view section, std::string_view key, Date d) {
  WriteString(section, key, d.dtos());
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool deflt) const {
  return ReadString(section, key, Value(deflt ? ".t." : ".f.")).str() == ".t.";
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool b) {
  WriteString(section, key, b ? ".t." : ".f.");
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> names;
  const std::vector<IniEntry>* list = &Contents;
  if (!section.empty()) {
    const IniEntry* s = findSection(section);
    if (!s) return names;
    list = &s->entries;
  }
  for (auto& e : *list)
    if (e.kind == IniEntry::Kind::Key) names.push_back(e.name);
  return names;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (auto& e : Contents)
    if (e.kind == IniEntry::Kind::Section) names.push_back(e.name);
  return names;
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  std::vector<IniEntry>* list = &Contents;
  if (!section.empty()) {
    IniEntry* s = findSection(section);
    if (!s) return;
    list = &s->entries;
  }
  auto it = std::find_if(list->begin(), list->end(), [&](const IniEntry& e) {
    return e.kind == IniEntry::Kind::Key && sameName(e.name, key);
  });
  if (it != list->end()) list->erase(it);
}

void TIniFile::EraseSection(std::string_view section) {
  if (section.empty()) {
    std::erase_if(Contents, [](const IniEntry& e) { return e.kind == IniEntry::Kind::Key; });
    return;
  }
  auto it = std::find_if(Contents.begin(), Contents.end(), [&](const IniEntry& e) {
    return e.kind == IniEntry::Kind::Section && sameName(e.name, section);
  });
  if (it != Contents.end()) Contents.erase(it);
}

void TIniFile::UpdateFile(Runtime& rt) { UPDATEFILE_X(rt, *this); }

void UPDATEFILE_X(Runtime& rt, const TIniFile& ini) {
  std::string text;
  auto entryLine = [&text](const IniEntry& e) {
    if (e.kind == IniEntry::Kind::Comment)
      text += e.value;
    else
      text += e.name + "=" + e.value;
    text += "\r\n";
  };
  for (const auto& e : ini.Contents) {
    if (e.kind != IniEntry::Kind::Section) {
      entryLine(e);
      continue;
    }
    text += "[" + e.name + "]\r\n";
    for (const auto& inner : e.entries) entryLine(inner);
    text += "\r\n";
  }
  // A directory of that name: the file cannot be created, which is no error.
  for (const DirEntry& e : rt.files.directory(ini.FileName, true))
    if (e.isDirectory) return;
  // The new contents go to a file beside the old one, reach the disk, and
  // only then take the old one's name, so a failure at any step (a full disk)
  // leaves the old file whole. The failure is reported; Retry writes again.
  const std::string temp = ini.FileName + ".new";
  for (;;) {
    const Opened made = rt.files.create(temp);
    if (!made) return;  // cannot be created: nothing written, no message
    const int h = made.handle;
    bool ok = rt.files.write(h, text.data(), int64_t(text.size())) == int64_t(text.size());
    int oscode = rt.files.error();  // of the write, as FERROR gives it
    if (FileStatus st = ok ? rt.files.commit(h) : FileStatus(); !st) {
      ok = false;
      oscode = st.code();
    }
    if (FileStatus st = rt.files.close(h); !st && ok) {
      ok = false;
      oscode = st.code();
    }
    if (FileStatus st = ok ? rt.files.rename(temp, ini.FileName) : FileStatus(); !st) {
      ok = false;
      oscode = st.code();
    }
    // The new name must outlive a power cut too; the rename is done, so a
    // directory that cannot be synced leaves nothing to undo or report.
    if (ok) {
      rt.files.syncDirectoryOf(ini.FileName);
      return;
    }
    rt.files.erase(temp);
    // A write that stopped short without a code of its own is a full disk.
    ErrorReport r = fileWriteError(ini.FileName, oscode != 0 ? oscode : os::OS_NO_SPACE);
    r.canRetry = true;
    if (rt.raise(r) != ErrorAction::Retry) return;
  }
}
