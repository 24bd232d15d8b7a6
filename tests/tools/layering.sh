#!/usr/bin/env bash
# The arrows of ARCHITECTURE.md, checked on the sources. The list there is read as it stands: one
# line per folder, from the bottom floor up, each naming the folders it may include. A folder may
# name only folders listed above it, so the floors run one way; every include of a header of the
# tree must follow an arrow of its folder, no two folders may include each other, and every arrow
# listed must be used by some include, so the map and the tree stay in step. A folder of the
# tree with no line fails; a line for a folder that does not exist costs nothing. An include is
# taken in either form, as the compiler finds it: "name" beside the including file, then from the
# src folder, <name> from the src folder alone (it is on every library's include path), with
# "./" and "../" followed. Beside the list: SDL and Dawn stay where they are wrapped, and the
# simulation reaches for no clock, thread, file, random device or floating-point maths, neither
# itself nor through any header it includes: its includes are followed to the end, into every
# folder, so a header below it that took up a file or a clock fails the check as surely as the
# simulation's own include would.
#
# usage: layering.sh <src folder> [file holding the list, default <src folder>/../ARCHITECTURE.md]
set -euo pipefail
src=${1:?usage: layering.sh <src folder> [arrows file]}
arrows=${2:-$src/../ARCHITECTURE.md}
[ -f "$arrows" ] || { echo "layering: no list of arrows at $arrows" >&2; exit 1; }
arrows=$(cd "$(dirname "$arrows")" && pwd)/$(basename "$arrows")
cd "$src"

# Who may include SDL, and Dawn's declarations.
sdl_ok='qv_game/app qv_game/audio'
dawn_ok='qv_gfx/render'
# Standard headers the simulation must not use: it has no clock, thread, file, random device or
# floating-point maths. Beside these, every header from outside the tree whose name ends in .h or
# lies in a folder is refused too: the C library under its C names (the simulation writes
# <cstdint>, not <stdint.h>), the system's (<unistd.h>, <pthread.h>, <signal.h>, <sys/...>), the
# compiler's own pieces (<bits/...>) and Boost's, which no list could name in full and the
# simulation needs none of. <cstdlib> stays: the simulation takes std::abort and std::abs from it.
sim_banned='chrono ctime
  thread mutex shared_mutex condition_variable future atomic stop_token semaphore barrier latch
  execution csignal
  fstream filesystem iostream syncstream print cstdio cwchar
  random
  cmath cfloat cfenv complex ccomplex ctgmath valarray numbers'
# The one file of the simulation that may include <cstdio>: a caller's bug is told on standard
# error before the process aborts, and nothing of the world passes through it.
sim_stdio_ok='qv_sim/programming_error.cpp'

# The list: indented lines "qv_x   -> qv_y, qv_z", "qv_x   (nothing)" or "qv_x   -> everything"
# (any folder above), continued on deeper-indented lines; a parenthesised remark is dropped.
rules=$(awk '
  function add(s,   n, w, i) {
    gsub(/\([^)]*\)/, "", s); gsub(/->|,|;/, " ", s)
    n = split(s, w, " ")
    for (i = 1; i <= n; ++i) to = to " " (w[i] == "everything" ? "*" : w[i])
  }
  function flush() { if (f != "") print f ":" to; f = ""; to = "" }
  /^## / { flush(); inside = ($0 == "## The arrows"); next }
  !inside { next }
  /^    qv_[^ ]/ { flush(); f = $1; add(substr($0, index($0, f) + length(f))); next }
  f != "" && /^      +[^ ]/ { add($0); next }
  { flush() }
  END { flush() }
' "$arrows")
[ -n "$rules" ] || { echo "layering: $arrows lists no arrows" >&2; exit 1; }

{
  find . -type f \( -name '*.h' -o -name '*.cpp' \) -printf 'FILE:%P\n'
  grep -rE '^[[:space:]]*#[[:space:]]*include' --include='*.h' --include='*.cpp' . || true
} | awk -v rules="$rules" -v sdl_ok="$sdl_ok" -v dawn_ok="$dawn_ok" -v sim_banned="$sim_banned" \
        -v sim_stdio_ok="$sim_stdio_ok" '
function folder_of(path,   p, n) {
  n = split(path, p, "/")
  if (p[1] == "qv_gfx" || p[1] == "qv_game") return n >= 3 ? p[1] "/" p[2] : p[1]
  return n >= 2 ? p[1] : ""
}
function fail(msg) { print "layering: " msg > "/dev/stderr"; status = 1 }
function is_quoted(written) { return substr(written, 1, 1) == "\"" }
function name_of(written) { return substr(written, 2, length(written) - 2) }
# Whether an include the tree does not hold, as written ("name" or <name>), is refused to the
# simulation. A quoted name the tree lacks is looked for among the standard headers next, so the
# list counts in both forms; the .h and folder rules count in angle brackets, since a quoted
# "x.h" the tree lacks is a header of ours the check cannot find.
function is_banned(written,   name) {
  name = name_of(written)
  if (name in banned) return 1
  return !is_quoted(written) && (name ~ /\.h$/ || name ~ /\//)
}
# A path from the src folder without "." and "..", or "" for one that leaves the folder.
function normal(path,   p, n, i, k, kept, out) {
  n = split(path, p, "/")
  k = 0
  for (i = 1; i <= n; ++i) {
    if (p[i] == "" || p[i] == ".") continue
    if (p[i] != "..") kept[++k] = p[i]
    else if (k-- == 0) return ""
  }
  out = kept[1]
  for (i = 2; i <= k; ++i) out = out "/" kept[i]
  return out
}
# The file of the tree an include names, or "": a quoted name beside the including file first,
# then from the src folder; a name in angle brackets from the src folder only.
function resolve(from, written,   dir, at) {
  dir = from
  if (is_quoted(written) && sub(/\/[^\/]*$/, "", dir)) {
    at = normal(dir "/" name_of(written))
    if (at in present_file) return at
  }
  at = normal(name_of(written))
  return (at != "" && (at in present_file)) ? at : ""
}
# Follows every include of the tree from `root`, a file of the simulation, breadth first; a header
# of another folder that includes a banned header fails once, with the way the simulation reaches
# it. So does a quoted include the tree lacks and no standard header answers: the check cannot
# see what it brings.
function follow(root,   queue, from, seen, head, tail, at, n, incs, i, to, way) {
  head = 1; tail = 1; queue[1] = root; seen[root] = 1
  while (head <= tail) {
    at = queue[head++]
    if (at != root && (at in banned_in) && folder_of(at) != "qv_sim" && !(at in told)) {
      told[at] = 1
      way = at
      for (to = at; to != root; ) { to = from[to]; way = to " -> " way }
      fail("the simulation reaches " banned_in[at] " through " at " (" way ")")
    }
    n = split(includes[at], incs, SUBSEP)
    for (i = 2; i <= n; ++i) {
      to = incs[i]
      if (is_quoted(to)) {
        if (!((at SUBSEP to) in told)) {
          told[at SUBSEP to] = 1
          fail(at " includes " to ", which the simulation reaches but the check cannot find")
        }
      } else if (!(to in seen)) {
        seen[to] = 1; from[to] = at; queue[++tail] = to
      }
    }
  }
}
BEGIN {
  n = split(rules, lines, "\n")
  for (i = 1; i <= n; ++i) {
    c = index(lines[i], ":")
    f = substr(lines[i], 1, c - 1)
    if (f in floor) fail("ARCHITECTURE.md lists " f " twice")
    floor[f] = i
    order[++folders] = f
    k = split(substr(lines[i], c + 1), to, " ")
    for (j = 1; j <= k; ++j) {
      if (to[j] == "*") { everything[f] = 1; continue }
      if (!(to[j] in floor)) fail("ARCHITECTURE.md lets " f " include " to[j] ", which is not listed above it")
      if ((f "|" to[j]) in allow) fail("ARCHITECTURE.md names " f " -> " to[j] " twice")
      allow[f "|" to[j]] = 1
    }
  }
  k = split(sdl_ok, a, " "); for (j = 1; j <= k; ++j) sdl[a[j]] = 1
  k = split(dawn_ok, a, " "); for (j = 1; j <= k; ++j) dawn[a[j]] = 1
  k = split(sim_banned, a, " "); for (j = 1; j <= k; ++j) banned[a[j]] = 1
}
/^FILE:/ {
  file = substr($0, 6)
  own = folder_of(file)
  present[own] = 1
  present_file[file] = 1
  files[++file_count] = file
  if (!(own in floor)) fail(file ": folder " own " has no line in ARCHITECTURE.md")
  next
}
{
  c = index($0, ":")
  file = substr($0, 3, c - 3)  # after "./"
  line = substr($0, c + 1)
  own = folder_of(file)
  if (line ~ /[<"]SDL/ && !(own in sdl)) fail(file ": only " sdl_ok " talk to SDL")
  if (line ~ /[<"\/]webgpu\.h[">]/ && !(own in dawn)) fail(file ": only " dawn_ok " see Dawn")
  # What the line includes, as written: "name" or <name>; an include of a macro names nothing.
  sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*/, "", line)
  if (!match(line, /^("[^"]+"|<[^>]+>)/)) next
  written = substr(line, 1, RLENGTH)
  found = resolve(file, written)
  # For following the simulation: the files of the tree each file includes, the quoted names it
  # lacks that are no standard header, and the first banned header of every file.
  if (found != "") includes[file] = includes[file] SUBSEP found
  else if (is_banned(written)) { if (!(file in banned_in)) banned_in[file] = written }
  else if (is_quoted(written)) includes[file] = includes[file] SUBSEP written
  if (own == "qv_sim" && found == "" && is_banned(written) && !(file == sim_stdio_ok && written == "<cstdio>"))
    fail(file ": the simulation includes " written)
  if (!(own in floor)) next
  # The folder it includes: its file'"'"'s, or the one its name gives when the build makes the
  # header (qv_brain/builtin_brain.h).
  if (found != "") target = folder_of(found)
  else if (name_of(written) ~ /^qv_/) target = folder_of(name_of(written))
  else next
  if (target != own) {
    used[own "|" target] = 1
    if ((target in floor) && floor[target] > floor[own])
      fail(file " includes " written ": " own " sits below " target ", so the include runs back up")
    else if (!((own "|" target) in allow) && !((own in everything) && (target in floor) && floor[target] < floor[own]))
      fail(file " includes " written ": ARCHITECTURE.md has no arrow " own " -> " target)
  }
}
END {
  for (i = 1; i <= file_count; ++i) if (folder_of(files[i]) == "qv_sim") follow(files[i])
  arrows = 0
  for (pair in used) {
    split(pair, p, "|")
    ++arrows
    if (((p[2] "|" p[1]) in used) && p[1] < p[2])
      fail(p[1] " and " p[2] " include each other")
  }
  for (pair in allow) {
    split(pair, p, "|")
    if ((p[1] in present) && !(pair in used))
      fail("ARCHITECTURE.md lets " p[1] " include " p[2] ", but no include does: drop the arrow")
  }
  if (status) exit 1
  printf "layering holds: %d folders listed bottom to top, %d arrows used, ", folders, arrows
  printf "every include runs down the list, no two folders include each other, no listed arrow "
  print "unused, and the simulation reaches no banned header through the headers it includes"
}'
