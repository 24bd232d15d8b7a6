// When the game tries a failed reading or write of a player's file again, on the caller's clock.
//
// Every screen and store that waits for a file keeps one schedule: a few times a second is soon
// enough for the player to see a freed disk take the file, and no file is read or written every
// frame while the system keeps failing. A try that costs more than a small file does (a whole
// replay written and synced) backs off while it keeps failing, and comes soon again after one
// works.
#pragma once

namespace qv::files {

// The wait after a failed try of a small file, and the first wait of every schedule.
inline constexpr float kRetrySeconds = 0.25f;

// kRetrySeconds after each try, or, with a `longest` above it, twice as long after each one in a
// row that failed, up to `longest`.
struct Retry {
  float longest = kRetrySeconds;
  float at = 0.0f;             // the clock of the next try
  float wait = kRetrySeconds;  // from the next try to the one after it

  bool due(float clock) const { return clock >= at; }
  // A try is made at `clock`: the next one waits, longer each time up to `longest`.
  void tried(float clock);
  // The last try worked: a later failure is tried again soon.
  void worked() { wait = kRetrySeconds; }
  // The next try is due at once, whenever the last one was.
  void now() { at = 0.0f; }
};

}  // namespace qv::files
