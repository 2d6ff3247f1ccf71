// Entry fields and the light-bar menu. A field edits a memory variable by name
// at a screen position with a picture; READMODAL reads the pending fields of
// the list (GETLIST) until Enter in the last field or Esc; LASTKEY tells which.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

class ConsoleRuntime;

struct GetField {
  int row = 0, col = 0;
  std::string var;       // name of the memory variable edited
  std::string picture;   // "@!", "@S30", "99", "@S30 XXXX...", ...
  std::string color;     // "" for the current colours
};

// @ row, col GET var PICTURE picture: adds a field to the pending list.
void __GET(ConsoleRuntime& rt, int row, int col, std::string_view var, std::string_view picture = {},
           std::string_view color = {});
// Reads the pending fields (GETLIST) and empties the list. Answers whether a
// variable was changed.
bool READMODAL(ConsoleRuntime& rt);
// Empties the pending list without reading.
void READKILL(ConsoleRuntime& rt);
// Name of the variable of the field being read, "" outside a read (READVAR).
std::string READVAR(ConsoleRuntime& rt);
// Asks the field being read to show its variable again (after a hot key
// changed it).
void GET_REFRESH(ConsoleRuntime& rt);

// @ row, col PROMPT text: adds a menu item.
void __ATPROMPT(ConsoleRuntime& rt, int row, int col, std::string_view text);
// MENU TO var: light-bar choice among the items; arrows move, Enter chooses,
// Esc gives 0. `start` is the item lit first (1-based). Empties the items.
int __MENUTO(ConsoleRuntime& rt, int start);
