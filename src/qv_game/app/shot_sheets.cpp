// The screenshot tool's test sheets.
#include "qv_game/app/shot_sheets.h"

#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "qv_game/app/scene_key.h"
#include "qv_game/campaign/face.h"
#include "qv_game/campaign/speaker.h"
#include "qv_game/view/research_emblem.h"

namespace qv::app::shot_scene {
namespace {

// The painted portraits the game looks for, in the order the painted pages show them.
constexpr std::array<std::string_view, 39> kArtKeys{
    "kade",           "okonkwo",        "vance",          "dray",           "vasquez",
    "halvorsen",      "lattice",        "cantor",         "tamsin",         "sefa",
    "orrin",          "iris",           "aurel",          "pip",            "compact_m1",
    "compact_m2",     "compact_f1",     "compact_f2",     "syndicate_m1",   "syndicate_m2",
    "syndicate_f1",   "syndicate_f2",   "directorate_m1", "directorate_m2", "directorate_f1",
    "directorate_f2", "kesh_m1",        "kesh_m2",        "kesh_f1",        "kesh_f2",
    "synod_m1",       "synod_m2",       "synod_f1",       "synod_f2",       "brood_1",
    "brood_2",        "brood_3",        "lattice_1",      "lattice_2"};

// Each name is both the lookup key for named_portrait and the caption of its card. A name the
// lookup doesn't know gives a default Portrait instead of an error, so a misspelling shows only in
// the picture.
constexpr std::array<std::string_view, 8> kNamed{
    "Admiral Okonkwo", "Captain Vance",      "Professor Kade", "Corwin Dray",
    "Foreman Vasquez", "Director Halvorsen", "The Lattice",    "The Cantor"};

// One faction's row of the procedural sheet: the key and the colour go to speaker_portrait
// unchanged for each of its four faces.
struct FactionFace {
  std::string_view key;
  portrait::Rgb colour;
};
// The position in this table feeds the seeds in procedural_cards, so moving an entry changes the
// seeds its faces are made from as well as its place on the sheet.
constexpr std::array<FactionFace, 7> kFactions{{{"compact", {0.35f, 0.75f, 1.0f}},
                                                {"syndicate", {0.95f, 0.35f, 1.0f}},
                                                {"directorate", {1.0f, 0.65f, 0.2f}},
                                                {"kesh", {0.35f, 1.0f, 0.85f}},
                                                {"brood", {0.6f, 1.0f, 0.3f}},
                                                {"lattice", {0.5f, 1.0f, 0.95f}},
                                                {"synod", {1.0f, 0.5f, 0.25f}}}};

// Captions for the icon cells that follow the units. The position in the joined list is also the
// icon index, so this order has to match the order of those cells.
constexpr std::array<std::string_view, 9> kBusts{"Admiral", "Foreman", "Dray",  "Lattice", "Vance",
                                                 "Director", "Brood",  "Kade", "Cantor"};

// One cell of the faces sheet. With `art` empty the card has no painted key and rests on `face`
// alone. The view points into kArtKeys, which lives as long as the program, so cards can be copied
// freely.
struct FaceCard {
  std::string name;
  portrait::Portrait face;
  std::optional<std::string_view> art;
};

// Builds 37 cards: eight named characters, one brood face, then four faces for each of the seven
// factions. The first nine fill the top row exactly, so the factions start at card 9, on the
// second row.
std::vector<FaceCard> procedural_cards() {
  std::vector<FaceCard> cards;
  for (std::string_view name : kNamed) {
    cards.push_back({std::string(name), portrait::named_portrait(name).value_or(portrait::Portrait{}),
                     std::nullopt});
  }
  cards.push_back({"Brood", portrait::speaker_portrait("brood", 3, false, true, {0.6f, 1.0f, 0.3f}).portrait,
                   std::nullopt});
  // The two flags passed to speaker_portrait for each seed. The first and third pairs are equal,
  // so those two faces of a faction differ by seed alone.
  constexpr std::array<std::pair<bool, bool>, 4> kRoles{{{false, false}, {false, true}, {false, false}, {true, false}}};
  for (std::uint32_t f = 0; f < kFactions.size(); ++f) {
    // Fixed seeds, so that every run asks for the same faces. Faction 2 gets 31, 132, 233 and 334;
    // the steps of 7 stay below the gaps of 101, so no two factions share a seed.
    const std::array<std::uint32_t, 4> seeds{17 + 7 * f, 118 + 7 * f, 219 + 7 * f, 320 + 7 * f};
    for (std::size_t k = 0; k < seeds.size(); ++k) {
      portrait::SpeakerPortrait sp = portrait::speaker_portrait(
          kFactions[f].key, seeds[k], kRoles[k].first, kRoles[k].second, kFactions[f].colour);
      cards.push_back({std::move(sp.name), sp.portrait, std::nullopt});
    }
  }
  return cards;
}

// Makes one page of up to six painted cards, starting at index `first`. The page starting at 36
// has three cards (36 to 38), and a start of 39 or more gives an empty page. The size test also
// ends the loop for a `first` so large that `first + 6` wraps round.
std::vector<FaceCard> painted_cards(std::uint64_t first) {
  std::vector<FaceCard> cards;
  // Every card on a painted page carries this same face, so the cards differ in art key, caption
  // and animation values, not in the procedural portrait.
  const portrait::Portrait stand_in =
      portrait::named_portrait("Admiral Okonkwo").value_or(portrait::Portrait{});
  for (std::uint64_t i = first; i < kArtKeys.size() && i < first + 6; ++i) {
    cards.push_back({std::string(kArtKeys[i]), stand_in, kArtKeys[i]});
  }
  return cards;
}

void faces_sheet(UiBatch& ui, std::string_view key, float width, float height,
                 portrait_art::PortraitArtCache& art) {
  // The portrait loaders run on their own threads; give them a moment each frame.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  ui::fill_rect(ui, 0, 0, width, height, {0.05f, 0.06f, 0.08f, 1.0f});
  // A key that yields a first index selects a painted page; any other faces key shows the
  // procedural cards.
  const std::optional<std::uint64_t> first = scene::faces_first(key);
  const std::vector<FaceCard> cards = first ? painted_cards(*first) : procedural_cards();
  // Nine cards to a row, rounded down to whole pixels. At a width of 1920 a cell is 213 wide, and
  // card 10 lands at x 213, y 229, the extra 16 in each row leaving space for the caption.
  const float c = std::floor(width / 9.0f);
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const float x = static_cast<float>(i % 9) * c;
    const float y = static_cast<float>(i / 9) * (c + 16.0f);
    // The values come from the card's index and not from a clock, so repeated frames use the same
    // pose. Card 3 gets 1.3 + 1.83 = 3.13, and 1.0 as every third card does.
    const portrait::PortraitAnim anim{1.3f + 0.61f * static_cast<float>(i), i % 3 == 0 ? 1.0f : 0.0f,
                                      1.0f};
    portrait::draw_portrait(ui, cards[i].art, false, x + 3, y + 3, c - 6, cards[i].face, anim,
                            art);
    ui::draw_text(ui, x + 4, y + c - 1, 11, {0.75f, 0.8f, 0.85f, 1.0f}, cards[i].name);
  }
}

void icons_sheet(UiBatch& ui, const Defs& defs, float width, float height) {
  ui::fill_rect(ui, 0, 0, width, height, {0.07f, 0.09f, 0.12f, 1.0f});
  std::vector<std::string_view> labels;
  for (const UnitDef& d : defs.units) labels.push_back(d.name);
  // The units come first and the busts after them, so with N units "Admiral" labels icon N. The
  // loop below uses the same index for label and icon.
  labels.insert(labels.end(), kBusts.begin(), kBusts.end());
  const float c = std::floor(width / 14.0f);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const float x = static_cast<float>(i % 14) * c;
    const float y = static_cast<float>(i / 14) * (c + 14.0f);
    ui::fill_rect(ui, x + 2, y + 2, c - 4, c - 4, {0.11f, 0.14f, 0.18f, 1.0f});
    ui::draw_icon(ui, x + 2, y + 2, c - 4, c - 4, static_cast<std::uint32_t>(i), {1, 1, 1, 1});
    ui::draw_text(ui, x + 4, y + c - 2, 11, {0.7f, 0.75f, 0.8f, 1.0f}, labels[i]);
  }
}

// Lays out seven columns at fixed pixel positions, 200 apart from x 110 to x 1310. Only the
// background follows the picture's size, so a picture narrower than about 1370 cuts into the last
// column.
void tech_sheet(UiBatch& ui, float width, float height) {
  ui::fill_rect(ui, 0, 0, width, height, {0.012f, 0.016f, 0.024f, 1.0f});
  for (std::uint8_t i = 0; i < 7; ++i) {
    const float x = 110.0f + 200.0f * i;
    view::draw_class_icon(ui, i, x, 150, 70, false);
    // The panel is centred on the column (x - 41 to x + 41) and spans y 290 to 372, so the emblem
    // at 322.8 and the pips at 360 both fall inside it.
    ui::draw_chamfered_panel(ui, x - 41, 290, 82, 82, 5, {0.011f, 0.0176f, 0.0296f, 0.96f},
                             {0.0423f, 0.063f, 0.0931f, 1.0f});
    view::draw_class_icon(ui, i, x, 322.8f, 24.6f, false);
    // Every fill a research line can show, from none to all three.
    view::draw_pips(ui, x, 360, static_cast<std::uint8_t>(i % 4), 3, 1.0f, i);
    view::draw_class_icon(ui, i, x, 430, 14, false);
    // The same small emblem with the last flag set, beside the one without it, for comparing the
    // two.
    view::draw_class_icon(ui, i, x + 60, 430, 14, true);
  }
}

}  // namespace

// Faces and icons match by prefix, since faces keys can carry a page, while "tech" must match
// exactly. A new sheet needs a test here as well as in draw_sheet, which returns early on any key
// refused here.
bool shows_sheet(std::string_view key) {
  return key.starts_with("faces") || key.starts_with("icons") || key == "tech";
}

void draw_sheet(UiBatch& ui, const Defs& defs, std::string_view key, float width, float height,
                portrait_art::PortraitArtCache& art) {
  if (!shows_sheet(key)) return;
  // Drops what the interface has put in the batch so far. This comes after the key test, so a key
  // without a sheet leaves the interface untouched.
  ui.vertices.clear();
  if (key.starts_with("faces")) faces_sheet(ui, key, width, height, art);
  if (key.starts_with("icons")) icons_sheet(ui, defs, width, height);
  if (key == "tech") tech_sheet(ui, width, height);
}

}  // namespace qv::app::shot_scene
