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

// Writes through the current area's table: appends a record, puts a value
// of its type into every field, deletes and recalls it, changes the first
// record, commits. `seed` varies the values.
void writeTable(CoreRuntime& rt, unsigned seed);
