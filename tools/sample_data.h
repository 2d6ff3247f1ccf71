// The sample data directory: a mapping table MAPKOD.DBF and the two target
// tables AS.DBF and DOW.DBF, written through our own table engine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class Runtime;

// Polish text written in UTF-8 in the source, as code page 852 bytes the way
// the stock-keeping application stores it. Characters outside ASCII and the
// Polish letters become "?".
std::string cp852(std::string_view utf8);

// A small, hand-made data set that shows every case the job distinguishes:
// duplicated new codes (also across warehouses, with and without a name on the
// first row of a group), deleted mapping rows, blank and leading-blank new
// codes, two mapping rows for one old code, a stale duplicate mark, quantities
// that print as blanks or asterisks, target rows with and without a mapping,
// deleted target rows. Tables go into `dir` (which must exist).
bool writeSmallSample(Runtime& rt, const std::string& dir);

struct LargeSample {
  long mapping = 100000;  // mapping rows, every new code distinct
  long as = -1;           // item rows; -1: as many as mapping rows
  long dow = 1000000;     // document lines
  uint32_t seed = 1;
};

// Tables of the given sizes for benchmarks. Mapping rows pair warehouse and
// old code with a distinct new code; about nine in ten target rows carry a
// code that the mapping knows.
bool writeLargeSample(Runtime& rt, const std::string& dir, const LargeSample& sizes);
