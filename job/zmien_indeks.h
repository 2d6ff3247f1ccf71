// The replacement pass over one target table: every row whose warehouse and
// old code the mapping knows gets the new code, unless the mapping row carries
// the duplicate mark.
#pragma once

class Runtime;

// Expects the target table in area 2 (alias aaa) and the mapping table in
// area 1 (alias MAPKOD) with the index on warehouse + old code controlling.
// Leaves area 2 selected; always answers true.
bool ZMIEN_INDEKS(Runtime& rt);
