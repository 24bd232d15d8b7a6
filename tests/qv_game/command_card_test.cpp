// The command card: geometry and letters, the choice of face, the builder and action faces, the
// mission lock, the shortfall text, the cap on buildables and the Ctrl guard on slot letters.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "card_fixtures.h"
#include "qv_data/campaign/campaign.h"
#include "qv_sim/tech.h"

namespace qv {
namespace {

using frame::Key;

// The numbers index world.players and are also passed as the owner when a unit is spawned.
constexpr std::uint8_t kLocal = 0, kEnemy = 1;

// The title comes from the campaign data, so a renamed mission does not break the expected text.
// An index past the end throws from at() instead of reading out of bounds.
std::string campaign_title(std::size_t index) { return campaign::default_campaign().at(index).title; }

// Tests spawn units with add(), put their ids in the selection, then draw one frame with or
// without a click or key. Results are read from three places: orders in s.pending, the armed mode
// in play_ui.targeting, and what was drawn into ui.
class CommandCardTest : public test::CardTest {
 protected:
  // The faction picks the definition but does not touch the owning player, so a test that needs
  // both to agree must set the player's faction itself.
  EntityId add(std::uint8_t category, std::uint8_t owner = kLocal, std::uint8_t faction = 0) {
    return s.world.spawn(test::def_of(category, faction), owner, 0, {}, {});
  }
  // Replaces the whole selection and keeps the given order. Nothing is filtered here, so enemy and
  // dead ids reach the card as they are.
  void select(std::vector<EntityId> ids) { s.selection = std::move(ids); }
  // A click is a hover with the button pressed, so the same call yields the tooltip and any effect
  // of the click.
  std::optional<frame::Tooltip> click(std::size_t i, bool shift = false) {
    return hover(i, true, shift);
  }
  // The label is centred across the slot, 18 px above its bottom edge: for slot 0 that is x = 1480
  // + 41 = 1521. The colour must match as well, so a greyed label is not found unless
  // palette::kDim is passed.
  bool label_in_slot(std::size_t i, std::string_view label, const Rgba& colour = palette::kText) {
    const frame::Rect r = slot(i);
    return test::centred_text_drawn(ui, r.x + 0.5f * r.w, r.y + r.h - 18, 12.5f, colour, label);
  }
  // The letter sits in the slot's top left corner. Its colour tells a usable button (kAccent) from
  // a locked one (kDim).
  bool badge(std::size_t i, std::string_view letter, const Rgba& colour) {
    const frame::Rect r = slot(i);
    return test::centred_text_drawn(ui, r.x + 9, r.y + 2.5f, 11, colour, letter);
  }
  // With no hints the result is an empty string, because back() on an empty container is
  // undefined.
  std::string last_hint() const { return s.hints.empty() ? "" : s.hints.back().text; }
  // Swaps in a copy of the definitions that the test may change.
  Defs& own_defs() {
    // The returned reference stays valid because the session's pointers share ownership of the
    // copy.
    auto copy = std::make_shared<Defs>(*s.world.defs);
    Defs& ref = *copy;
    // Both pointers must change together, or the world and the session would read different
    // definitions.
    s.world.defs = copy;
    s.defs = copy;
    return ref;
  }
};

// Slots are numbered row by row, five to a row. The cases take the first and last slot of each
// row, which pins the column step, the row step and where each row's letters start.
TEST_F(CommandCardTest, SlotGeometryAndLetters) {
  // command = (1474, 867, 438, 204): cells of 82 x 61.33 with 4 px gaps, 6 px in.
  const float ch = (204.0f - 20) / 3;
  struct Case {
    std::size_t slot;
    float x, y;
    std::string_view letter;
    Key key;
  };
  // A column step is 82 + 4 = 86 px, so the fifth column starts at 1480 + 344 = 1824. A row step
  // is 61.33 + 4, so the second row starts near 938.33.
  const Case cases[] = {{0, 1480, 873, "Q", Key::Q},           {4, 1480 + 4 * 86, 873, "T", Key::T},
                        {5, 1480, 873 + ch + 4, "Y", Key::Y},  {9, 1824, 873 + ch + 4, "P", Key::P},
                        {10, 1480, 873 + 2 * (ch + 4), "Z", Key::Z},
                        {14, 1824, 873 + 2 * (ch + 4), "B", Key::B}};
  for (const Case& c : cases) {
    const frame::Rect r = slot(c.slot);
    EXPECT_FLOAT_EQ(r.x, c.x) << c.slot;
    // Row heights are thirds of 184 px and have no exact float value, hence a tolerance instead of
    // equality.
    EXPECT_NEAR(r.y, c.y, 1e-3f) << c.slot;
    EXPECT_FLOAT_EQ(r.w, 82);
    EXPECT_NEAR(r.h, ch, 1e-4f);
    EXPECT_EQ(hud::slot_letter(c.slot), c.letter);
    EXPECT_EQ(hud::slot_key(c.slot), c.key);
  }
  // The bottom-right slot ends 8 px inside the card's right edge.
  EXPECT_FLOAT_EQ(slot(14).right(), layout.command.right() - 6);
}

TEST_F(CommandCardTest, NothingOwnSelectedLeavesOnlyTheEmptyGrid) {
  // Drawn before any unit is selected, this batch is the reference for a card with nothing on it.
  UiBatch empty_grid;
  {
    frame::InputState in = test::mouse_at(5, 5);
    hud::draw_command_card(s, play_ui, ctx, empty_grid, layout);
  }
  const EntityId enemy = add(static_cast<std::uint8_t>(UnitCategory::Light), kEnemy);
  const EntityId gone = add(static_cast<std::uint8_t>(UnitCategory::Light));
  // The unit is marked dead but its id stays in the selection, as with a ship lost while selected.
  s.world.entity_mut(gone)->alive = false;
  for (const auto& sel : {std::vector<EntityId>{}, std::vector{enemy}, std::vector{gone, enemy}}) {
    select(sel);
    EXPECT_FALSE(click(0));
    // The reference was drawn with the pointer far away, while this frame clicks slot 0. Equal
    // counts therefore also show that an empty slot draws nothing extra under the pointer.
    EXPECT_EQ(ui.vertices.size(), empty_grid.vertices.size());
    EXPECT_TRUE(s.pending.empty());
    EXPECT_EQ(play_ui.targeting, control::Targeting::None);
  }
}

// The three faces are told apart by what they draw: Salvage in the corner means builder,
// Attack-move in slot 0 means action, and an ore cost in slot 0 means builder or platform.
TEST_F(CommandCardTest, FaceFollowsTheSelection) {
  const EntityId builder = add(static_cast<std::uint8_t>(UnitCategory::Builder));
  const EntityId builder2 = add(static_cast<std::uint8_t>(UnitCategory::Builder));
  const EntityId light = add(static_cast<std::uint8_t>(UnitCategory::Light));
  const EntityId yard = add(static_cast<std::uint8_t>(UnitCategory::LightYard));
  const EntityId enemy = add(static_cast<std::uint8_t>(UnitCategory::Light), kEnemy);
  enum Face { kBuilder, kAction, kPlatform };
  struct Case {
    std::vector<EntityId> sel;
    Face face;
  };
  // Builders alone give the builder face, but one ship among them, or beside a yard, turns it into
  // the action face. Enemies do not count even when listed first, as in {enemy, yard}.
  const Case cases[] = {{{builder}, kBuilder},          {{builder, builder2}, kBuilder},
                        {{builder, enemy}, kBuilder},    // the enemy is not ours: dropped
                        {{builder, light}, kAction},     {{yard, light}, kAction},
                        {{yard}, kPlatform},             {{enemy, yard}, kPlatform}};
  for (const Case& c : cases) {
    select(c.sel);
    draw(test::mouse_at(5, 5));
    EXPECT_EQ(label_in_slot(14, "Salvage"), c.face == kBuilder) << c.face;
    EXPECT_EQ(label_in_slot(0, "Attack-move"), c.face == kAction) << c.face;
    // A yard's first ship shows its cost line in the first slot.
    EXPECT_EQ(test::colour_in(ui, palette::kOre, slot(0).x, slot(0).y, slot(0).right(),
                              slot(0).bottom()),
              c.face != kAction)
        << c.face;
  }
}

// Every faction's faces do what their buttons say, through the session's queue or its targeting.
TEST_F(CommandCardTest, EachFaceOfEachFactionIssuesItsOrder) {
  // Units from earlier passes stay in the world. They do no harm because the card works from the
  // selection, which each step replaces.
  for (std::uint8_t f = 0; f < s.world.defs->factions.size(); ++f) {
    SCOPED_TRACE(fmt::format("faction {}", f));
    // Keeps the local player in step with the faction of the units spawned for it in this pass.
    s.world.players[kLocal].faction = f;
    const UnitDef& builder_def = s.world.defs->unit(test::def_of(0, f));

    // Builder face: a platform to place, then Salvage.
    select({add(0, kLocal, f)});
    // Targeting outlives a click and still holds the last mode of the previous pass, so it is
    // cleared to make sure this click is what sets it.
    play_ui.targeting = control::Targeting::None;
    click(0);
    EXPECT_EQ(play_ui.targeting, control::Targeting::Place);
    EXPECT_EQ(play_ui.pending_platform, builder_def.buildable.at(0));
    click(hud::kCornerSlot);
    EXPECT_EQ(play_ui.targeting, control::Targeting::Salvage);
    // Place and Salvage arm a mode that waits for a target, so no order is queued yet.
    EXPECT_TRUE(s.pending.empty());

    // Light yard: its first ship.
    const EntityId yard = add(static_cast<std::uint8_t>(UnitCategory::LightYard), kLocal, f);
    select({yard});
    click(0);
    // The expected ship is read from the yard's own definition, because its number differs with
    // the faction's data.
    const std::uint16_t first_ship = s.world.defs->unit(test::def_of(13, f)).buildable.at(0);
    ASSERT_EQ(s.pending.size(), 1u);
    EXPECT_EQ(s.pending[0].kind, CommandKind(cmd::Queue{first_ship}));
    EXPECT_EQ(s.pending[0].units, std::vector{yard});

    // Tech lab: the third line.
    const EntityId lab = add(static_cast<std::uint8_t>(UnitCategory::TechLab), kLocal, f);
    select({lab});
    click(2);
    ASSERT_EQ(s.pending.size(), 1u);
    // The slot index is the research line: slot 2 gives Research{2}.
    EXPECT_EQ(s.pending[0].kind, CommandKind(cmd::Research{2}));
    EXPECT_EQ(s.pending[0].units, std::vector{lab});

    // Sensor platform: the sweep.
    select({add(static_cast<std::uint8_t>(UnitCategory::Sensor), kLocal, f)});
    // Salvage is still armed from the builder step, and would hide whether the sweep button works.
    play_ui.targeting = control::Targeting::None;
    click(0);
    EXPECT_EQ(play_ui.targeting, control::Targeting::Sweep);

    // Warships: attack-move, stop, hold; the heavy warship's ability and admiral.
    const EntityId heavy = add(static_cast<std::uint8_t>(UnitCategory::Heavy), kLocal, f);
    const EntityId light = add(static_cast<std::uint8_t>(UnitCategory::Light), kLocal, f);
    const EntityId enemy = add(static_cast<std::uint8_t>(UnitCategory::Light), kEnemy);
    select({light, heavy, enemy});
    play_ui.targeting = control::Targeting::None;
    click(0);
    EXPECT_EQ(play_ui.targeting, control::Targeting::AttackMove);
    click(1);
    ASSERT_EQ(s.pending.size(), 1u);
    EXPECT_EQ(s.pending[0].kind, CommandKind(cmd::Stop{}));
    EXPECT_EQ(s.pending[0].units, s.selection);  // the whole selection, the enemy too
    click(2);
    // The count is one again, so the Stop order from the click before must be gone from the queue
    // by now.
    ASSERT_EQ(s.pending.size(), 1u);
    EXPECT_EQ(s.pending[0].kind, CommandKind(cmd::Hold{}));

    // Zero means the ship has no ability. Entries after Hold are packed without gaps, so Admiral
    // is in slot 4 behind an ability and moves up to slot 3 without one.
    const std::uint8_t ability = s.world.defs->unit(test::def_of(7, f)).ability;
    select({heavy});
    if (ability != 0) {
      click(3);
      ASSERT_EQ(s.pending.size(), 1u);
      EXPECT_EQ(s.pending[0].kind, CommandKind(cmd::Ability{}));
      EXPECT_EQ(s.pending[0].units, std::vector{heavy});
    }
    click(ability != 0 ? 4 : 3);
    ASSERT_EQ(s.pending.size(), 1u);
    EXPECT_EQ(s.pending[0].kind, CommandKind(cmd::Admiral{}));
    EXPECT_EQ(s.pending[0].units, std::vector{heavy});
  }
}

// A lock must stop both ways of pressing the button, while the tooltip still names the platform
// and tells when it arrives.
TEST_F(CommandCardTest, LockedBuildButtonShowsTheLockAndIgnoresClicksAndItsLetter) {
  const UnitDef& builder = s.world.defs->unit(test::def_of(0));
  // Allow everything but the first buildable (the hub).
  std::vector<std::uint8_t> allowed;
  // The allowed list names what may be built, so locking one category means listing all the
  // others.
  for (std::uint8_t c = 0; c < kUnitCategoryCount; ++c) {
    if (c != UnitCategory::Hub) allowed.push_back(c);
  }
  s.world.players[kLocal].allowed = allowed;
  select({add(0)});

  click(0);
  EXPECT_EQ(play_ui.targeting, control::Targeting::None);
  key(Key::Q);
  EXPECT_EQ(play_ui.targeting, control::Targeting::None);
  const auto tip = hover(0);
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->title, s.world.defs->unit(builder.buildable[0]).name);
  EXPECT_EQ(tip->note, "Locked");
  // Missions are numbered from 1 in the text but from 0 in the campaign list, so mission 1 goes
  // with index 0.
  EXPECT_EQ(tip->warning, "Arrives in mission 1: " + campaign_title(0) + ".");
  EXPECT_TRUE(s.pending.empty());
  // The veil and the padlock's metal over the first slot, dim letter badge.
  const frame::Rect r = slot(0);
  // The search is kept to the slot's top left 3 x 3 px, where the veil covers the card but the
  // padlock is not expected.
  EXPECT_TRUE(test::colour_in(ui, {0, 0, 0, 0.45f}, r.x, r.y, r.x + 3, r.y + 3));
  EXPECT_TRUE(test::colour_in(ui, {0.75f, 0.78f, 0.82f, 0.95f}, r.x, r.y, r.right(), r.bottom()));
  EXPECT_TRUE(badge(0, "Q", palette::kDim));
  // The next button is allowed and works.
  key(Key::W);
  // W belongs to slot 1, so the lock on slot 0 neither moves the other buttons nor disables them.
  EXPECT_EQ(play_ui.targeting, control::Targeting::Place);
  EXPECT_EQ(play_ui.pending_platform, builder.buildable[1]);
}

TEST_F(CommandCardTest, BuilderButtonsExplainAndStartPlacementEvenWhenShort) {
  const UnitDef& builder = s.world.defs->unit(test::def_of(0));
  select({add(0)});
  Player& me = s.world.players[kLocal];
  // Fixed keeps 16 fractional bits, so 58982 / 65536 is about 0.9. The fraction is there to show
  // that a part of a unit does not count as stock.
  me.ore = Fixed::from_raw(Fixed::from_int(100).raw + 58982);  // 100.9
  me.gas = Fixed::from_int(5000);

  struct Case {
    std::size_t slot;
    std::uint8_t category;
    std::string_view placement;
  };
  // The slot is also the index into the builder's buildable list. The three cases cover the three
  // placement texts: orbit, open space and wormhole.
  const Case cases[] = {{0, 10, "Place in a planet's orbit."},  // hub
                        {6, 16, "Place anywhere in open space."},  // sensor
                        {10, 20, "Place on a wormhole."}};         // gate
  for (const Case& c : cases) {
    const UnitDef& def = s.world.defs->unit(builder.buildable[c.slot]);
    ASSERT_EQ(def.category, c.category);
    const auto tip = hover(c.slot);
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->title, def.name);
    // Twenty ticks make one second of game time.
    EXPECT_EQ(tip->note, fmt::format("{} s", def.build_ticks / 20));
    EXPECT_EQ(tip->body, def.description + "\n" + std::string(c.placement));
    EXPECT_EQ(tip->cost, hud::cost_of(def));
    // The expected text comes from the same function, so this checks that the tooltip passes on
    // the right cost and stock. The wording itself is pinned by the ShortfallText test.
    EXPECT_EQ(tip->warning, hud::shortfall_text(hud::cost_of(def), {me.ore, me.gas, me.crew}));
    EXPECT_TRUE(badge(c.slot, hud::slot_letter(c.slot), palette::kAccent));
  }
  // A refinery (160 ore) against 100.9 ore: placement starts and the hint says what is missing.
  ASSERT_EQ(s.world.defs->unit(builder.buildable[1]).ore_cost, 160u);
  key(Key::W);
  EXPECT_EQ(play_ui.targeting, control::Targeting::Place);
  EXPECT_EQ(play_ui.pending_platform, builder.buildable[1]);
  // The stock of 100.9 counts as 100, and 160 - 100 = 60.
  EXPECT_EQ(last_hint(), "Need 60 ore more.");
  // The active placement lights its button; the Salvage tooltip names the order button.
  EXPECT_TRUE(test::colour_in(ui, palette::kAccent, slot(1).x, slot(1).y, slot(1).right(),
                              slot(1).bottom()));
  // With orders on the right button, the Salvage text must say Right-click.
  ctx.left_click_orders = false;
  const auto salvage = hover(hud::kCornerSlot);
  ASSERT_TRUE(salvage);
  EXPECT_EQ(salvage->title, "Salvage");
  EXPECT_EQ(salvage->note, "B");
  EXPECT_TRUE(salvage->body.starts_with("Then Right-click one of your ships or platforms"));
}

TEST(ShortfallText, NamesWhatIsMissingInWholeUnits) {
  // Scales by 2^16 to the raw form of Fixed. The cast drops what lies below 1/65536, which is too
  // little to change any case here.
  const auto f = [](double v) { return Fixed::from_raw(static_cast<std::int64_t>(v * 65536)); };
  struct Case {
    hud::Cost cost;
    hud::Stock stock;
    std::optional<std::string> text;
  };
  // Stock is rounded down before it is compared: 99.99 ore counts as 99, so a cost of 100 lacks 1.
  // Resources that suffice are left out of the sentence, like the 25 crew against 20. A crew debt
  // of -2.5 becomes -3, and 5 + 3 = 8. When nothing is missing there is no text at all, not an
  // empty one.
  const Case cases[] = {
      {{120, 0, 0}, {f(100.9), f(0), f(0)}, "Need 20 ore more."},
      {{100, 50, 20}, {f(99.99), f(0), f(25)}, "Need 1 ore, 50 gas more."},
      {{0, 0, 5}, {f(0), f(0), f(-2.5)}, "Need 8 crew more."},  // a debt rounds down
      {{100, 100, 100}, {f(100), f(100), f(100)}, std::nullopt},
      {{0, 0, 0}, {f(0), f(0), f(0)}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(hud::shortfall_text(c.cost, c.stock), c.text);
}

// The card has 15 slots and Salvage holds the last, index 14, so at most 14 buildables fit. A
// fifteenth would share that slot and its letter B.
TEST_F(CommandCardTest, FifteenthBuildableIsLeftOffSoSalvageFiresAlone) {
  Defs& defs = own_defs();
  // The list belongs to this test's private copy, so the added entries do not reach other users of
  // the definitions.
  std::vector<std::uint16_t>& list = defs.units[test::def_of(0)].buildable;
  list.push_back(test::def_of(static_cast<std::uint8_t>(UnitCategory::Hub)));
  list.push_back(test::def_of(static_cast<std::uint8_t>(UnitCategory::Refinery)));
  list.push_back(test::def_of(static_cast<std::uint8_t>(UnitCategory::Habitat)));
  // Guards the premise: the three additions must bring the list to exactly one more than fits.
  ASSERT_EQ(list.size(), 15u);
  select({add(0)});

  // Slot 13 (V) still places the fourteenth.
  key(Key::V);
  EXPECT_EQ(play_ui.targeting, control::Targeting::Place);
  EXPECT_EQ(play_ui.pending_platform, list[13]);
  // A click and the B key on the corner only salvage.
  for (int pass = 0; pass < 2; ++pass) {
    play_ui.targeting = control::Targeting::None;
    // Zero marks that no platform is pending, so a fifteenth buildable that still fired would show
    // up as a non-zero value.
    play_ui.pending_platform = 0;
    const auto tip = pass == 0 ? click(hud::kCornerSlot) : key(Key::B);
    EXPECT_EQ(play_ui.targeting, control::Targeting::Salvage);
    EXPECT_EQ(play_ui.pending_platform, 0);
    EXPECT_TRUE(s.hints.empty());
    if (pass == 0) {
      ASSERT_TRUE(tip);
      EXPECT_EQ(tip->title, "Salvage");
    }
  }
  // No cost line in the corner: nothing but Salvage is drawn there.
  const frame::Rect r = slot(hud::kCornerSlot);
  EXPECT_FALSE(test::colour_in(ui, palette::kOre, r.x, r.y, r.right(), r.bottom()));
}

// Each key is pressed with Ctrl first and then without. The plain press proves that the key does
// something for that unit, so the silence under Ctrl means something.
TEST_F(CommandCardTest, CtrlTurnsSlotLettersOff) {
  const EntityId builder = add(0);
  const EntityId yard = add(static_cast<std::uint8_t>(UnitCategory::LightYard));
  const EntityId heavy = add(static_cast<std::uint8_t>(UnitCategory::Heavy));
  const EntityId sensor = add(static_cast<std::uint8_t>(UnitCategory::Sensor));
  struct Case {
    EntityId unit;
    Key key;
  };
  // Action and sensor letters do not follow the slot: the sweep is clicked in slot 0 but answers
  // to V, and Admiral in slot 4 answers to G instead of T.
  const Case cases[] = {{builder, Key::Q}, {builder, Key::B}, {yard, Key::Q},
                        {builder, Key::P}, {yard, Key::T},    {heavy, Key::F},   {heavy, Key::G},
                        {sensor, Key::V}};
  for (const Case& c : cases) {
    select({c.unit});
    // Cleared for each case because the plain press of the case before may have left a mode armed.
    play_ui.targeting = control::Targeting::None;
    key(c.key, true);
    EXPECT_TRUE(s.pending.empty()) << frame::code(c.key);
    EXPECT_EQ(play_ui.targeting, control::Targeting::None) << frame::code(c.key);
    key(c.key, false);
    // Some buttons queue an order at once and others wait for a target, so either result counts as
    // a reaction.
    EXPECT_TRUE(!s.pending.empty() || play_ui.targeting != control::Targeting::None)
        << frame::code(c.key);
  }
}

TEST_F(CommandCardTest, ActionFaceEntriesAndCountLine) {
  const EntityId a = add(static_cast<std::uint8_t>(UnitCategory::Light));
  const EntityId b = add(static_cast<std::uint8_t>(UnitCategory::Light));
  const EntityId c = add(static_cast<std::uint8_t>(UnitCategory::Light));
  const EntityId tender = add(static_cast<std::uint8_t>(UnitCategory::Supply));
  const EntityId builder = add(0);
  // The tender and the builder count as selected but not as warships, which gives 5 and 3 in the
  // count line.
  select({a, b, tender, c, builder});
  draw(test::mouse_at(5, 5));
  const char* labels[] = {"Attack-move", "Stop", "Hold", "Escort"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(label_in_slot(i, labels[i])) << labels[i];
  EXPECT_TRUE(badge(0, "A", palette::kAccent));
  EXPECT_TRUE(badge(1, "S", palette::kAccent));
  EXPECT_TRUE(badge(2, "H", palette::kAccent));
  // With no heavy hull there is neither ability nor Admiral, so slot 4 must hold no text.
  EXPECT_FALSE(test::colour_in(ui, palette::kText, slot(4).x, slot(4).y, slot(4).right(),
                               slot(4).bottom()));
  EXPECT_TRUE(test::right_text_drawn(ui, layout.command.right() - 12,
                                     layout.command.bottom() - 22, 13, palette::kDim,
                                     "5 selected \u00b7 3 warships"));

  // Escort only explains itself, naming the order button.
  for (const bool left : {true, false}) {
    ctx.left_click_orders = left;
    const auto tip = click(3);
    EXPECT_TRUE(s.pending.empty());
    EXPECT_EQ(last_hint(), fmt::format("{} a friendly ship to escort it",
                                       left ? "Left-click" : "Right-click"));
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->title, "Escort");
  }
  struct Tip {
    std::size_t slot;
    const char* title;
    const char* body;
  };
  const Tip tips[] = {{0, "Attack-move", "Move to a point, engaging every enemy met on the way."},
                      {1, "Stop", "Cancel all orders."},
                      {2, "Hold position", "Stay put and fire at anything in range."}};
  for (const Tip& t : tips) {
    const auto tip = hover(t.slot);
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->title, t.title);
    EXPECT_EQ(tip->body, t.body);
  }
  // A, S and H are the play screen's keys, not the card's.
  key(Key::S);
  EXPECT_TRUE(s.pending.empty());
}

// The button follows the caster with the least time left, since one ready ship is enough to cast.
TEST_F(CommandCardTest, AbilityRechargeTakesTheReadiestCaster) {
  const EntityId h1 = add(static_cast<std::uint8_t>(UnitCategory::Heavy));  // Nova Burst
  const EntityId h2 = add(static_cast<std::uint8_t>(UnitCategory::Heavy));
  const EntityId capital = add(static_cast<std::uint8_t>(UnitCategory::Capital));  // Field Repair
  ASSERT_EQ(s.world.def_of(*s.world.entity(h1)).ability, 1);
  const std::uint32_t full = tech::ability_recharge(1);
  ASSERT_EQ(full, 500u);
  // The capital ship between the two heavies has another ability. The button takes the one found
  // first, Nova Burst, and the capital must be left out of the order.
  select({h1, capital, h2});
  struct Case {
    std::uint32_t c1, c2;
    bool enabled;
    std::optional<std::string> warning;
  };
  // The seconds shown are whole seconds plus one: 100 / 20 + 1 = 6, and 19 / 20 + 1 = 1. So the
  // text does not reach 0 s while the button is still disabled.
  const Case cases[] = {{100, 0, true, std::nullopt}, {100, 250, false, "Recharging: 6 s"},
                        {19, 400, false, "Recharging: 1 s"}};
  for (const Case& c : cases) {
    s.world.entity_mut(h1)->ability_cooldown = c.c1;
    s.world.entity_mut(h2)->ability_cooldown = c.c2;
    const auto tip = click(3);
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->title, "Nova Burst");
    EXPECT_EQ(tip->body, "Damages every enemy within 1.5 range. Uses 30% supply.");
    EXPECT_EQ(tip->warning, c.warning);
    EXPECT_TRUE(label_in_slot(3, "Nova Burst", c.enabled ? palette::kText : palette::kDim));
    const frame::Rect r = slot(3);
    // The bar grows as the recharge runs out. At 100 of 500 ticks left it is 74 * 0.8 = 59.2 px
    // wide.
    const float width = (r.w - 8) * (1 - static_cast<float>(std::min(c.c1, c.c2)) / full);
    UiBatch bar;
    ui::fill_rect(bar, r.x + 4, r.y + r.h - 6, width, 3, palette::kAccent);
    // The expected bar is drawn into a batch of its own and searched for in the card. A ready
    // ability must not show even a full bar.
    EXPECT_EQ(test::holds_drawing(ui, bar), !c.enabled);
    if (c.enabled) {
      // Only the members with the found ability cast it, in selection order.
      ASSERT_EQ(s.pending.size(), 1u);
      EXPECT_EQ(s.pending[0].units, (std::vector{h1, h2}));
    } else {
      EXPECT_TRUE(s.pending.empty());
    }
  }
  // The F key casts whatever the recharge.
  key(Key::F);
  // The cooldowns of the last case, 19 and 400, still stand, so the same state that blocks the
  // click lets the key through.
  ASSERT_EQ(s.pending.size(), 1u);
  EXPECT_EQ(s.pending[0].kind, CommandKind(cmd::Ability{}));
}

// The button needs exactly one selected ship, of a heavy enough hull, that is not an admiral
// already.
TEST_F(CommandCardTest, AdmiralOnlyForOneHeavyHullNotYetAnAdmiral) {
  const EntityId capital = add(static_cast<std::uint8_t>(UnitCategory::Capital));
  const EntityId line = add(static_cast<std::uint8_t>(UnitCategory::Line));
  const EntityId heavy = add(static_cast<std::uint8_t>(UnitCategory::Heavy));
  Player& me = s.world.players[kLocal];
  // The price is 300 ore, so 250 leaves the 50 named in the warning.
  me.ore = Fixed::from_int(250);
  // Capital: Field Repair in slot 3, Admiral in 4 with its price and what is missing.
  select({capital});
  auto tip = hover(4);
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->title, "Make admiral");
  EXPECT_EQ(tip->cost, (hud::Cost{300, 300, 150}));
  EXPECT_EQ(tip->body,
            "Ships within 3.5 range: +15% damage, +10% speed, -20% supply use. Up to 3 admirals.");
  EXPECT_EQ(tip->warning, "Need 50 ore more.");
  EXPECT_TRUE(badge(4, "G", palette::kAccent));
  key(Key::G);
  // The shortage warns but does not block: the order is queued although 50 ore are missing.
  ASSERT_EQ(s.pending.size(), 1u);
  EXPECT_EQ(s.pending[0].kind, CommandKind(cmd::Admiral{}));

  struct Case {
    std::vector<EntityId> sel;
  };
  s.world.entity_mut(capital)->admiral = true;
  // One selection for each reason to hide the button: already an admiral, too light a hull, and
  // more than one ship.
  const Case none[] = {{{capital}}, {{line}}, {{heavy, line}}};
  for (const Case& c : none) {
    select(c.sel);
    key(Key::G);
    EXPECT_TRUE(s.pending.empty());
    draw(test::mouse_at(5, 5));
    // Slots 3 to 5 are searched because the button's place depends on whether an ability stands
    // before it.
    for (std::size_t i = 3; i < 6; ++i) EXPECT_FALSE(label_in_slot(i, "Admiral"));
  }
}

}  // namespace
}  // namespace qv
