// The duplicate-code report: marks every mapping row whose new code an
// earlier row (in new-code order) already has, and lists those rows. Runs
// with its line output captured into the report file by VIEW_DRUK.
#pragma once

class Runtime;

// Leaves the mapping table open in area 1 under the index mapkod_, at its
// first row in that order.
void ZDUBLOWANE(Runtime& rt);

// The memory variable (logical) through which ZDUBLOWANE tells its caller
// that the marks are whole: set true at its end only when no report was
// answered Default on its way (a table not opened, the index not built, a
// mark not stored, quiet refusals included). Marks computed without the
// index, or not stored, would let the pass merge two old codes into one, so
// MAIN creates it false and offers the pass only when it became true.
inline constexpr const char* kMarksComplete = "OZNACZONE";
