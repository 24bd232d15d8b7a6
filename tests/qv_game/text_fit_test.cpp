// Text stays inside its card or panel: every HUD panel of the match screen and every requisition
// card, at 1600 x 900 and at 800 x 600, measured from the glyphs each one records in its batch
// against the boxes it draws, with the longest texts the game has to show in them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "hud_fixtures.h"
#include "play_fixtures.h"
#include "qv_data/campaign/campaign.h"
#include "qv_game/campaign/requisition.h"
#include "qv_game/hud/alerts.h"
#include "qv_game/hud/command_card.h"
#include "qv_game/hud/groups_strip.h"
#include "qv_game/hud/minimap.h"
#include "qv_game/hud/mission_panels.h"
#include "qv_game/hud/powers_panel.h"
#include "qv_game/hud/resource_bar.h"
#include "qv_game/hud/sector_map.h"
#include "qv_game/hud/selection_panel.h"
#include "qv_game/hud/systems_list.h"
#include "text_boxes.h"

namespace qv {
namespace {

using test::kBuilderCat, test::kLightCat, test::kCapitalCat, test::kHubCat, test::kTechLabCat,
      test::kSensorCat;

struct Size {
  float w, h;
};
constexpr Size kSizes[] = {{1600, 900}, {800, 600}};

// The n longest of a list of texts, longest first.
std::vector<std::string> longest(std::set<std::string> texts, std::size_t n) {
  std::vector<std::string> list(texts.begin(), texts.end());
  std::stable_sort(list.begin(), list.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  list.resize(std::min(n, list.size()));
  return list;
}

// Every objective and every spoken line of the campaign, with all its branches.
struct CampaignTexts {
  std::set<std::string> objectives, lines;
  CampaignTexts() {
    for (const Mission& m : campaign::all_mission_variants()) {
      for (const Objective& o : m.objectives) objectives.insert(o.text);
      for (const Trigger& t : m.triggers) {
        for (const TriggerAction& a : t.actions) {
          if (const auto* say = std::get_if<action::Say>(&a.kind)) lines.insert(say->text);
        }
      }
    }
  }
};
const CampaignTexts& campaign_texts() {
  static const CampaignTexts texts;
  return texts;
}

class TextFit : public testing::Test {
 protected:
  void SetUp() override {
    Player& me = s.world.players[0];
    me.ore = me.gas = me.crew = Fixed::from_int(99999);
    me.command_cap = 200;
    s.world.map.systems[0].name = "Kessarine Reach";
    s.world.map.systems[1].name = "Vela Anchorage";
    // At the sector map's two edges.
    s.world.map.systems[0].pos = Vec2::from_int(-125, 0);
    s.world.map.systems[1].pos = Vec2::from_int(125, 0);
  }
  using Boxes = std::function<std::vector<frame::Rect>(UiBatch&, const frame::HudLayout&)>;
  // One panel drawn alone in a w x h window; the faults of its text against its boxes, and
  // against the boxes inside it (its buttons) that text must not run across.
  std::vector<std::string> faults(Size size,
                                  const std::function<void(UiBatch&, frame::Context&,
                                                           const frame::HudLayout&)>& draw,
                                  const Boxes& boxes, const Boxes& inner = {}) {
    frame::InputState input = test::mouse_at(-50, -50);
    frame::Context ctx{input, {size.w, size.h}};
    ctx.portraits = &faces;
    const frame::HudLayout layout = frame::hud_layout(size.w, size.h);
    UiBatch ui;
    draw(ui, ctx, layout);
    if (test::text_runs(ui).empty()) return {"no text drawn"};
    return test::text_faults(ui, boxes(ui, layout),
                             inner ? inner(ui, layout) : std::vector<frame::Rect>{});
  }

  Session s = test::play_session();
  control::PlayUi play_ui;
  // Long commanders' names, and a face for every speaker.
  frame::Portraits faces{
      .commander_name = [](const frame::CommanderRequest&) {
        return std::string("Commodore Ysolde Varnakov-Thiel");
      },
      .draw_commander = [](UiBatch&, const frame::CommanderRequest&, float, float, float, float,
                           float) {},
      .has_face = [](std::string_view) { return true; },
      .draw_face = [](UiBatch&, std::string_view, std::string_view, float, float, float, float,
                      float, float) {}};
};

// Reports every fault of one panel at one window size at once.
#define EXPECT_FITS(faults_expr, what, size)                                           \
  do {                                                                                 \
    const std::vector<std::string> found = (faults_expr);                              \
    EXPECT_TRUE(found.empty()) << what << " at " << (size).w << " x " << (size).h       \
                               << ":\n" << testing::PrintToString(found);               \
  } while (false)

TEST_F(TextFit, MissionPanels) {
  MissionState mission;
  for (const std::string& text : longest(campaign_texts().objectives, 5)) {
    mission.objectives.push_back({text, {}, true});
  }
  s.world.mission = mission;
  for (const std::string& text : longest(campaign_texts().lines, 3)) {
    s.add_transmission("Admiral Voss", text);
  }
  for (const Size size : kSizes) {
    EXPECT_FITS(faults(
                    size,
                    [&](UiBatch& ui, frame::Context&, const frame::HudLayout& l) {
                      hud::draw_objectives(s, ui, l, size.w);
                    },
                    [&](UiBatch& ui, const frame::HudLayout& l) {
                      return std::vector<frame::Rect>{*hud::objectives_panel(s, ui, l, size.w)};
                    }),
                "objectives", size);
    EXPECT_FITS(faults(
                    size,
                    [&](UiBatch& ui, frame::Context& ctx, const frame::HudLayout& l) {
                      hud::draw_transmissions(s, ctx.portraits, ui, l, size.w);
                    },
                    [&](UiBatch& ui, const frame::HudLayout& l) {
                      return hud::transmission_panels(s, &faces, ui, l, size.w);
                    }),
                "transmissions", size);
  }
}

// The panels of the top of the screen: the resource bar with large stocks, the systems list, the
// alert cards with the longest messages the match gives.
TEST_F(TextFit, TopPanels) {
  s.world.players[0].command_used = 188;
  test::put(s, kLightCat, 1, 0, 0, 1);
  test::settle(s);
  for (const char* text : {"Command points full: build more sensor arrays",
                           "Admiral assigned: nearby ships fight harder",
                           "Research complete: Supply Efficiency level 3",
                           "Heavy Defense Platform under attack in Kessarine Reach"}) {
    s.push_message(3, text, std::nullopt);
  }
  for (const Size size : kSizes) {
    EXPECT_FITS(faults(
                    size,
                    [&](UiBatch& ui, frame::Context& ctx, const frame::HudLayout& l) {
                      hud::draw_resource_bar(s, play_ui.income, ctx, ui, l, size.w);
                    },
                    [&](UiBatch&, const frame::HudLayout& l) {
                      return std::vector<frame::Rect>{l.top_bar};
                    }),
                "resource bar", size);
    EXPECT_FITS(faults(
                    size,
                    [&](UiBatch& ui, frame::Context& ctx, const frame::HudLayout& l) {
                      hud::draw_systems_list(s, ctx, ui, l);
                    },
                    [&](UiBatch&, const frame::HudLayout& l) {
                      return std::vector<frame::Rect>{*hud::systems_list_panel(s, l)};
                    }),
                "systems list", size);
    EXPECT_FITS(faults(
                    size,
                    [&](UiBatch& ui, frame::Context& ctx, const frame::HudLayout& l) {
                      hud::draw_alerts(s, ctx, ui, l, size.w, 100);
                    },
                    [&](UiBatch&, const frame::HudLayout& l) {
                      std::vector<frame::Rect> cards;
                      for (std::size_t i = 0; i < 4; ++i) {
                        cards.push_back(hud::alert_card(l, size.w, 100, i));
                      }
                      return cards;
                    }),
                "alerts", size);
  }
}

// The bottom panel and what stands on it: the maps, the selection and unit panels, every face of
// the command card, the commander powers and the control-group strip.
TEST_F(TextFit, BottomPanels) {
  std::vector<EntityId> fleet;
  for (std::uint8_t c = 1; c <= 9; ++c) fleet.push_back(test::put(s, c, 0, 300 * c, 0));
  const EntityId builder = test::put(s, kBuilderCat, 0, 0, 500);
  const EntityId capital = test::put(s, kCapitalCat, 0, 0, 900);
  const EntityId hub = test::put(s, kHubCat, 0, 3000, 3000);
  const EntityId lab = test::put(s, kTechLabCat, 0, 3000, -3000);
  const EntityId sensor = test::put(s, kSensorCat, 0, -3000, 3000);
  const EntityId unfinished = test::put(s, kHubCat, 0, -3000, -3000);
  s.world.entity_mut(unfinished)->progress = Fixed::from_raw(30000);
  s.world.entity_mut(hub)->production = s.world.def_of(*s.world.entity(hub)).buildable;
  test::settle(s);
  for (std::size_t g = 0; g < 10; ++g) s.groups[g] = fleet;
  s.world.players[0].powers = {{0, 2, 0}, {s.world.tick + 900, 1, 1}, {0, 0, 2}, {0, 0, 3}};

  struct Selection {
    const char* what;
    std::vector<EntityId> ids;
  };
  std::vector<Selection> selections = {
      {"nothing", {}},
      {"a mixed fleet", fleet},      {"one capital ship", {capital}}, {"one builder", {builder}},
      {"a hub and its queue", {hub}}, {"a research lab", {lab}},       {"a sensor array", {sensor}},
      {"a hub being built", {unfinished}},
  };
  // Every ship ability's button, each on its own.
  std::set<std::uint8_t> abilities;
  for (const UnitDef& d : s.world.defs->units) {
    if (d.ability == 0 || d.is_platform() || !abilities.insert(d.ability).second) continue;
    const EntityId id = s.world.spawn(d.id, 0, 0, test::metres(-6000), test::metres(0));
    selections.push_back({"a ship with an ability", {id, fleet[0]}});
  }
  test::settle(s);
  for (const Size size : kSizes) {
    for (const Selection& sel : selections) {
      s.selection = sel.ids;
      const std::string what = std::string("with ") + sel.what + ": ";
      EXPECT_FITS(faults(
                      size,
                      [&](UiBatch& ui, frame::Context& ctx, const frame::HudLayout& l) {
                        hud::draw_selection_panel(s, ctx, ui, l);
                      },
                      [&](UiBatch&, const frame::HudLayout& l) {
                        return std::vector<frame::Rect>{l.info};
                      }),
                  what + "selection panel", size);
      if (sel.ids.empty()) continue;  // an empty card has no text
      EXPECT_FITS(faults(
                      size,
                      [&](UiBatch& ui, frame::Context& ctx, const frame::HudLayout& l) {
                        hud::draw_command_card(s, play_ui, ctx, ui, l);
                      },
                      [&](UiBatch&, const frame::HudLayout& l) {
                        return std::vector<frame::Rect>{l.command};
                      },
                      // The slots that hold a button: its tile in the plain or the active fill.
                      [&](UiBatch& ui, const frame::HudLayout& l) {
                        std::vector<frame::Rect> buttons;
                        for (std::size_t i = 0; i < hud::kCardSlots; ++i) {
                          const frame::Rect r = hud::card_slot(l, i);
                          for (const Rgba& fill : {palette::kHoveredFill, palette::kSelectedFill}) {
                            if (test::colour_in(ui, fill, r.x, r.y, r.right(), r.bottom())) {
                              buttons.push_back(r);
                              break;
                            }
                          }
                        }
                        return buttons;
                      }),
                  what + "command card", size);
    }
    EXPECT_FITS(faults(
                    size,
                    [&](UiBatch& ui, frame::Context& ctx, const frame::HudLayout& l) {
                      hud::draw_minimap(s, play_ui, ctx, ui, l);
                      hud::draw_sector_map(s, ctx, ui, l);
                    },
                    [&](UiBatch&, const frame::HudLayout& l) {
                      return std::vector<frame::Rect>{l.minimap, l.sector_map};
                    }),
                "maps", size);
    // Four powers, and the one a campaign starts with: the heading stays over the card.
    for (const std::size_t n : {4u, 1u}) {
      s.world.players[0].powers.resize(n);
      EXPECT_FITS(faults(
                      size,
                      [&](UiBatch& ui, frame::Context& ctx, const frame::HudLayout& l) {
                        hud::draw_commander_powers(s, play_ui, ctx, ui, l);
                      },
                      [&](UiBatch&, const frame::HudLayout& l) {
                        const float top = hud::power_button(l, n, 0).y - 18 * l.scale;
                        std::vector<frame::Rect> boxes{
                            {l.command.x, top, l.command.w, 18 * l.scale}};
                        for (std::size_t i = 0; i < n; ++i) boxes.push_back(hud::power_button(l, n, i));
                        return boxes;
                      }),
                  testing::Message() << n << " commander powers", size);
    }
    EXPECT_FITS(faults(
                    size,
                    [&](UiBatch& ui, frame::Context& ctx, const frame::HudLayout& l) {
                      hud::draw_idle_builders(s, ctx, ui, l);
                    },
                    [&](UiBatch&, const frame::HudLayout& l) {
                      std::vector<frame::Rect> boxes;
                      for (const hud::StripTile& t : hud::strip_tiles(s, l)) boxes.push_back(t.rect);
                      return boxes;
                    }),
                "control-group strip", size);
  }
}

// The requisition screen's three tabs, short of Renown so that every card that can shows its red
// line, with upgrades and powers at every rank: no card's text leaves its card or runs into its
// button, and nothing else leaves the window.
TEST_F(TextFit, RequisitionCards) {
  requisition::RequisitionScreen sc;
  sc.file = "";  // nothing is bought, so nothing is saved
  sc.progress.renown = 25;
  sc.progress.upgrades = {0, 1, 2, 3, 0, 1};
  sc.progress.squads[0] = sc.progress.squads_on[0] = true;
  sc.progress.squads[2] = true;
  for (std::uint8_t i = 0; i < rpg::kPowerSlots; ++i) sc.progress.powers[i] = i;
  sc.progress.powers_on[1] = true;
  for (const Size size : kSizes) {
    for (std::uint64_t tab = 0; tab < 3; ++tab) {
      sc.tab = tab;
      frame::InputState input = test::mouse_at(-50, -50);
      UiBatch ui;
      requisition::requisition_screen(sc, input, ui, size.w, size.h, 0.0f);
      std::vector<frame::Rect> cards;
      for (const requisition::CardBox& b : requisition::card_boxes(sc, ui, size.w, size.h)) {
        cards.push_back(b.card);
        cards.push_back(b.button);
      }
      EXPECT_FITS(test::text_faults(ui, {{0, 0, size.w, size.h}}, cards),
                  testing::Message() << "tab " << tab, size);
    }
  }
}

}  // namespace
}  // namespace qv
