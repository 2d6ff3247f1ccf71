/*
 * Turns an error report into a console alert and maps the chosen button back to an action. Two
 * lists grow in step, so a button's index is also the index of its action. "Quit" is always index
 * 0.
 */
#include "runtime/console_errors.h"

#include <string>
#include <vector>

#include "console/alert.h"

ErrorAction ConsoleErrorHandler::alert(const ErrorReport& r) {
  std::vector<std::string> buttons{"Quit"};
  std::vector<ErrorAction> actions{ErrorAction::Default};
  if (r.canRetry) {
    buttons.push_back("Retry");
    actions.push_back(ErrorAction::Retry);
  }
  if (r.canDefault) {
    buttons.push_back("Default");
    actions.push_back(ErrorAction::Default);
  }
  int choice = consoleAlert(rt_, {r.text(), r.dosLine()}, buttons);
  // quit() does not return, so the Default at index 0 only keeps the lists aligned: with Retry
  // refused and Default allowed, choice 1 is Default.
  if (choice == 0) quit(r);
  return actions[size_t(choice)];
}
