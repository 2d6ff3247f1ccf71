// The program's entry procedure and the registration of every procedure that
// is called by name.
#pragma once

class Runtime;

// Runs the whole job once in the current directory.
void MAIN(Runtime& rt);
// Puts the job's procedures into the registry (ZDUBLOWANE is called by name).
void registerJob(Runtime& rt);
