// The unit info panel.
#include "qv_game/hud/unit_info.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "qv_game/frame/portraits.h"
#include "qv_game/frame/tooltip.h"
#include "qv_game/hud/category_label.h"
#include "qv_game/frame/fit_text.h"
#include "qv_game/hud/order_status.h"
#include "qv_gfx/ui/icons.h"
#include "qv_math/convert.h"

namespace qv::hud {
namespace {

// Paints the panel for one live unit from top to bottom and tests each element against the mouse
// as it goes. The entry function resolves the id, works out the geometry once and passes it to the
// steps in one shared struct. The steps depend on each other's results: the portrait yields the
// commander's name for the title, the meters yield their count, and the stats turn that count into
// the y where the order line starts, with the queue or description below it. The one change it
// asks of the game is a cancel command from the queue.
constexpr std::array<std::string_view, kResearchKinds> kResearchEffects = {
    "+12% weapon damage per level.",
    "Ships and platforms take 10% less damage per level.",
    "+4% damage blocked by shields per level.",
    "+8% ship speed per level.",
    "Weapons use 15% less supply per level.",
    "+10% sensor range per level.",
    "Capture ships can board heavier hulls: L1 medium, L2 heavy, L3 capital.",
};

// This panel's short armour names; the hover tooltip words them differently.
constexpr std::array<std::string_view, kArmourClassCount> kArmourNames = {"None", "Light",
                                                                          "Medium", "Heavy"};
constexpr std::array<std::string_view, 3> kCargoNames = {"Ore", "Gas", "Crew"};

// seed = (slot x 0x9e3779b1) XOR (owner x 0x1eef), wrapping.
constexpr std::uint32_t kSlotSeedFactor = 0x9e3779b1u;
constexpr std::uint32_t kOwnerSeedFactor = 0x1eefu;

// a / b as a real, 0 when b is not positive.
float ratio(Fixed a, Fixed b) {
  // The quotient is not clamped, so a stock above its maximum gives more than 1; meter_bar clamps
  // it for the bar's length. 30 of 120 gives 0.25.
  return b.raw > 0 ? static_cast<float>(float_from_fixed<double>(a) / float_from_fixed<double>(b))
                   : 0.0f;
}

bool senior_category(std::uint8_t c) {
  return c == UnitCategory::Heavy || c == UnitCategory::Capital || c == UnitCategory::Unique;
}

std::string lower(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for a negative char, hence the detour through unsigned char. It
  // works byte by byte, which suits ASCII labels placed in the middle of a tooltip sentence.
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// Claims the mouse and posts the tooltip when the box is hovered.
bool explain(frame::Context& ctx, float x, float y, float w, float h, frame::Tooltip tip) {
  frame::InputState& input = ctx.input;
  // A miss leaves over_ui as it was, so a claim made earlier in the frame by another element
  // survives.
  if (!input.mouse_in(x, y, w, h)) return false;
  input.over_ui = true;
  ctx.post_tooltip(std::move(tip));
  return true;
}

struct Stat {
  std::string_view label;
  std::string value;
  std::string body;
};

// The order of the pushes is the reading order on the panel, left to right and then down, and a
// panel with too little height drops entries from the end. Armour and Sensors are always present;
// the others appear only where they apply, which gives between two and eight entries.
std::vector<Stat> collect_stats(const Entity& e, const UnitDef& def) {
  std::vector<Stat> stats;
  if (!def.weapons.empty()) {
    stats.push_back({"Firepower", fmt::format("{:.0f}/s", weapons_dps(def)),
                     "Damage per second from all its guns together (before armour, research and "
                     "veterancy)."});
    stats.push_back(
        {"Range", fmt::format("{:.1f}", float_from_fixed<double>(def.max_weapon_range()) / 1000.0),
         "How far its longest gun reaches, in kilometres."});
  }
  // A class beyond the name table leaves the value empty instead of reading past the array.
  stats.push_back({"Armour",
                   std::string(def.armour_class < kArmourNames.size()
                                   ? kArmourNames[def.armour_class]
                                   : std::string_view{}),
                   "Weapons do more or less damage depending on armour class: light guns shred "
                   "light hulls, siege guns crack heavy ones."});
  if (def.shield.raw > 0) {
    // The definition holds the shield as a fraction, so 0.25 is shown as 25%, both in the column
    // and in the tooltip.
    const double pct = float_from_fixed<double>(def.shield) * 100.0;
    stats.push_back({"Shield", fmt::format("{:.0f}%", pct),
                     fmt::format("Blocks {:.0f}% of incoming damage. Ion nebulae switch shields off.",
                                 pct)});
  }
  if (!def.is_platform()) {
    // The definition's speed is per tick, and the tick rate turns it into distance per second. It
    // is the definition's own figure, with no research or terrain applied.
    stats.push_back({"Speed",
                     fmt::format("{:.0f}", float_from_fixed<double>(def.speed) * kTicksPerSecond),
                     "Top speed. Asteroid fields slow ships down."});
  }
  stats.push_back({"Sensors",
                   fmt::format("{:.1f}", float_from_fixed<double>(def.sensor_range) / 1000.0),
                   "How far it sees through the fog of war, in kilometres. Static nebulae cut "
                   "this to a quarter."});
  if (e.kills > 0) {
    stats.push_back({"Kills", fmt::format("{}", e.kills),
                     "Enemy units destroyed. Kills earn veterancy ranks."});
  }
  if (e.load.raw > 0) {
    const std::string_view kind = e.load_kind < kCargoNames.size() ? kCargoNames[e.load_kind] : "";
    stats.push_back({"Cargo", fmt::format("{} {}", e.load.whole(), kind),
                     "Ore or gas on board, delivered to the nearest refinery or hub."});
  }
  return stats;
}

}  // namespace

std::string_view research_description(std::uint8_t kind) {
  return kind < kResearchEffects.size() ? kResearchEffects[kind] : std::string_view{};
}

std::uint8_t veteran_rank(std::uint32_t kills) {
  // The thresholds are tested from the highest down, so the first match is the rank: 9 kills fail
  // the test for 16 and stop at 2. Tested in the other order, 16 kills would already stop at rank
  // 1.
  return kills >= 16 ? 3 : kills >= 8 ? 2 : kills >= 3 ? 1 : 0;
}

frame::CommanderRequest unit_commander(const World& world, const Entity& unit) {
  const UnitDef& def = world.def_of(unit);
  const std::string_view faction =
      def.faction < world.defs->factions.size()
          ? std::string_view(world.defs->factions[def.faction].key)
          : std::string_view{};
  // An owner outside the player table gets all zeros, which is black, rather than a read past the
  // table.
  const std::array<float, 3> colour =
      unit.owner < world.players.size() ? world.players[unit.owner].colour : std::array<float, 3>{};
  // The seed depends on the slot and the owner alone, so the same request comes out each frame,
  // while a unit that changes owner gets another seed. Slot 3 of owner 1 gives 0xdaa66d13 XOR
  // 0x1eef = 0xdaa673fc, the product having wrapped at 32 bits. Changing either factor changes the
  // seeds of units throughout the game.
  return {faction, (unit.id.index * kSlotSeedFactor) ^ (std::uint32_t{unit.owner} * kOwnerSeedFactor),
          def.is_platform(), senior_category(def.category), colour};
}

void meter_bar(UiBatch& ui, float x, float y, float w, float s, std::string_view label,
               float fraction, const Rgba& colour, std::string_view value) {
  ui::draw_text(ui, x, y, 12 * s, palette::kDim, label);
  const float tx = x + 52 * s;
  // On the narrowest windows the value column eats the whole meter: no track rather than one
  // drawn backwards over the label.
  const float bw = std::max(w - 52 * s - 78 * s, 0.0f);
  // With w = 420 and s = 1 the track is 420 - 52 - 78 = 290 wide, and a fraction of 0.5 fills 145
  // of it. The dark track goes down first, then the fill, then the ticks, so that the ticks stay
  // visible across the filled part.
  ui::fill_rect(ui, tx, y + 4 * s, bw, 8 * s, {0, 0, 0, 0.6f});
  ui::fill_rect(ui, tx, y + 4 * s, bw * std::clamp(fraction, 0.0f, 1.0f), 8 * s, colour);
  for (int k = 1; k <= 9; ++k) {
    ui::fill_rect(ui, tx + bw * static_cast<float>(k) / 10.0f, y + 4 * s, 1, 8 * s,
                  {0, 0, 0, 0.35f});
  }
  ui::draw_text_right(ui, x + w, y - s, 13.5f * s, palette::kText, value);
}

namespace {

// One unit panel being drawn: the unit, its owner and the panel's geometry, shared by its steps.
struct InfoPanel {
  Session& session;
  frame::Context& ctx;
  UiBatch& ui;
  EntityId id;
  // This and `def` refer to storage owned by the world, so the struct is good for one draw call
  // and must not be kept.
  const Entity& e;
  const UnitDef& def;
  const Player* owner;  // none when the owner is not in the player table
  std::string faction_name;
  std::string owner_name;
  frame::Rect r;
  float s = 1.0f;
  float P = 0.0f;             // the portrait's side
  float px = 0.0f, py = 0.0f;  // the portrait's top-left corner
  float nx = 0.0f;            // the left edge of the text column
  float avail = 0.0f;         // the text column's width
};

// The commander's portrait, with the unit's icon, the owner's colour, the rank stars and the
// admiral's tag on it; returns the commander's name.
std::string draw_commander_block(const InfoPanel& p) {
  const float s = p.s, P = p.P, px = p.px, py = p.py, pr = px + P;
  const World& world = p.session.world;
  UiBatch& ui = p.ui;
  const Entity& e = p.e;
  const std::array<float, 3> owner_colour = p.owner ? p.owner->colour : std::array<float, 3>{};

  // Portrait: the unit's commander, a stable person per slot and owner.
  ui::draw_chamfered_panel(ui, px, py, P, P, 7 * s, palette::kFrameFill, palette::kOutline);
  const frame::CommanderRequest who = unit_commander(world, e);
  std::string commander = frame::commander_name(p.ctx.portraits, who);
  // The talking time belongs to the session and not to a unit, so while it runs, whichever of the
  // local player's units is shown here has the speaking portrait. Other players' units never do.
  const bool speaking = e.owner == p.session.local_player && p.session.clock < p.session.talk_until;
  frame::draw_commander(p.ctx.portraits, ui, who, px + 3 * s, py + 3 * s, P - 6 * s,
                        p.session.clock, speaking ? 1.0f : 0.0f);

  // The icon's backing is 42 % of the portrait's side and sits 4 s in from its lower right corner.
  // The owner's colour strip takes the 2 s just beneath it, so the two do not overlap.
  const float c = 0.42f * P;
  ui::draw_chamfered_panel(ui, pr - c - 4 * s, py + P - c - 4 * s, c, c, 4 * s,
                           {0.02f, 0.03f, 0.05f, 0.85f}, palette::kOutline);
  ui::draw_icon(ui, pr - c - 3 * s, py + P - c - 3 * s, c - 2 * s, c - 2 * s, e.def, {1, 1, 1, 1});
  ui::fill_rect(ui, px + 10 * s, py + P - 4 * s, P - 20 * s, 2 * s,
                {owner_colour[0], owner_colour[1], owner_colour[2], 1});

  const std::uint8_t rank = veteran_rank(e.kills);
  for (int i = 0; i < rank; ++i) {
    ui::draw_vector_icon(ui, Icon::Star, px + 14 * s + 14 * s * static_cast<float>(i), py + 14 * s,
                         6 * s, palette::kAccent);
  }
  if (e.admiral) {
    ui::draw_chamfered_panel(ui, pr - 64 * s, py + 6 * s, 58 * s, 18 * s, 3 * s,
                             {0.06f, 0.035f, 0.008f, 0.9f}, palette::kAccent);
    ui::draw_text_centered(ui, pr - 35 * s, py + 7 * s, 12 * s, palette::kAccent, "Admiral", 0);
  }
  // The whole portrait is a single hover area, so what its stars and admiral tag mean has to be
  // told in this one text, each on a line added only when the mark is shown.
  std::string body = fmt::format("{} of this {}. Speaks up when you give orders.",
                                 p.def.is_platform() ? "Runs the station" : "Commands the ship",
                                 p.def.name);
  if (rank > 0) {
    body += fmt::format("\nRank {} from {} kills: veterans hit harder and take less damage.", rank,
                        e.kills);
  }
  if (e.admiral) {
    body += "\nAdmiral: ships nearby deal more damage, move faster and use less supply.";
  }
  explain(p.ctx, px, py, P, P, {.title = commander, .note = p.owner_name, .body = body});
  return commander;
}

// The unit's name, its category, faction and owner, and the commander's name on the right.
void draw_title(const InfoPanel& p, std::string_view commander) {
  const float s = p.s, nx = p.nx, py = p.py;
  const std::string_view category = category_label(p.def.category);
  // On a narrow panel the name and the line under it are cut to the text column, and the
  // commander's name takes what room the unit's name leaves on its line.
  const float wn = ui::draw_text_font(p.ui, nx, py, 20 * s, palette::kText,
                                      frame::fitted_text(p.ui, p.def.name, 20 * s, p.avail, 1), 1);
  // The hover box follows the width of the name as drawn, after any cut, but is at least 60 s wide
  // so that a very short name can still be hit easily.
  explain(p.ctx, nx, py, std::max(wn, 60 * s), 24 * s,
          {.title = p.def.name,
           .note = fmt::format("{} · {}", category, p.faction_name),
           .body = p.def.description});
  ui::draw_text(p.ui, nx, py + 26 * s, 13 * s, palette::kDim,
                frame::fitted_text(p.ui, fmt::format("{} · {} · {}", category, p.faction_name,
                                              p.owner_name),
                            13 * s, p.avail));
  // The commander's name ends at the right edge of the text column, at least 16 s clear of the
  // unit's name. With avail = 246, a name 150 wide and s = 1, it gets 80; with nothing left over
  // it is not drawn.
  const float room = p.avail - wn - 16 * s;
  if (room > 0) {
    ui::draw_text_right(p.ui, p.r.x + p.r.w - 12 * s, py, 13 * s, palette::kInfo,
                        frame::fitted_text(p.ui, commander, 13 * s, room));
  }
}

// Hull, then supply, construction and research where the unit has them; returns how many.
int draw_meters(const InfoPanel& p, std::string_view order_lower) {
  const float s = p.s, nx = p.nx;
  const Entity& e = p.e;
  const UnitDef& def = p.def;
  const float mw = std::min(p.avail, 420 * s);
  float my = p.py + 48 * s;
  int meters = 0;
  // Each call draws one bar, then moves `my` down and counts it, so a meter the unit lacks leaves
  // no gap. draw_stats works out its own top from the returned count with the same 48 s start and
  // 18 s step, so these must change together.
  const auto meter = [&](std::string_view label, float f, const Rgba& colour, std::string value,
                         frame::Tooltip tip) {
    meter_bar(p.ui, nx, my, mw, s, label, f, colour, value);
    explain(p.ctx, nx, my, mw, 16 * s, std::move(tip));
    my += 18 * s;
    ++meters;
  };
  {
    const float f = ratio(e.hull, def.hull);
    // Hull below zero is written as 0, in the meter and in its tooltip alike.
    const std::string value =
        fmt::format("{} / {}", std::max<std::int64_t>(e.hull.whole(), 0), def.hull.whole());
    meter("Hull", f, ui::ramp_color(f), value,
          {.title = "Hull", .note = value,
           .body = fmt::format("At zero the unit is destroyed. Builders repair hulls ({} it with "
                               "a builder selected); some ships have a repair ability.",
                               order_lower)});
  }
  if (def.supply_store.raw > 0) {
    const float g = ratio(e.supply, def.supply_store);
    const std::string value = fmt::format("{} / {}", e.supply.whole(), def.supply_store.whole());
    // The warning colour starts strictly below a quarter: 24 of 100 shows it, 25 of 100 does not.
    meter("Supply", g, g < 0.25f ? palette::kWarning : palette::kAccent, value,
          {.title = "Supply", .note = value,
           .body = "Every shot uses supply. Ships refill near depots, hubs and tenders inside your "
                   "supply network. With empty tanks they fire at a quarter of their rate."});
  }
  if (!e.complete()) {
    const float f = ratio(e.progress, Fixed::one());
    meter("Build", f, palette::kInfo,
          fmt::format("{:.0f}%", float_from_fixed<double>(e.progress) * 100.0),
          {.title = "Construction",
           .body = fmt::format("A builder is putting this platform together. More builders "
                               "finish it sooner ({} it with builders selected).",
                               order_lower)});
  }
  if (e.research) {
    const std::uint8_t kind = e.research->kind;
    const std::uint32_t level =
        p.owner && kind < kResearchKinds ? p.owner->research[kind] : 0;
    // The work needed grows with the level already held: 800 for the first, 1800 at level 2, where
    // a progress of 900 shows as 50% done. Both sides are cast so that the division is not done in
    // integers. Without a known owner or kind the level counts as 0.
    const float f = static_cast<float>(e.research->progress) /
                    static_cast<float>(800 + 500 * level);
    const std::string_view name = research_kind::name(kind);
    meter("Research", f, palette::kInfo, std::string(name),
          {.title = std::string(name), .note = fmt::format("{:.0f}% done", f * 100.0f),
           .body = std::string(research_description(kind))});
  }
  return meters;
}

// Whether a line `h` high at `top` ends inside the panel.
bool fits_below(const InfoPanel& p, float top, float h) { return top + h <= p.r.y + p.r.h; }

// The stats under the meters, in as many columns as fit (at most four); returns the y below them.
float draw_stats(const InfoPanel& p, int meters) {
  const float s = p.s, nx = p.nx;
  const std::vector<Stat> stats = collect_stats(p.e, p.def);
  const float cw = 130 * s;
  // A negative width is raised to 0 before the cast, because converting a negative float to an
  // unsigned type is undefined. The lower bound of one column keeps the modulo and the division
  // below from dividing by zero. With s = 1, a width of 246 gives 1 column and 682 gives 5, cut to
  // 4.
  const std::size_t cols =
      std::clamp<std::size_t>(static_cast<std::size_t>(std::max(p.avail / cw, 0.0f)), 1, 4);
  const float sy = p.py + 48 * s + 18 * s * static_cast<float>(meters) + 4 * s;
  for (std::size_t i = 0; i < stats.size(); ++i) {
    const float sx = nx + cw * static_cast<float>(i % cols);
    const float top = sy + 18 * s * static_cast<float>(i / cols);
    // Later entries are never higher up than this one, so once one does not fit, none after it
    // would.
    if (!fits_below(p, top, 17 * s)) break;  // a small window has no room for every row
    ui::draw_text(p.ui, sx, top, 12.5f * s, palette::kDim, stats[i].label);
    ui::draw_text(p.ui, sx + 62 * s, top, 13.5f * s, palette::kText, stats[i].value);
    explain(p.ctx, sx, top, cw - 4 * s, 17 * s,
            {.title = std::string(stats[i].label), .note = stats[i].value, .body = stats[i].body});
  }
  // Rounds up: 7 stats in 4 columns take 2 rows. Rows skipped for lack of room are counted too,
  // which puts the returned y past the panel's bottom, so the order line and the description fail
  // their own room checks and are left out as well.
  const std::size_t stat_rows = (stats.size() + cols - 1) / cols;
  return sy + 18 * s * static_cast<float>(stat_rows) + 4 * s;
}

// The current order at `oy`.
void draw_current_order(const InfoPanel& p, float oy, std::string_view order_label) {
  const float s = p.s;
  if (!fits_below(p, oy, 18 * s)) return;
  std::string status = draw_order_status(p.session.world, p.e);
  if (p.e.cloaked) status = fmt::format("{} · cloaked", status);
  const float wo = ui::draw_text(p.ui, p.nx, oy, 14 * s, palette::kAccent, status);
  explain(p.ctx, p.nx, oy, std::max(wo, 40 * s), 18 * s,
          {.title = "Current order",
           .note = status,
           .body = fmt::format("{} in space to give a new order; hold Shift to queue it after "
                               "this one. S stops, H holds position.",
                               order_label)});
}

// One's own platform's production queue at `qy`, the last entry cancelled by a click.
void draw_production_queue(const InfoPanel& p, float qy) {
  const float s = p.s, nx = p.nx;
  const World& world = p.session.world;
  const Entity& e = p.e;
  frame::InputState& input = p.ctx.input;
  // Tiles take the height left above an 8 s margin, within 30 s to 46 s. With s = 1, 60 left gives
  // 46, 40 left gives 32, and anything under 38 gives 30.
  const float t = std::clamp(p.r.y + p.r.h - qy - 8 * s, 30 * s, 46 * s);
  const std::size_t n = e.production.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint16_t queued = e.production[i];
    const float tx = nx + (t + 4 * s) * static_cast<float>(i);
    const bool hovered = input.mouse_in(tx, qy, t, t);
    ui::draw_chamfered_panel(p.ui, tx, qy, t, t, 4 * s,
                             hovered ? palette::kHoveredFill : palette::kFrameFill,
                             i == 0 ? palette::kAccent : palette::kOutline);
    ui::draw_icon(p.ui, tx + 1, qy + 1, t - 2, t - 2, queued, {1, 1, 1, 1});
    // An entry outside the unit table gets an empty title and no progress bar, so its definition
    // is never looked up.
    const bool known = queued < world.defs->units.size();
    if (i == 0 && known) {
      // A build time of 0 is raised to 1 to avoid dividing by zero, and the share is capped at 1
      // so the bar stays inside its tile. 300 of 1200 ticks fill a quarter. Only the first entry
      // has a timer to show.
      const double whole = std::max<std::uint32_t>(world.defs->unit(queued).build_ticks, 1);
      const float f = static_cast<float>(std::min(1.0, e.production_timer / whole));
      ui::fill_rect(p.ui, tx + 3, qy + t - 5 * s, (t - 6) * f, 3 * s, palette::kAccent);
    }
    const bool last = i + 1 == n;
    explain(p.ctx, tx, qy, t, t,
            {.title = known ? world.defs->unit(queued).name : std::string{},
             .body = last ? "Click to cancel (refunds the cost)."
                          : "Queued. Cancel from the end of the queue."});
    // The command names the platform and no queue position, which is why only the last tile takes
    // the click. A queue of one has a tile that is both first and last, so it shows progress and
    // can be cancelled. This is the loop's final pass, so no entry is read after the command is
    // issued.
    if (hovered && last && input.buttons_pressed[frame::kLeft]) {
      p.session.issue(cmd::CancelQueue{}, {p.id});
    }
  }
}

}  // namespace

void draw_unit_info(Session& session, frame::Context& ctx, UiBatch& ui,
                    const frame::HudLayout& layout, EntityId id) {
  const World& world = session.world;
  const Entity* found = world.entity(id);
  // An id can still resolve to an entity that is no longer alive, so both are checked before the
  // references below are taken.
  if (!found || !found->alive) return;
  const Entity& e = *found;
  const UnitDef& def = world.def_of(e);
  const FactionDef* faction =
      def.faction < world.defs->factions.size() ? &world.defs->factions[def.faction] : nullptr;
  const Player* owner = e.owner < world.players.size() ? &world.players[e.owner] : nullptr;
  const std::string order_label(ctx.order_button_label());

  // The braces fill the members in declaration order up to the rectangle; the geometry keeps its
  // defaults until the lines below set it, each from the ones before. For a panel 400 by 200 with
  // s = 1, the side is min(184, 120) = 120, the text starts 142 from the left edge and is 400 -
  // 142 - 12 = 246 wide.
  InfoPanel p{session, ctx, ui, id, e, def, owner,
              faction ? faction->name : std::string{}, owner ? owner->name : std::string{},
              layout.info};
  p.s = layout.scale;
  // The portrait fills the panel's height, but never more than 30 % of a narrow panel's width,
  // which the text column needs more.
  p.P = std::min(p.r.h - 16 * p.s, 0.3f * p.r.w);
  p.px = p.r.x + 8 * p.s;
  p.py = p.r.y + 8 * p.s;
  p.nx = p.px + p.P + 14 * p.s;
  p.avail = p.r.x + p.r.w - p.nx - 12 * p.s;

  const std::string commander = draw_commander_block(p);
  draw_title(p, commander);
  const int meters = draw_meters(p, lower(order_label));
  const float oy = draw_stats(p, meters);
  draw_current_order(p, oy, order_label);

  // The production queue of one's own platform, else the description.
  const float qy = oy + 20 * p.s;
  // Another player's platform falls through to the description even while it is building, so its
  // queue is not shown.
  if (def.is_platform() && !e.production.empty() && e.owner == session.local_player) {
    draw_production_queue(p, qy);
  } else if (qy + 16 * p.s < p.r.y + p.r.h) {
    ui::draw_wrapped_text(ui, p.nx, qy, p.avail, 13 * p.s, palette::kDim, def.description);
  }
}

}  // namespace qv::hud
