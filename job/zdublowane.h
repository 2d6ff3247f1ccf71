// The duplicate-code report: marks every mapping row whose new code an
// earlier row (in new-code order) already has, and lists those rows. Runs
// with its line output captured into the report file by VIEW_DRUK.
#pragma once

class Runtime;

// Leaves the mapping table open in area 1 under the index mapkod_, at its
// first row in that order.
void ZDUBLOWANE(Runtime& rt);
