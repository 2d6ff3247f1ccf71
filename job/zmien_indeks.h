// The replacement pass over one target table: every row whose warehouse and
// old code the mapping knows gets the new code, unless the mapping row carries
// the duplicate mark.
#pragma once

#include <cstdint>

class Runtime;

// Expects the target table in area 2 (alias aaa) and the mapping table in
// area 1 (alias MAPKOD) with the index on warehouse + old code controlling.
// Leaves area 2 selected; always answers true.
bool ZMIEN_INDEKS(Runtime& rt);

// The ways the rows of one pass went, for the tests that must see each way
// taken: rows read and stored as field bytes, rows taken as values (every
// name looked up), and of the first, those whose seek the answers made with
// the index gave.
struct PassWays {
  uint64_t fieldBytes = 0;
  uint64_t values = 0;
  uint64_t answered = 0;
};
bool ZMIEN_INDEKS(Runtime& rt, PassWays* ways);

// Asks the mapping table in the current area, about to get its index on
// warehouse + old code, to work out while that index is built what the
// pass's seeks will find, so that the pass looks each answer up instead of
// seeking (a table held for sole use only; nothing otherwise).
void askForPassAnswers(Runtime& rt);
