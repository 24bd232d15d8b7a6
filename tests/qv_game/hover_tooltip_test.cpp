// The world's hover tooltips: which subject wins under the mouse, and the texts, rows and
// warnings of units, remembered platforms, bodies, wormholes, fields and nebulae.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "hud_fixtures.h"
#include "play_fixtures.h"
#include "qv_game/campaign/commanders.h"
#include "qv_game/hud/hover_tooltip.h"
#include "qv_game/hud/unit_info.h"
#include "qv_math/convert.h"

namespace qv {
namespace {

using test::kLightCat, test::kRefineryCat, test::kShroudCat;

// Checks which subject a mouse position yields and the exact title, note, rows, body and warning
// that come with it. The tests change a small session, ask build_hover_tooltip for an optional
// tooltip, and compare its fields; at_ground asks with no hovered unit, of_unit with one. The
// session, context and input are shared by the helpers, so a change to the map, the fog or the
// mouse shows in the next call. Tests that hide a unit clear its visible flag after test::settle,
// just before they ask. The last test also draws two tooltips and looks for their colours.
class HoverTooltipTest : public testing::Test {
 protected:
  // Explored ground is the starting state because unexplored bodies and fields answer with other
  // texts and no rows. The portraits must be attached for the captains' names that
  // UnitNoteRowsAndBody compares.
  void SetUp() override {
    ctx.portraits = &portraits;
    explore(1);
  }
  // Sets the explored flags of every fog grid of the session, so a test can call it with 0 halfway
  // through to make known ground unknown again.
  void explore(std::uint8_t v) {
    for (FogGrid& g : s.fog) g.explored.fill(v);
  }
  // The tooltip for the ground point (x, y) in metres, nothing hovered.
  std::optional<frame::Tooltip> at_ground(std::int64_t x, std::int64_t y) {
    return hud::hover::build_hover_tooltip(s, ctx, std::nullopt, test::ground(x, y));
  }
  // The ground point is the centre of the planet Home I, so a unit's tooltip has to win over a
  // body that lies under the same mouse.
  std::optional<frame::Tooltip> of_unit(EntityId id) {
    return hud::hover::build_hover_tooltip(s, ctx, id, test::ground(8000, 0));
  }
  // An empty string stands for no tooltip, which lets a table of cases expect "nothing here" like
  // any other title.
  std::string title_at(std::int64_t x, std::int64_t y) {
    const auto t = at_ground(x, y);
    return t ? t->title : "";
  }

  Session s = test::play_session();
  portrait_art::PortraitArtCache art;
  // Members are initialised in the order they are declared, so the art cache has to stand above
  // the portraits made from it.
  frame::Portraits portraits = portrait::commander_portraits(art);
  // The context is bound to this object and so must come after it; a test that moves input.mouse
  // changes what ctx sees without rebuilding it.
  frame::InputState input = test::mouse_at(5, 5);
  frame::Context ctx{input, {1920, 1080}};  // its mouse mode names the order button in texts
};

TEST_F(HoverTooltipTest, SubjectUnderTheMouse) {
  s.world.map.systems[0].nebulae.push_back(
      Nebula{Vec2::from_int(0, -8000), test::metres(2000), 0, NebulaKind::Static});
  // A second field over the wormhole mouth: the wormhole comes first.
  AsteroidField over_lane;
  // The field reaches from y = 13500 to 16500 and so covers the whole mouth of the wormhole at
  // 15000. That makes the order of the two subjects visible: both contain (0, 13900), but only the
  // field contains (0, 16101).
  over_lane.pos = Vec2::from_int(0, 15000);
  over_lane.radius = test::metres(1500);
  s.world.map.systems[0].fields.push_back(over_lane);
  struct Case {
    std::int64_t x, y;
    const char* title;
  };
  // The pairs sit one metre either side of a limit, and the limit itself counts. The planet
  // answers up to its radius of 1000 plus a margin of 250, so 9250 hits and 9251 misses. The field
  // at (-8000, 0) has no margin: 1500 from its centre hits and 1501 misses.
  const Case cases[] = {
      {8000, 0, "Home I"},
      {8000 + 1000 + 240, 0, "Home I"},   // 240 m beyond the planet's edge
      {8000 + 1000 + 250, 0, "Home I"},   // the edge of the margin counts
      {8000 + 1000 + 251, 0, ""},
      {0, 15000 - 1100, "Wormhole to Vela"},
      {0, 15000 + 1101, "Asteroid field"},  // past the mouth's reach, still in the field
      {-8000, 1500, "Asteroid field"},
      {-8000, 1501, ""},
      {0, -8000, "Static nebula"},
      {0, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(title_at(c.x, c.y), c.title) << c.x << ", " << c.y;

  // With neither a unit nor a ground point, as when the mouse points past the ground, there is no
  // subject and no tooltip.
  EXPECT_FALSE(hud::hover::build_hover_tooltip(s, ctx, std::nullopt, std::nullopt));
  // A hovered unit that is gone hides everything under it.
  const EntityId ship = test::put(s, kLightCat, 1, 8000, 0);
  // of_unit passes the planet's centre along with the dead ship, so an empty answer shows that the
  // lookup does not fall back to the planet.
  s.world.entity_mut(ship)->alive = false;
  EXPECT_FALSE(of_unit(ship));
  for (const auto& t : {at_ground(8000, 0), at_ground(0, -8000)}) {
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->in_world);
    EXPECT_FALSE(t->cost);
    EXPECT_TRUE(t->tint);
  }
}

TEST_F(HoverTooltipTest, NumeralsAndFirstSentences) {
  // Numerals are spelled from 1 to 10; a number outside that range gives a question mark.
  const std::pair<std::size_t, const char*> numerals[] = {
      {1, "I"}, {4, "IV"}, {9, "IX"}, {10, "X"}, {11, "?"}, {0, "?"}};
  for (const auto& [n, text] : numerals) EXPECT_EQ(hud::hover::roman_numeral(n), text) << n;
  // A sentence ends at a full stop followed by a space, which is why the stop inside "v2.5" does
  // not cut the text. Without such a stop the whole text comes back.
  const std::pair<const char*, const char*> sentences[] = {
      {"Fast and fragile. Hits hard.", "Fast and fragile."},
      {"No sentence end", "No sentence end"},
      {"Only at the end.", "Only at the end."},
      {"v2.5 engines. Good.", "v2.5 engines."},
  };
  for (const auto& [text, first] : sentences) EXPECT_EQ(hud::hover::first_sentence(text), first);
}

TEST_F(HoverTooltipTest, BodyRowsOrbitAndMinedOut) {
  // A reference into the session's map: the stocks written through it below are what the next
  // at_ground call reads.
  Body& b = s.world.map.systems[0].bodies[0];
  auto t = at_ground(8000, 0);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->note, "Terra-class");
  ASSERT_EQ(t->rows.size(), 2u);  // no crew to draw
  EXPECT_EQ(t->rows[0].label, "Ore");
  EXPECT_EQ(t->rows[0].value, "500 / 500");
  EXPECT_EQ(t->rows[1].label, "Gas");
  EXPECT_TRUE(t->body.ends_with("\nOrbit ring: 0 of 8 slots built on."));
  EXPECT_FALSE(t->warning);

  // Platforms in orbit: every one fills the ring; only those in sight name their owner.
  const EntityId mine = test::put(s, kRefineryCat, 0, 9000, 0);
  const EntityId seen = test::put(s, kRefineryCat, 1, 9000, 500);
  const EntityId hidden = test::put(s, kRefineryCat, 2, 9000, -500);
  std::uint8_t slot = 0;
  // Slots 0, 2 and 4 keep platforms of up to two slots' width from overlapping on the ring. The
  // expected count is taken from the definition's slot width, so it follows a change to the
  // refinery.
  for (const EntityId id : {mine, seen, hidden}) {
    s.world.entity_mut(id)->orbit = OrbitPlace{0, slot};
    slot = static_cast<std::uint8_t>(slot + 2);
  }
  test::settle(s);
  // Cleared after settling, so that nothing done there can set the flag again. The third platform
  // still counts towards the filled slots, but its owner P2 is missing from the list.
  s.visible[hidden.index] = 0;
  const std::uint32_t width = s.world.defs->unit(test::def_of(kRefineryCat)).slot_width;
  t = at_ground(8000, 0);
  EXPECT_TRUE(t->body.ends_with(
      fmt::format("\nOrbit ring: {} of 8 slots built on. Platforms here: P0, P1.", 3 * width)));

  struct Case {
    double ore, gas;
    bool mined_out;
  };
  // A body counts as mined out when both stocks are below 20 units. Ore 19.5 with no gas warns,
  // ore of exactly 20 does not, and gas 19.99 with no ore warns again. The factor 65536 turns
  // units into raw fixed-point steps, so 19.5 becomes 1277952.
  for (const Case c : {Case{19.5, 0, true}, Case{20.0, 0, false}, Case{0, 19.99, true}}) {
    b.ore = Fixed::from_raw(static_cast<std::int64_t>(c.ore * 65536));
    b.gas = Fixed::from_raw(static_cast<std::int64_t>(c.gas * 65536));
    t = at_ground(8000, 0);
    EXPECT_EQ(t->warning == std::optional<std::string>("Mined out."), c.mined_out) << c.ore;
  }
  EXPECT_EQ(t->rows[0].value, "0 / 500");  // below one unit reads 0

  // The stocks are still those of the last case, which warned. Unexplored ground must hide that
  // warning together with the rows, or the tooltip would give away what has not been scouted.
  explore(0);
  t = at_ground(8000, 0);
  EXPECT_EQ(t->body, "Unexplored. Send a scout to survey its resources and who holds its orbit.");
  EXPECT_TRUE(t->rows.empty());
  EXPECT_FALSE(t->warning);
}

TEST_F(HoverTooltipTest, WormholeCountsAndOrderButton) {
  auto t = at_ground(0, 15000);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->note, "No supply there");
  EXPECT_EQ(t->body,
            "A wormhole to Vela: 0 planets. Left-click it with ships selected to jump. Supply "
            "lines cross it.");

  // The last argument puts these ships in system 1, at the far end of the wormhole; the counts are
  // about that side, not the one being viewed.
  test::put(s, kLightCat, 0, 0, 0, 1);
  test::put(s, kLightCat, 0, 100, 0, 1);
  test::put(s, kLightCat, 2, 200, 0, 1);  // an ally's: neither own nor enemy
  test::put(s, kLightCat, 1, 300, 0, 1);
  const EntityId unseen = test::put(s, kLightCat, 1, 400, 0, 1);
  test::settle(s);
  s.visible[unseen.index] = 0;
  // Written after settling, so the flags set here are the ones the tooltip reads. The entry for
  // system 1 turns the note from "No supply there" to "Supplied".
  s.world.players[0].supplied.assign(2, true);
  // The order button is the only reason the first sentence changes from "Left-click" to
  // "Right-click".
  ctx.left_click_orders = false;
  t = at_ground(0, 15000);
  EXPECT_EQ(t->note, "Supplied");
  EXPECT_EQ(t->body,
            "A wormhole to Vela: 0 planets. Right-click it with ships selected to jump. Supply "
            "lines cross it.\nYou have 2 units there.\n1 enemy unit in sight there.");
}

// Each count takes the noun's form for it: one planet, one unit, one enemy unit.
TEST_F(HoverTooltipTest, WormholeCountsTakeTheirNounsForm) {
  // A count of zero ships drops its whole line, while zero planets are still named: the first case
  // has no enemy line and the last has no line for one's own units.
  const struct {
    std::size_t planets, own, enemies;
    const char* counts;  // the planets' part of the first sentence
    const char* lines;   // what follows the first paragraph
  } cases[] = {
      {1, 1, 0, "1 planet", "\nYou have 1 unit there."},
      {2, 2, 1, "2 planets", "\nYou have 2 units there.\n1 enemy unit in sight there."},
      {0, 0, 2, "0 planets", "\n2 enemy units in sight there."},
  };
  for (const auto& c : cases) {
    // A new session for each case keeps the ships of one case out of the counts of the next.
    Session fresh = test::play_session();
    // Default bodies are enough here, since the far system's planets are only counted.
    fresh.world.map.systems[1].bodies.resize(c.planets);
    for (std::size_t i = 0; i < c.own; ++i) test::put(fresh, kLightCat, 0, 0, 0, 1);
    for (std::size_t i = 0; i < c.enemies; ++i) test::put(fresh, kLightCat, 1, 0, 0, 1);
    test::settle(fresh);
    const auto t = hud::hover::build_hover_tooltip(fresh, ctx, std::nullopt, test::ground(0, 15000));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->body, fmt::format("A wormhole to Vela: {}. Left-click it with ships selected to "
                                   "jump. Supply lines cross it.{}",
                                   c.counts, c.lines));
  }
}

TEST_F(HoverTooltipTest, FieldsAndNebulae) {
  auto t = at_ground(-8000, 0);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->body, "Ships move slowly through the rocks. Harvesters can mine it.");
  EXPECT_EQ(t->note, "");
  ASSERT_EQ(t->rows.size(), 1u);
  EXPECT_EQ(t->rows[0].value, "5000 left");
  EXPECT_EQ(t->tint, palette::kOre);

  // A copy, so the field in the map keeps its ore. It is handed to field_tooltip directly because
  // a search of the map would not find it.
  AsteroidField cloud = s.world.map.systems[0].fields[0];
  cloud.is_gas = 1;
  // One raw step short of a whole unit: amounts are rounded down, so this reads "0 left" and not
  // "1 left".
  cloud.amount = Fixed::from_raw(Fixed::kOne - 1);
  t = hud::hover::field_tooltip(s, cloud);
  EXPECT_EQ(t->title, "Gas cloud");
  EXPECT_EQ(t->rows[0].label, "Gas");
  EXPECT_EQ(t->rows[0].value, "0 left");
  explore(0);
  t = hud::hover::field_tooltip(s, cloud);
  EXPECT_EQ(t->note, "Unexplored");
  EXPECT_TRUE(t->rows.empty());

  const std::pair<NebulaKind, const char*> nebulae[] = {
      {NebulaKind::Ion, "Ion nebula"},
      {NebulaKind::Ember, "Ember nebula"},
      {NebulaKind::Static, "Static nebula"},
      {NebulaKind::Cold, "Cold nebula"}};
  for (const auto& [kind, title] : nebulae) {
    // The list is replaced, not extended, so each turn has a single nebula at the point and no
    // earlier kind can answer for it.
    s.world.map.systems[0].nebulae = {Nebula{Vec2::from_int(0, -8000), test::metres(2000), 0, kind}};
    t = at_ground(0, -8000);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->title, title);
    EXPECT_TRUE(t->note.empty() && t->rows.empty() && !t->warning);
  }
}

TEST_F(HoverTooltipTest, UnitNoteRowsAndBody) {
  const EntityId own = test::put(s, kLightCat, 0, 0, 0);
  const EntityId ally = test::put(s, kLightCat, 2, 500, 0);
  const EntityId enemy = test::put(s, kLightCat, 1, 1000, 0);
  const UnitDef& def = s.world.def_of(*s.world.entity(own));
  const std::string faction = s.world.defs->factions[def.faction].name;
  // The supply row expected for own and allied ships needs a ship type with a supply store; this
  // stops the test early if the definition loses it.
  ASSERT_GT(def.supply_store.raw, 0);
  struct Case {
    EntityId id;
    const char* relation;
    Rgba tint;
    bool supply_row;
  };
  // The three ships share one definition, so name, faction and hull are the same for all and only
  // the relation to player 0 can change the note, the tint and the supply row. An enemy's supply
  // is not shown.
  const Case cases[] = {{own, "Yours", palette::kSuccess, true},
                        {ally, "Ally", palette::kInfo, true},
                        {enemy, "Enemy", palette::kAlarm, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relation);
    const Entity& e = *s.world.entity(c.id);
    const auto t = of_unit(c.id);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->title, def.name);
    EXPECT_EQ(t->note, fmt::format("{} · P{} · {} · Light warship", c.relation, e.owner, faction));
    EXPECT_EQ(t->tint, c.tint);
    ASSERT_GE(t->rows.size(), 1u);
    EXPECT_EQ(t->rows[0].value, fmt::format("{} / {}", def.hull.whole(), def.hull.whole()));
    EXPECT_EQ(t->rows.size() > 1 && t->rows[1].label == "Supply", c.supply_row);
    // The first line of the body depends on the relation: captain and current order for own and
    // allied ships, the first sentence of the type's description for an enemy.
    const std::string first = t->body.substr(0, t->body.find('\n'));
    if (c.supply_row) {
      // The same captain the unit panel shows for it.
      const std::string captain =
          frame::commander_name(&portraits, hud::unit_commander(s.world, e));
      EXPECT_EQ(first, fmt::format("{}. Idle.", captain));
      EXPECT_FALSE(captain.empty());
    } else {
      EXPECT_EQ(first, hud::hover::first_sentence(def.description));
    }
    EXPECT_NE(t->body.find(fmt::format("\nShip with {}.\nGuns: ",
                                       armour_class::name(def.armour_class))),
              std::string::npos);
  }

  // Veterans: rank by kills.
  const std::pair<std::uint16_t, int> ranks[] = {{2, 0}, {7, 1}, {8, 2}, {16, 3}};
  for (const auto& [kills, rank] : ranks) {
    s.world.entity_mut(own)->kills = kills;
    const std::string line =
        fmt::format("Veteran, rank {} ({} kills): hits harder and lasts longer.", rank, kills);
    // For a ranked ship the full line must be found. For rank 0 the search is for the bare word
    // "Veteran", which must be missing, so one comparison with rank > 0 covers both.
    EXPECT_EQ(of_unit(own)->body.find(rank ? line : "Veteran") != std::string::npos, rank > 0);
  }
}

TEST_F(HoverTooltipTest, GunsLineNamesBestAndWeakestArmour) {
  // The session holds its definitions as shared constant data, so the test edits a copy and swaps
  // it in. The weapon reference points into that same copy, which is why changes made inside the
  // loop reach the tooltip.
  auto defs = std::make_shared<Defs>(*s.world.defs);
  UnitDef& def = defs->units[test::def_of(kLightCat)];
  def.weapons.resize(1);
  WeaponDef& w = def.weapons[0];
  w.damage = Fixed::from_int(10);
  w.shots = 1;
  // One shot of 10 damage every 20 ticks reads as 10 damage/s, at 20 ticks to the second. The
  // range of 2500 metres is written as 2.5.
  w.cooldown_ticks = 20;
  w.range = test::metres(2500);
  s.world.defs = defs;
  const EntityId ship = test::put(s, kLightCat, 1, 0, 0);
  const auto pct = [](double v) { return Fixed::from_raw(static_cast<std::int64_t>(v * 65536)); };
  struct Case {
    double light, medium, heavy;
    const char* line;
  };
  // A spread of 0.04 between the classes is too small to mention, while 0.2 is named. When two
  // classes tie for best, the lighter one is named: medium before heavy in the second case, light
  // before medium in the last.
  const Case cases[] = {
      {0.0, 0.04, 0.02, "Guns: 10 damage/s at range 2.5."},
      {0.0, 0.2, 0.2, "Guns: 10 damage/s at range 2.5. Best against medium armour, weakest against light."},
      {0.3, 0.0, 0.1, "Guns: 10 damage/s at range 2.5. Best against light armour, weakest against medium."},
      {0.0, 0.1, 0.3, "Guns: 10 damage/s at range 2.5. Best against heavy armour, weakest against light."},
      {0.2, 0.2, -0.1, "Guns: 10 damage/s at range 2.5. Best against light armour, weakest against heavy."},
  };
  for (const Case& c : cases) {
    // The first entry belongs to the class before light armour and stays at zero; the gun line
    // speaks only of the other three.
    w.class_modifiers = {Fixed{}, pct(c.light), pct(c.medium), pct(c.heavy)};
    const auto t = of_unit(ship);
    EXPECT_NE(t->body.find(std::string("\n") + c.line), std::string::npos) << t->body;
    // The plain line of the first case is also the beginning of all the longer ones, so finding it
    // is not enough. It must end the body or be followed by a line break, which rules out an
    // unexpected "Best against" after it.
    EXPECT_TRUE(t->body.ends_with(c.line) || t->body.find(std::string(c.line) + "\n") != std::string::npos);
  }
}

TEST_F(HoverTooltipTest, WarningsLaterOnesWin) {
  const EntityId own = test::put(s, kLightCat, 0, 0, 0);
  const EntityId enemy = test::put(s, kLightCat, 1, 1000, 0);
  const EntityId shroud = test::put(s, kShroudCat, 1, 3000, 0);
  const EntityId ally_shroud = test::put(s, kShroudCat, 2, 5000, 0);
  struct Case {
    const char* what;
    EntityId id;
    bool cloaked;
    std::uint32_t stun;
    bool empty;
    const char* warning;
  };
  // One's own cloaked ship shows the order: stasis replaces the cloak's warning, and so does an
  // empty store. Lack of supply is reported for one's own ship but not for the enemy's, and a
  // shroud generator warns only when it is hostile.
  const Case cases[] = {
      {"plain", own, false, 0, false, nullptr},
      {"own cloaked", own, true, 0, false, "Cloaked: hidden from the enemy, but cannot fire."},
      {"enemy cloaked", enemy, true, 0, false, "Cloaked ship: your sensors only just make it out."},
      {"cloaked in stasis", own, true, 40, false, "Frozen in stasis."},
      {"cloaked and dry", own, true, 0, true,
       "Out of supply: fires at a quarter of its rate. Bring it near a depot, hub or tender."},
      {"enemy dry", enemy, false, 0, true, nullptr},
      {"enemy shroud", shroud, false, 0, false,
       "Shroud generator: hides everything near it from your sensors. A Sensor Sweep sees through "
       "it."},
      {"allied shroud", ally_shroud, false, 0, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Entity& e = *s.world.entity_mut(c.id);
    e.cloaked = c.cloaked;
    e.stun = c.stun;
    // Ships are reused between cases, so cloak, stun and supply are all written each time; a store
    // left empty by one case would warn in the next.
    e.supply = c.empty ? Fixed{} : s.world.def_of(e).supply_store;
    const auto t = of_unit(c.id);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->warning, c.warning ? std::optional<std::string>(c.warning) : std::nullopt);
  }
}

// A ship is out of supply when its weapons say so: with Supply Efficiency a volley costs less
// than a whole unit, and a ship that ran dry keeps a remainder below that cost.
TEST_F(HoverTooltipTest, OutOfSupplyIsTheWeaponsOwnTest) {
  const EntityId own = test::put(s, kLightCat, 0, 0, 0);
  Entity& e = *s.world.entity_mut(own);
  for (const WeaponDef& w : s.world.def_of(e).weapons) ASSERT_EQ(w.supply_per_shot, Fixed::one());
  s.world.players[0].research[static_cast<std::size_t>(ResearchKind::SupplyEfficiency)] = 1;
  const std::string dry =
      "Out of supply: fires at a quarter of its rate. Bring it near a depot, hub or tender.";
  // At level 1 a volley costs 1 / 1.15 = 0.8696 supply.
  const std::pair<double, bool> cases[] = {{0.8692, true}, {0.87, false}, {0.0, true}};
  for (const auto& [supply, warned] : cases) {
    // A fixed-point step is 1/65536, about 0.000015, fine enough to keep 0.8692 and 0.87 on their
    // own sides of the cost of 0.8696.
    e.supply = fixed_from_float(supply);
    EXPECT_EQ(of_unit(own)->warning, warned ? std::optional(dry) : std::nullopt) << supply;
  }
}

TEST_F(HoverTooltipTest, RememberedPlatformUnderTheFog) {
  const std::uint16_t refinery = test::def_of(kRefineryCat);
  // The memory is filled by hand and no platform is placed in the world, so the tooltip can come
  // only from what was remembered.
  s.seen_platforms[EntityId{40, 1}] = SeenPlatform{test::metres(-3000), test::metres(2000),
                                                   refinery, 0, 0, 1};
  s.seen_platforms[EntityId{41, 1}] = SeenPlatform{test::metres(-3000), test::metres(2000),
                                                   refinery, 1, 0, 1};  // another system
  // Remembered platforms are matched by their place on the screen, so the test projects the spot
  // with the same camera and screen size the context uses.
  const auto p = *session::project_to_screen(
      s.cameras[0], session::render_point(test::metres(-3000), test::metres(2000), 0.0f), 1920,
      1080);
  // Two pixels off still hits. The later call keeps the same ground point and moves only the
  // mouse, by 300 pixels, which shows that the mouse position decides.
  input.mouse = {p.x + 2, p.y};
  auto t = hud::hover::build_hover_tooltip(s, ctx, std::nullopt, test::ground(-3000, 2000));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->title, s.world.defs->unit(refinery).name + " (last seen)");
  EXPECT_EQ(t->note, "Enemy · P1 · Refinery");
  EXPECT_EQ(t->tint, palette::kAlarm);
  EXPECT_TRUE(t->body.starts_with("Under the fog: this is where you last saw it"));
  // Far from it, the ground below speaks instead (here: nothing).
  input.mouse = {p.x + 300, p.y};
  t = hud::hover::build_hover_tooltip(s, ctx, std::nullopt, test::ground(-3000, 2000));
  EXPECT_FALSE(t);
}

TEST_F(HoverTooltipTest, PictureShowsEachBoxInItsSubjectsColours) {
  const EntityId ship = test::put(s, kLightCat, 0, 0, 0);
  // Nine kills add the veteran line, so the drawn box has a longer body than a new ship's.
  s.world.entity_mut(ship)->kills = 9;
  UiBatch ui;
  const frame::HudLayout layout = frame::hud_layout(1920, 1080);
  // Each box beside its own mouse position: the ship's, then the planet's to its right.
  struct Box {
    frame::Tooltip tip;
    frame::InputState at;
    frame::Rect rect;
  };
  Box boxes[] = {{*of_unit(ship), test::mouse_at(10, 60), {}},
                 {*at_ground(8000, 0), test::mouse_at(340, 60), {}}};
  for (Box& b : boxes) {
    frame::draw_tooltip(ui, b.at, layout, {1920, 1080}, b.tip, 1.0f);
    const float h = frame::tooltip_height(ui, b.tip, 1.0f);
    // The origin is worked out from the same tooltip, mouse and layout that were drawn, so the
    // rectangle covers the box in the picture and not a guessed area.
    const auto [x, y] = frame::tooltip_origin(b.tip, h, b.at.mouse[0], b.at.mouse[1], layout, 1920);
    b.rect = {x, y, frame::tooltip_width(b.tip, 1.0f), h};
  }
  test::save_picture(ui, 700, 420, "hover_tooltips");
  const test::Picture p(ui, 700, 420);
  const frame::Rect& unit = boxes[0].rect;
  const frame::Rect& planet = boxes[1].rect;
  // The colour checks below also look for colours that must be absent; if the boxes overlapped,
  // one could show the other's and the result would mean nothing.
  ASSERT_LE(unit.right(), planet.x) << "the two boxes side by side";
  constexpr Rgba kBoxFill{0.0033f, 0.0052f, 0.008f, 0.95f};
  for (const frame::Rect& r : {unit, planet}) {
    EXPECT_TRUE(p.shows(r, kBoxFill));
    EXPECT_TRUE(p.shows(r, palette::kDim));   // the note: owner and class, or the body's kind
    EXPECT_TRUE(p.shows(r, palette::kText));  // figures and body text
  }
  // One's own ship: its title in green and a full hull bar at the green end of the ramp.
  EXPECT_TRUE(p.shows(unit, palette::kSuccess));
  EXPECT_TRUE(p.shows(unit, ui::ramp_color(1.0f)));
  EXPECT_FALSE(p.shows(unit, palette::kOre));
  // The planet: its stocks as ore and gas bars, and no owner's colour.
  EXPECT_TRUE(p.shows(planet, palette::kOre));
  EXPECT_TRUE(p.shows(planet, palette::kGas));
  EXPECT_FALSE(p.shows(planet, palette::kSuccess));
  // A planet has no hull bar, so the colour of a full one must not turn up in its box.
  EXPECT_FALSE(p.shows(planet, ui::ramp_color(1.0f)));
}

}  // namespace
}  // namespace qv
