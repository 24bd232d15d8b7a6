#!/usr/bin/env bash
# The arrows of ARCHITECTURE.md, checked on the sources: each folder's `#include "qv_..."` lines
# may name only the folders listed for it, SDL and Dawn stay where they are wrapped, and the
# simulation reaches for no clock, thread, file or floating-point maths. A folder that does not
# exist yet costs nothing; a folder with no rule fails, so the map and the tree stay in step.
set -euo pipefail
src=${1:?usage: layering.sh <src folder>}
cd "$src"

# folder: the folders its includes may name (a library, or library/sub-folder for the two
# libraries that have sub-folders); every folder may include itself, "*" anything.
rules='
qv_math:
qv_sim: qv_math
qv_data: qv_math qv_sim
qv_net: qv_math qv_sim
qv_brain: qv_math qv_sim
qv_relay: qv_math qv_sim qv_data qv_net
qv_gfx/ui: qv_math
qv_gfx/meshgen: qv_math qv_sim qv_data
qv_gfx/render: qv_math qv_sim qv_data qv_gfx/ui qv_gfx/meshgen
qv_game/audio: qv_math qv_data qv_game/voice
qv_game/voice: qv_math qv_data
qv_game/session: qv_math qv_sim qv_data qv_net qv_brain qv_game/voice
qv_game/view: qv_math qv_sim qv_data qv_gfx/ui qv_gfx/meshgen qv_gfx/render qv_game/session
qv_game/play: qv_math qv_sim qv_data qv_net qv_gfx/ui qv_gfx/meshgen qv_gfx/render qv_game/session qv_game/view qv_game/hud
qv_game/hud: qv_math qv_sim qv_data qv_net qv_gfx/ui qv_gfx/meshgen qv_gfx/render qv_game/session qv_game/view qv_game/play
qv_game/menu: qv_math qv_sim qv_data qv_net qv_brain qv_gfx/ui qv_gfx/meshgen qv_gfx/render qv_game/session qv_game/view qv_game/play qv_game/hud qv_game/audio qv_game/voice qv_game/campaign qv_relay
qv_game/campaign: qv_math qv_sim qv_data qv_net qv_brain qv_gfx/ui qv_gfx/meshgen qv_gfx/render qv_game/session qv_game/view qv_game/play qv_game/hud qv_game/audio qv_game/voice qv_game/menu
qv_game/app: *
qv_app: *
'
# Single includes that break an arrow, each with the move that will mend it.
exceptions=''
# Who may include SDL, and Dawn's declarations (the app until the GPU layer hides them).
sdl_ok='qv_game/app qv_game/audio'
dawn_ok='qv_gfx/render qv_game/app'
# Standard headers the simulation must not use: it has no clock, thread, file or float maths.
sim_banned='thread chrono ctime fstream filesystem iostream mutex atomic future random cmath cfloat'

{
  find . -type f \( -name '*.h' -o -name '*.cpp' \) -printf 'FILE:%P\n'
  grep -rE '^[[:space:]]*#[[:space:]]*include' --include='*.h' --include='*.cpp' . || true
} | awk -v rules="$rules" -v exceptions="$exceptions" -v sdl_ok="$sdl_ok" -v dawn_ok="$dawn_ok" -v sim_banned="$sim_banned" '
function folder_of(path,   p, n) {
  n = split(path, p, "/")
  if (p[1] == "qv_gfx" || p[1] == "qv_game") return n >= 3 ? p[1] "/" p[2] : p[1]
  return n >= 2 ? p[1] : ""
}
function fail(msg) { print "layering: " msg > "/dev/stderr"; status = 1 }
BEGIN {
  n = split(rules, lines, "\n")
  for (i = 1; i <= n; ++i) {
    if (lines[i] == "") continue
    c = index(lines[i], ":")
    f = substr(lines[i], 1, c - 1)
    known[f] = 1
    allow[f "|" f] = 1
    k = split(substr(lines[i], c + 1), to, " ")
    for (j = 1; j <= k; ++j) allow[f "|" to[j]] = 1
  }
  k = split(exceptions, a, " "); for (j = 1; j <= k; ++j) excepted[a[j]] = 1
  k = split(sdl_ok, a, " "); for (j = 1; j <= k; ++j) sdl[a[j]] = 1
  k = split(dawn_ok, a, " "); for (j = 1; j <= k; ++j) dawn[a[j]] = 1
  k = split(sim_banned, a, " "); for (j = 1; j <= k; ++j) banned["<" a[j] ">"] = 1
}
/^FILE:/ {
  file = substr($0, 6)
  own = folder_of(file)
  if (!(own in known)) fail(file ": folder " own " has no rule (add it to ARCHITECTURE.md and tests/tools/layering.sh)")
  next
}
{
  c = index($0, ":")
  file = substr($0, 3, c - 3)  # after "./"
  line = substr($0, c + 1)
  own = folder_of(file)
  if (!(own in known)) next
  if (match(line, /"qv_[^"]*"/)) {
    inc = substr(line, RSTART + 1, RLENGTH - 2)
    target = folder_of(inc)
    if (!((own "|" target) in allow) && !((own "|*") in allow) && !((file ">" inc) in excepted))
      fail(file " includes " inc ": " own " may not depend on " target)
  }
  if (line ~ /<SDL/ && !(own in sdl)) fail(file ": only " sdl_ok " talk to SDL")
  if (line ~ /[<"\/]webgpu\.h[">]/ && !(own in dawn)) fail(file ": only " dawn_ok " see Dawn")
  if (own == "qv_sim" && match(line, /<[a-z]+>/) && (substr(line, RSTART, RLENGTH) in banned))
    fail(file ": the simulation includes " substr(line, RSTART, RLENGTH))
}
END {
  if (status) exit 1
  print "layering holds"
}'
