// The replacement pass as one transaction over AS.DBF and DOW.DBF, kept in
// the rollback journal mapkod.jrn (storage/rollback_journal.h): a pass that
// a run did not finish (killed, power cut, user break, Quit) is undone by
// the next run before anything else, so that answering "Podmienic ?" again
// gives exactly the tables one uninterrupted run gives.
#pragma once

#include <memory>

class Runtime;
class RollbackJournal;

// The journal's file name (lower case, like every file the program makes).
inline constexpr const char* kPassJournal = "mapkod.jrn";
// The tables the pass changes, the only ones a journal may name.
inline constexpr const char* kPassTables[] = {"as.dbf", "dow.dbf"};

// Undoes an interrupted pass, telling the user in a window. True when the
// job may go on (nothing to undo, or undone); false when the undoing cannot
// be proved right: the journal or a table it names is held by another
// program or may not be written, a table changed since the interruption, or
// the journal is damaged or no journal of ours. The window says which and
// what to do before the program ends, every table and the journal untouched.
bool PRZYWROC_KODY(Runtime& rt);

// Starts the pass's journal (a create error with retry when it cannot).
std::shared_ptr<RollbackJournal> startPassJournal(Runtime& rt);
// Ends the pass once its tables are closed: the journal goes.
void finishPassJournal(Runtime& rt, RollbackJournal& journal);
