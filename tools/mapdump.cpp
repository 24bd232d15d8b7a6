// mapdump: prints a generated map as plain text, every fixed-point value as its raw integer.
//
// The output is a diffing aid: it must be byte-identical on every run and in every build, so
// floats (star colours only) are printed with a fixed four-digit format.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include <fmt/core.h>

#include "cli.h"
#include "qv_sim/map.h"

namespace {

constexpr std::uint32_t kMaxPlayers = 8;     // the game's limit
constexpr std::uint32_t kMaxSystemArg = 255;  // the lobby's system count is one byte

constexpr const char* kUsage =
    "usage: mapdump [--seed N (0..2^64-1, default 1)] [--players P (0..8, default 2)] "
    "[--systems S (0..255, default 4)]\n";

std::string vec(qv::Vec2 v) { return fmt::format("{} {}", v.x.raw, v.y.raw); }

void dump(const qv::Map& m) {
  fmt::print("map \"{}\" systems {} lanes {} starts {}\n", m.name, m.systems.size(), m.lanes.size(),
             m.starts.size());
  for (const qv::System& s : m.systems) {
    fmt::print("system {} \"{}\" radius {} pos {} star {:.4f} {:.4f} {:.4f} seed {}\n", s.id,
               s.name, s.radius.raw, vec(s.pos), s.star_color[0], s.star_color[1],
               s.star_color[2], s.seed);
    for (std::size_t i = 0; i < s.bodies.size(); ++i) {
      const qv::Body& b = s.bodies[i];
      fmt::print(
          "  body {} kind {} pos {} radius {} ore {}/{} gas {}/{} crew {}/{} slots {} seed {}\n", i,
          b.kind, vec(b.pos), b.radius.raw, b.ore.raw, b.ore_max.raw, b.gas.raw, b.gas_max.raw,
          b.crew.raw, b.crew_max.raw, b.slots, b.seed);
    }
    for (std::size_t i = 0; i < s.fields.size(); ++i) {
      const qv::AsteroidField& f = s.fields[i];
      fmt::print("  field {} {} pos {} radius {} amount {} seed {}\n", i,
                 f.is_gas != 0 ? "gas" : "ore", vec(f.pos), f.radius.raw, f.amount.raw, f.seed);
    }
    for (const qv::Nebula& n : s.nebulae) {
      fmt::print("  nebula kind {} pos {} radius {} seed {}\n", static_cast<unsigned>(n.kind),
                 vec(n.pos), n.radius.raw, n.seed);
    }
  }
  for (const qv::Lane& l : m.lanes) {
    fmt::print("lane {} a {} end {} b {} end {}\n", l.id, l.a_system, vec(l.a_end), l.b_system,
               vec(l.b_end));
  }
  for (std::size_t p = 0; p < m.starts.size(); ++p) {
    fmt::print("start {} system {} pos {}\n", p, m.starts[p].system, vec(m.starts[p].pos));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = 1;
  std::uint64_t players = 2;
  std::uint64_t systems = 4;
  const qv::cli::NumberFlag flags[] = {
      {"--seed", UINT64_MAX, &seed},
      {"--players", kMaxPlayers, &players},
      {"--systems", kMaxSystemArg, &systems},
  };
  if (!qv::cli::parse_flags(argc, argv, flags)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  dump(qv::map::generate(seed, static_cast<std::uint32_t>(players),
                         static_cast<std::uint32_t>(systems)));
  return 0;
}
