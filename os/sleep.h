// Waiting a moment: the pauses between the tries of a lock that another
// program holds, or of a delete that another program refuses for a moment.
// The only sleep of the program; each backend implements it.
#pragma once

namespace os {

// Sleeps the calling thread for about `ms` milliseconds. On POSIX a signal
// (the break key) ends the sleep early; callers look again at once.
void sleepMs(int ms);

}  // namespace os
