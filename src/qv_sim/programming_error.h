// The simulation's one way out of a caller's bug: a message on standard error, then abort.
//
// The simulation writes no file and reads none. This is the single exception, the last words of a
// process that asked for a slot, a definition or a system that does not exist, so that a death
// test or a crash report names the fault instead of a bare abort. Nothing of the world passes
// through it, and the layering check lets its file alone include <cstdio>.
#pragma once

namespace qv {

// The printf-style message and a line break on standard error, then abort.
[[noreturn]] void programming_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qv
