// Building an index file from a stream of (key, record number) entries.
//
// The caller streams the entries of every record in record-number order;
// the builder sorts them (ntx_sort.h), fills full leaves bottom-up, links the
// unfinished page of each level as the last child of the one above and evens
// out the rightmost pages so that no page but the root holds fewer than M/2
// keys. Pages go to the file one after another from offset 1024; the header
// follows, then the pages still held in the cache. An empty build gives a
// header and one empty root page (2048 bytes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/ntx_index.h"
#include "storage/ntx_sort.h"

class CoreRuntime;

namespace ntx {

class Builder {
 public:
  // Creates (or empties) the file, unshared, in the default directory when
  // the name has none. A failure reports 20/1006 (retry and default allowed;
  // retry repeats) and answers nullptr. A key length outside 1..256 reports
  // 34/1026 and answers nullptr. A builder destroyed without finish() (the
  // driver met a key value it cannot index) leaves a file without a header,
  // which open refuses; the driver may erase it.
  static std::unique_ptr<Builder> start(CoreRuntime& rt, const CreateOptions& options);
  ~Builder();
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  // One entry; a key shorter than the key length is padded with blanks, a
  // longer one cut. Entries must come in record-number order (equal keys
  // keep that order). A custom order takes no entries.
  void add(std::string_view key, uint32_t recno);
  // Writes the tree and the header; the index stays open, exclusive and
  // writable. nullptr after a reported write failure, or when the sort
  // failed.
  std::unique_ptr<Index> finish();
  // The sort's temporary file failed and the user answered Default: the
  // build can only be given up (the driver erases the file).
  bool sortFailed() const { return sorter_.failed(); }

  const std::string& fileName() const { return fileName_; }
  size_t runSize() const { return sorter_.runSize(); }
  size_t runsWritten() const { return sorter_.runsWritten(); }

 private:
  Builder(CoreRuntime& rt, const CreateOptions& options, int handle, std::string fileName);
  void place(const uint8_t* key, uint32_t recno);
  bool writePending();
  // The parts of finish(): the sorted keys into the pages; the header; the
  // unfinished pages of the levels up to the root; the right edge evened out.
  void placeSorted();
  Header header() const;
  bool closeLevels(Pager& pg);
  bool evenOutRightEdge(Pager& pg);

  CoreRuntime& rt_;
  CreateOptions options_;
  Geometry geo_;
  int handle_;
  std::string fileName_;
  Sorter sorter_;
  std::string scratch_;
  bool failed_ = false;

  // One page being filled per level, level 0 the leaves.
  std::vector<std::unique_ptr<uint8_t[]>> levels_;
  // Completed pages waiting to be written, at consecutive offsets from
  // pendingStart_.
  std::vector<uint8_t> pending_;
  uint32_t pendingStart_ = kBlockSize;
  uint32_t nextOffset_ = kBlockSize;
};

}  // namespace ntx
