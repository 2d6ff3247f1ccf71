// Sole use on POSIX: whether an open of ours may count as the only one.
//
// flock keeps out only the programs that take flock too. Sole use must also
// keep out the others, so an exclusive open is refused while another open
// of the file
//   - holds a byte-range lock anywhere in it (F_OFD_GETLK over the whole
//     file, which takes in every lock scheme's ranges, classic per-process
//     locks included), or
//   - has the file open at all: a write lease (F_SETLEASE) is granted only
//     while no other descriptor of the file is open anywhere. Where no lease
//     can be had (a network file system, a file of another user without
//     CAP_LEASE), the descriptors of the other processes on this machine are
//     looked through instead, as fuser does: the /proc/PID/fd links that can
//     be read, compared by device and inode.
// What stays unseen is said in docs/ARCHITECTURE.md.
#pragma once

#include <memory>

#include "os/file_system.h"

namespace os::posix {

enum class Lease {
  Granted,      // nobody else has the file open (the lease is already given back)
  Busy,         // another descriptor of the file is open
  Unavailable,  // no lease to be had here: the answer says nothing
};
using LeaseProbe = Lease (*)(int fd);

// Asks for a write lease on `fd` and gives it back at once. A lease kept
// would make every later opener wait for it to be broken and send us SIGIO.
Lease probeWriteLease(int fd);

// True when a process other than this one has a descriptor of the file open
// (its /proc/PID/fd readable). Without /proc, false.
bool openInAnotherProcess(int fd);

// True when another open keeps `fd` from sole use (above). `lease` is the
// probe to ask; tests hand in one that stands for a file system without
// leases.
bool heldElsewhere(int fd, LeaseProbe lease = probeWriteLease);

// The POSIX file system with another lease probe, names taken as bytes (no
// UTF-8 layer); for tests of the sole-use rule where leases cannot be had.
std::unique_ptr<FileSystem> fileSystemWithLeaseProbe(LeaseProbe lease);

}  // namespace os::posix
