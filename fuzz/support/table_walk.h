// Reading a whole open table the way the job and the viewer's table copy
// do, for the table, memo and index targets: every record forwards and
// backwards, every field of each, and jumps to record numbers in and out of
// range. Walks are bounded, so a table that claims four billion records
// costs no more than a small one.
#pragma once

#include "core/core_runtime.h"

class WorkArea;

// The current area's table, or nullptr when the area is free.
WorkArea* currentTable(CoreRuntime& rt);

// Reads every field of the current record; aborts when a character field's
// value is not exactly as wide as the field, which every caller relies on.
void readRecord(WorkArea& t);

// Walks the current area's table: top to bottom and back, at most
// `maxSteps` records each way, then record numbers around the ends.
void walkTable(CoreRuntime& rt, int maxSteps);

// Sets the record blocks of the tables opened next for sole use from two
// bits of the input: 0 the engine's own (256 KiB blocks, so a fuzzed table
// lies in one), otherwise blocks of at most 1, 64 or 640 bytes (one record
// at least) with two blocks held: reading and writing then cross block
// borders, evict and write back in batches, as the job does on large
// tables. It also spares most inputs the large block's mapping.
void chooseRecordBlocks(CoreRuntime& rt, unsigned choice);

// Writes through the current area's table: appends a record, puts a value
// of its type into every field, deletes and recalls it, changes the first
// record, commits. `seed` varies the values.
void writeTable(CoreRuntime& rt, unsigned seed);
