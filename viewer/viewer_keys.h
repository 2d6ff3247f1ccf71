// The viewer's command keys and the procedures that carry them out.
//
// The print commands, the copy and export commands and the calculator are
// separate modules. The viewer does not link them: on a command key it looks
// the procedure up by name in rt.procs and, when one is registered, calls it;
// an unregistered command key does nothing.
//
// Calling convention of a command procedure:
//  - argument 1: the name of the file shown (PLIK_TEKSTOWY), character;
//  - the viewer's key loop also makes the private memory variables
//    PLIK_TEKSTOWY (the file shown) and PLIK_WYN (the copy target, 25 blanks
//    when the viewer opens, kept while it stays open) visible to it;
//  - it may ask for input on the prompt row (PROMPT_ROW, prompt_row.h);
//  - it answers logical true to move the window back to the top of the file
//    and have it redrawn in full (the print commands do this), anything else
//    to leave the window as it is;
//  - to close the viewer it puts Esc (27) into the keyboard buffer.
#pragma once

#include <string_view>

#include "console/keyboard.h"

struct ViewerCommand {
  int key;
  const char* proc;
};

inline constexpr ViewerCommand kViewerCommands[] = {
    {K_F5, "VIEW_F5"},            // print the file
    {K_ALT_F5, "VIEW_ALT_F5"},    // print a range of lines
    {K_CTRL_F5, "VIEW_CTRL_F5"},  // print with blank lines ahead
    {K_ALT_K, "VIEW_ALT_K"},      // calculator
    {K_ALT_W, "VIEW_ALT_W"},      // copy to a text file
    {K_ALT_B, "VIEW_ALT_B"},      // copy the current table to a table file
    {K_ALT_P, "VIEW_ALT_P"},      // request a PDF, then close the viewer
    {K_ALT_E, "VIEW_ALT_E"},      // mail the file as a PDF, then close the viewer
};

// The procedure name of a command key, or nullptr when the key is none.
inline const char* viewerCommandProc(int key) {
  for (const auto& c : kViewerCommands)
    if (c.key == key) return c.proc;
  return nullptr;
}
