// The prompt row of the viewer's commands: input asked for on the status
// row while the viewer stays open underneath.
#pragma once

#include <string>
#include <vector>

class Runtime;

// Asks on row 24: default colours, row cleared, cursor on; each field's
// prompt is written at its column and its entry field placed one column
// after the prompt's end; the fields are read together; then cursor off,
// colour "N/W" and rows 23-24 as they were. Answers the key that ended the
// reading (Esc 27, Enter 13, ...), which tells the command whether to go on.
struct PromptField {
  int col = 0;
  std::string prompt;
  std::string var;      // memory variable edited
  std::string picture;  // "@!", "99", "@S30", ...
};
int PROMPT_ROW(Runtime& rt, const std::vector<PromptField>& fields);
