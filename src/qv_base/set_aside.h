// Keeping a file of the player's that the game cannot use as it is, as the game writes a new one
// in its place.
//
// A progress file that holds a value we cannot trust, or that is no record at all, may be the
// player's whole campaign after a slip of an editor. Writing a new record over it would lose it;
// leaving it where it is freezes the campaign, since every later save would have to be refused.
// So when a save is due the new record is written and synced beside it first, and only then is
// the old file kept aside, under a name that never replaces anything, in the same step as the
// new one takes its place. The old file stays in its place until the new one is in: it is kept
// as a second name of itself, or, on a file system that has none (FAT), as a copy of its bytes,
// written and synced. A save that fails at any step (a full disk, a failing one, a rename the
// system refuses) leaves the old file where it was, so the next try reads what this one read. A
// second name goes again; a copy stays beside it until the new file is in, and every later try
// takes it as it is (as it takes a second name that could not be dropped), so the file is copied
// once for the whole outage however many tries fail. Reading alone moves nothing.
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
  failed,    // there, but the system could not read it (out of descriptors or memory, a failing
             // disk, no permission to read it): nothing of it is known
};

struct Reading {
  ReadingKind kind = ReadingKind::clean;
  // In the player's words. Damaged: what did not read and what it reads as, as a noun phrase
  // ("a damaged "renown" line (read as 0 Renown)"); unusable: what is wrong, as a clause ("it
  // is not a file"); failed: the system's reason ("Too many open files"). Empty when clean.
  std::string problem;
  // Failed for a reason that stays until someone changes it (the game may not open the file), not
  // for one that passes by itself (out of descriptors, a disk that failed once).
  bool lasting = false;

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
  bool lasting = false;        // that reading failed for a reason that lasts
};

// Keeps the run's notes in step with a reading of `file`: a clean one drops every note that it
// is stuck (the next write will go ahead), and one that got the file's text, damaged or not, drops
// a note that the system could not read it. What was moved aside stays on record for the run.
void note_reading(const std::filesystem::path& file, const Reading& reading);

// Writes `bytes` in place of `file`, which the writer has just read again as it is now (`now`).
// The bytes go to a temporary file beside it, written whole and synced; then a file that read
// cleanly is replaced by it, and one that did not is kept aside (at the first free name of
// move_aside, or one that holds its bytes already: as a second name of the file, as a synced copy
// where it can have none, and moved there only when it cannot be copied, being a folder or far
// too large to be a record) and replaced. When the replacing fails, a second name goes again, a
// moved file goes back and a copy stays for the next try. So at every moment `file` holds the
// old file or the new one (but for a folder or oversized file whose move back failed too), and
// each file is kept once. A failed reading writes nothing and leaves the file as it is,
// to be read again. What became of the file is remembered for the screens and said on standard
// error once. Success when the new file is in place; otherwise why not: the system's reason
// when the write failed, or refused_write's.
WriteResult write_replacing(const std::filesystem::path& file, std::string_view bytes,
                            const Reading& now);

// The same for a file whose new bytes owe nothing to what it holds (a save slot, written from the
// match being played, never from the old file): one the system could not read is kept aside too,
// by a second name or else moved there (it cannot be copied), since the new file keeps nothing of
// it and the player may still want it. What was written, and where the old file is kept when it
// was kept aside: by the write that replaced it, or, when the new file could not go in, by a move
// that could not be undone either, the one case in which the player's file is not at its own name
// after a failed write and must be told where it is.
struct Replaced {
  WriteResult written;
  // Empty when the file read cleanly, or a failed write left it in its place.
  std::filesystem::path kept;
};
Replaced write_keeping_aside(const std::filesystem::path& file, std::string_view bytes,
                             const Reading& now);

// Why a writer that looked at `file` as `now` says did not write it (write_replacing refused),
// in the player's words, with the file's name: "requisition.cfg could not be read (Permission
// denied)", or "requisition.cfg could not be moved aside (Permission denied)".
WriteResult refused_write(const std::filesystem::path& file, const Reading& now);

// Every file of `folder` moved aside during this run, or stuck there unusable, in the order
// they were first met.
std::vector<SetAside> set_aside_in(const std::filesystem::path& folder);

}  // namespace qv::files
