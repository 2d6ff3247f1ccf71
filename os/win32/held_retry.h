// Deletes and renames that another program refuses for a moment.
//
// On a real Windows machine anti-virus, indexing, backup and sync programs
// open a file right after it was written or closed, mostly without sharing
// deletion, so a delete or a rename (the INI file's rewrite, the report
// file, the journal) fails in that moment with a sharing violation or access
// denied, although nothing holds the file for long. Wine has no such
// programs. A refusal of that kind is tried again a few times with growing
// pauses, as SQLite's Windows layer does: 10 more tries, pausing 25, 50, ...
// 250 ms, about 1.4 s in all. A file that stays held still answers the
// refusal in the end (32), as the file system's contract asks.
#pragma once

#include <functional>

namespace os::win32 {

// The number of tries and the pause before try n + 1 (n counting from 1).
inline constexpr int kHeldTries = 11;
inline constexpr unsigned long kHeldPauseStepMs = 25;

// Whether a delete or rename that failed with Windows error `err` may
// succeed a moment later: a sharing or lock violation, a name whose delete
// is still pending, or access denied unless `accessDeniedLasts` (the name is
// a directory or read-only, which no waiting changes).
bool mayPass(unsigned long err, bool accessDeniedLasts);

// Runs `attempt` (one system call; answers its Windows error, 0 for
// success) until it succeeds, fails for good, or kHeldTries tries are made,
// calling `pause` with the milliseconds to wait between two tries.
// `accessDeniedLasts` is asked only after an access denied. Answers the
// last try's error.
unsigned long retryWhileHeld(const std::function<unsigned long()>& attempt,
                             const std::function<bool()>& accessDeniedLasts,
                             const std::function<void(unsigned long ms)>& pause);

}  // namespace os::win32
