// One run of the job on a runtime that has its terminal: MAIN, then the way
// out that every end takes (the job's own end, Quit in the error report, a
// user break, the process told to end by SIGTERM/SIGHUP or the console's
// close event). Kept apart from main() so that tests run the same way out.
#pragma once

#include <string>

class Runtime;

// Runs MAIN (the job's procedures must be registered) and then, whatever
// ended it, closes every table (a journalled pass writes its last batch and
// keeps its journal), closes the printer file and gives the terminal back
// (Terminal::restore). Answers the exit code; an unexpected failure sets
// `failure` to its text, for the caller to report once the terminal is back.
int runJob(Runtime& rt, std::string& failure);
