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
// A read the system failed (out of descriptors or memory, a failing disk) says nothing about the
// file: it is neither moved nor written over, only read again later.
//
// What was set aside is remembered for the rest of the run, in one table for the whole process
// (the only state here, guarded by a lock), so that the screens can tell the player what
// happened and where the file lies now, whichever part of the game first met it.
#pragma once

#include <cstdint>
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

// How one reading of a player's file went, in the terms the screens tell the player.
enum class ReadingKind : std::uint8_t {
  clean,     // read whole with nothing wrong, or missing: the caller's defaults apply
  damaged,   // read, but some values did not read: they take their fallback, the rest counts
  unusable,  // there, but nothing of it counts: no record, far too large, not a file, not ours
  failed,    // there, but the system could not read it just now (out of descriptors or memory,
             // a failing disk, no permission to read it): nothing of it is known
};

struct Reading {
  ReadingKind kind = ReadingKind::clean;
  // In the player's words. Damaged: what did not read and what it reads as, as a noun phrase
  // ("a damaged "renown" line (read as 0 Renown)"); unusable: what is wrong, as a clause ("it
  // is not a file"); failed: the system's reason ("Too many open files"). Empty when clean.
  std::string problem;

  bool clean() const { return kind == ReadingKind::clean; }
  // A record made from a failed reading holds the caller's defaults, not the file: written in
  // the file's place it would wipe the player's record. Nothing is saved from it.
  bool failed() const { return kind == ReadingKind::failed; }
};

// What a reader made of `read`. `content_problem` says what is wrong with a text that was read
// (empty when nothing is), `rest_counts` whether the rest of that text still counts.
Reading reading_of(const ReadResult& read, std::string_view content_problem, bool rest_counts);

// What became of a file found unusable during this run.
struct SetAside {
  std::filesystem::path file;                // where it was found
  ReadingKind kind = ReadingKind::unusable;  // what the reading before the write found
  std::string problem;                       // that reading's problem
  std::filesystem::path kept;  // where it lies now; empty while it is stuck where it was
  std::string move_error;      // why it could not be moved (empty when it was not tried)
};

// For a writer that found `file` there but could not use it as it is (`reading` is not clean).
// A fault of the file itself (its content, its size, its type, a permission) moves it aside; a
// failed reading leaves it where it is, to be read again. Either way the outcome is remembered,
// and said on standard error once. True when nothing is at `file` any more, so that a new one
// may be written there.
bool set_aside(const std::filesystem::path& file, const Reading& reading);

// Keeps the run's notes in step with a reading of `file`: a clean one drops every note that it
// is stuck (the next write will go ahead), and one that got the file's text, damaged or not, drops
// a note that the system could not read it. What was moved aside stays on record for the run.
void note_reading(const std::filesystem::path& file, const Reading& reading);

// For a writer about to replace `file`, which it has just read again as it is now. A file that
// read cleanly may be replaced; anything else is set aside first. True when the write may go
// ahead.
bool clear_for_write(const std::filesystem::path& file, const Reading& now);

// Why a writer that looked at `file` as `now` says did not write it (clear_for_write refused),
// in the player's words, with the file's name: "requisition.cfg could not be read (Permission
// denied)", or "requisition.cfg could not be moved aside (Permission denied)".
WriteResult refused_write(const std::filesystem::path& file, const Reading& now);

// Every file of `folder` moved aside during this run, or stuck there unusable, in the order
// they were first met.
std::vector<SetAside> set_aside_in(const std::filesystem::path& folder);

}  // namespace qv::files
