// The program's entry procedure and the registration of every procedure that
// is called by name.
#pragma once

#include <memory>
#include <string_view>

class Runtime;
class RollbackJournal;

// Runs the whole job once in the current directory.
void MAIN(Runtime& rt);
// Puts the job's procedures into the registry (ZDUBLOWANE is called by name).
void registerJob(Runtime& rt);

// Steps of MAIN after the confirmation, usable on their own.
// Reopens the mapping table in area 1 under a fresh index mapkod on
// warehouse + old code + record number.
void openMappingByOldCode(Runtime& rt);
// When `file` exists (any case), opens it in area 2 as aaa, runs the
// replacement pass over it and closes area 2. With a journal, the table is
// attached to it before the pass changes anything.
void replaceIn(Runtime& rt, std::string_view file, const std::shared_ptr<RollbackJournal>& journal = nullptr);
