// Keeping a file of the player's that the game cannot use as it is, before the game writes a new
// one in its place.
//
// A progress file that is there but that we cannot read, or that holds a value we cannot trust,
// may be the player's whole campaign behind a permission we lack or a slip of an editor. Writing
// a new record over it would lose it; leaving it where it is freezes the campaign, since every
// later save would have to be refused. So when a save is due it is moved aside, under a name
// that never replaces anything, and the new record is written beside it. Reading alone moves
// nothing: the player's file stays where it is until the game has something to write.
//
// What was set aside is remembered for the rest of the run, in one table for the whole process
// (the only state here, guarded by a lock), so that the screens can tell the player what
// happened and where the file lies now, whichever part of the game first met it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "qv_base/safe_file.h"

namespace qv::files {

// Renames `file` to the first of `file`.unusable, `file`.unusable.1, `file`.unusable.2, ... that
// nothing holds, never over anything: the new path, or an empty one and why not.
struct MovedAside {
  std::filesystem::path kept;
  std::string error;
};
MovedAside move_aside(const std::filesystem::path& file);

// What became of a file found unusable during this run.
struct SetAside {
  std::filesystem::path file;  // where it was found
  std::string problem;         // what is wrong with it, in the player's words
  std::filesystem::path kept;  // where it lies now; empty while it is stuck where it was
  std::string move_error;      // why it could not be moved (empty when it was not tried)
};

// For a writer that found `file` there but could not use it as it is: `read` is what
// read_regular gave, and `content_problem` says in the player's words what is wrong with a text
// that was read.
// A fault of the file itself (its content, its size, its type, a permission) moves it aside; a
// passing trouble of the system (out of memory or descriptors, a failing disk) leaves it where
// it is, to be read again. Either way the outcome is remembered, and said on standard error
// once. True when nothing is at `file` any more, so that a new one may be written there.
bool set_aside(const std::filesystem::path& file, const ReadResult& read,
               std::string_view content_problem);

// A read found `file` usable or missing: a note that it was stuck is dropped. What was moved
// aside stays on record for the run.
void forget_stuck(const std::filesystem::path& file);

// Whether `file` read cleanly: it was missing (the caller's defaults apply) or read whole with
// nothing wrong in its text (`content_problem` empty). When it did, a note that it was stuck is
// dropped: the next write will go ahead.
bool read_cleanly(const std::filesystem::path& file, const ReadResult& read,
                  std::string_view content_problem);

// For a writer about to replace `file`, which it has just read again as it is now. A file that
// read cleanly may be replaced; anything else is set aside first. True when the write may go
// ahead.
bool clear_for_write(const std::filesystem::path& file, const ReadResult& read,
                     std::string_view content_problem);

// Every file of `folder` moved aside during this run, or stuck there unusable, in the order
// they were first met.
std::vector<SetAside> set_aside_in(const std::filesystem::path& folder);

}  // namespace qv::files
