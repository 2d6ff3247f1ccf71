// Reading a report file line by line, forwards and backwards, without ever
// holding more of it than one 712-byte buffer. The viewer and the copy and
// print-range commands read report files only through these two.
//
// A line is the run of bytes up to the next CR LF pair (bytes 13, 10); a lone
// CR or LF is an ordinary byte inside a line. The read position of a file is
// the position of its handle in rt.files.
#pragma once

#include <cstdint>
#include <string>

class Runtime;

// Size of the read buffer: a line of up to 710 bytes and its CR LF.
inline constexpr int kLineBuffer = 712;

// Returns the next line of an open file (without its CR LF) and moves the
// read position behind it.
//
// When the next 712 bytes hold no CR LF the read position still always moves
// forward, so that no loop reading "until the read position reaches the file
// size" can stall:
//  - a last line without CR LF (fewer than 712 bytes left) is returned whole
//    and the read position goes to the end of the file;
//  - a longer line is handed out in pieces of 712 bytes, the read position
//    moving past each piece; a CR that ends a piece is left for the next read
//    (the piece is 711 bytes), so a CR LF split between two pieces still ends
//    the line there.
// At the end of the file (or on a read error, after which the read position
// goes to the end) it returns "".
std::string FREADLINE(Runtime& rt, int handle);

// Moves the read position `count` lines back from `from` and answers it.
// Line starts are offset 0 and every offset just behind a CR LF; the result
// is the count-th line start before `from` (strictly), or 0 when there are
// fewer. `from` is normally a line start, but need not be: from the end of a
// file without a final CR LF the last line counts as one, and from inside an
// overlong line (a piece handed out by FREADLINE) the line's own start counts
// as the first. The file is scanned backwards in 712-byte blocks, each block
// ending where the previous one began, so a stretch without any CR LF costs
// reads but can never make the scan stand still.
int64_t REWIND(Runtime& rt, int handle, int count, int64_t from);
