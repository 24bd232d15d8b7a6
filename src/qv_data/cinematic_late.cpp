// The briefing films of Acts 3 to 6, written as compact shot descriptions, and the staging that
// expands a description into a full shot.
#include <cmath>

#include "qv_data/campaign/campaign.h"
#include "qv_data/film_builders.h"

namespace qv::cast {

namespace {

// Roster of the late films.
constexpr std::uint8_t kCompact = 0, kKesh = 1, kDirectorate = 2, kBrood = 3, kSyndicate = 4,
                       kLattice = 5, kSynod = 6;

using film::Cat;
using film::say;

// Gives the category as the byte that the outlines hold. shot_from_outline copies that byte into
// the groups unchanged, while its own fixed extras pass Cat values straight to film::at and
// film::moving.
std::uint8_t cat(Cat c) { return static_cast<std::uint8_t>(c); }

// Pairs what is seen with what is said. The two halves stay independent until late_cinematic hands
// them to shot_from_outline, so the staging never depends on who speaks or how much. The tables
// below fill it by position, so the outline must stay the first member.
struct OutlinedShot {
  ShotOutline outline;
  // The order here is the order in the finished shot, since the vector is moved across whole. A
  // shot may hold several lines from different speakers.
  std::vector<Line> lines;
};

// Describes a group that stands still. The count covers the named category alone: the expansion
// adds two Line ships of the same player, so a fleet of one Unique puts three units on stage.
ShotOutline fleet(std::uint8_t player, Cat c, std::uint64_t count, std::string caption) {
  return shot_outline::Fleet{player, cat(c), count, std::move(caption)};
}
// Describes a group that flies in. The expansion adds four Light ships beside it, so an arrival of
// 12 Light shows 16 in all. Side and depth come from the shot's index and cannot be chosen here.
ShotOutline arrival(std::uint8_t player, Cat c, std::uint64_t count, std::string caption) {
  return shot_outline::Arrival{player, cat(c), count, std::move(caption)};
}
// The first three arguments describe the side that starts at x = -9000, the next three the side
// that starts at x = 9000. Both sides may belong to the same player, as in the Syndicate's own war
// in film 15.
ShotOutline clash(std::uint8_t player, Cat c, std::uint64_t count, std::uint8_t player2, Cat c2,
               std::uint64_t count2, std::string caption) {
  // The arguments arrive side by side but the outline stores them by kind: players, categories,
  // counts. The four leading values are all bytes, so a swapped pair would still compile. Film
  // 15's clash of 4 Line against 5 Light becomes players 4 and 4, Line and Light, 4 and 5.
  return shot_outline::Clash{player, player2, cat(c), cat(c2), count, count2, std::move(caption)};
}
// Takes nothing but a caption, because this kind of shot stages no groups of its own.
ShotOutline wide(std::string caption) { return shot_outline::Wide{std::move(caption)}; }
// Takes no arguments: the group and the caption of this shot are fixed in shot_from_outline.
ShotOutline vault() { return shot_outline::Vault{}; }

// Speaker names, kept in one place so that a name is spelled alike in every film. They are views
// of string literals, which live for the whole run, so a name cannot dangle. Mind the similar
// spellings: lattice is a speaker, kLattice a player number.
constexpr std::string_view kade = "Professor Kade", okonkwo = "Admiral Okonkwo",
                           vasquez = "Foreman Vasquez", halvorsen = "Director Halvorsen",
                           lattice = "The Lattice", cantor = "The Cantor",
                           tamsin = "Elder Tamsin", sefa = "Sefa Quietwater",
                           needle = "Orrin Needle", iris = "Iris Quell",
                           aurel = "Hierophant Aurel", pip = "Pip Vance";

// The shot list of a late film; ids past the campaign replay the finale's.
std::vector<OutlinedShot> shot_list(std::uint64_t id) {
  // The cases run from 15 to 53 without a gap, and each gives two or three shots. Any other id,
  // also one below 15, lands in default, so the list is never empty. Each list is copied out of an
  // initializer list into the vector, so OutlinedShot has to stay copyable.
  switch (id) {
    // The shots of this film get the indices 15, 16 and 17, so their start yaws are 1.15, 2.52 and
    // 3.89. The first one also receives an act card in late_cinematic.
    case 15:
      return {{fleet(kSyndicate, Cat::Unique, 1, "Gloam space, Dray's old dens"),
               {say(iris,
                    "My father is dead, and three of his captains think his dens are theirs "
                    "now. I am on my way to correct them.")}},
              {clash(kSyndicate, Cat::Line, 4, kSyndicate, Cat::Light, 5,
                     "Syndicate captains at war"),
               {say(okonkwo,
                    "Dray's flight recorder sits in Captain Sorrel's den, and it may tell us "
                    "where the Lattice live. We take it before his heir arrives.")}},
              {wide("Three dens"),
               {say(sefa,
                    "Sorrel's den is the target. Wick's is there for the taking, if we're "
                    "quick about it.")}}};
    // The scouts are the second shot, so their index is 17: odd, with remainder 2 by 3. They start
    // at (11000, -2000), with four Light ships 700 further along both axes.
    case 16:
      return {{fleet(kSyndicate, Cat::Depot, 1, "Dray's ledger"),
               {say(okonkwo,
                    "The recorder holds Dray's ledger. Every debt is a name and a place, and "
                    "most of them sit behind Iris Quell's pickets.")}},
              {arrival(kCompact, Cat::Scout, 3, "Compact scouts"),
               {say(sefa, "Scouts only. Get close, read what they owe, and stay out of gun range."),
                say(iris,
                    "My father's debts are mine now, Commander. Read them if you like. "
                    "Collecting them is my business.")}}};
    // The shrine world is a Fleet shot like any other, so two Directorate Line ships stand beside
    // the Hub although the caption names only the world.
    case 17:
      return {{fleet(kSynod, Cat::Unique, 1, "The Synod of Echoes"),
               {say(aurel,
                    "We are the Synod of Echoes. Where the Song is sung, we answer. This world "
                    "is holy now.")}},
              {fleet(kDirectorate, Cat::Hub, 1, "Shrine world"),
               {say(vasquez,
                    "Holy? It's a mining world with a shrine on it, and my miners are still "
                    "down there. Get the evacuation ships out, Commander.")}},
              {wide("The shrine system"),
               {say(okonkwo,
                    "Escort the miners to our base and hold the shrine world meanwhile. Four "
                    "ships at least have to make it.")}}};
    case 18:
      return {{fleet(kDirectorate, Cat::Supply, 4, "Vasquez's haulers"),
               {say(vasquez,
                    "The Hall needs spares, and the only road runs through Iris Quell's space. "
                    "Three of my haulers have to get through.")}},
              {fleet(kSyndicate, Cat::Turret, 3, "Iris Quell's toll"),
               {say(iris,
                    "Every hull that crosses my space pays the toll. Nothing personal, "
                    "Commander. It's bookkeeping.")}}};
    // Two speakers share the first shot, which still lasts the fixed 7 of a Fleet shot.
    case 19:
      return {{fleet(kSyndicate, Cat::Unique, 1, "Iris Quell's drydock"),
               {say(okonkwo,
                    "Dray's flagship is sitting in her drydock, and whoever flies it speaks for "
                    "the Syndicate."),
                say(iris,
                    "She was my father's ship, Admiral. Come and take her, if you think you "
                    "can.")}},
              {arrival(kCompact, Cat::Capture, 4, "Boarding party"),
               {say(sefa,
                    "Boarding crews ready. Cripple it, don't kill it. It's worth more with its "
                    "engines on.")}}};
    case 20:
      return {{fleet(kSynod, Cat::Sensor, 1, "The Choir Mast"),
               {say(aurel,
                    "When the Choir Mast is finished, every wormhole in the cluster will carry "
                    "the Song. Rejoice.")}},
              {fleet(kKesh, Cat::Hub, 1, "Tamsin's Lantern"),
               {say(tamsin,
                    "The Kesh will hum on every channel. Break its three relay masts, "
                    "Commander, before they finish it.")}}};
    // Three Fleet shots in a row show the stepping of the stage: the indices 21, 22 and 23 leave
    // remainders 0, 1 and 2 by 3, so the main groups stand at x = -3000, 0 and 3000.
    case 21:
      return {{fleet(kCompact, Cat::Supply, 1, "Dray's black box"),
               {say(okonkwo,
                    "The recorder holds the way to the Lattice. Everyone wants it, and we "
                    "can't give it to both of them.")}},
              {fleet(kSyndicate, Cat::Unique, 1, "Iris Quell"),
               {say(iris,
                    "Bring me the recorder and the Syndicate stands with you. I pay my debts, "
                    "Commander.")}},
              {fleet(kLattice, Cat::Line, 3, "The Lattice"),
               {say(lattice,
                    "Destroy it, small bright ones. Some doors are closed for your own sake.")}}};
    case 22:
      return {{clash(kCompact, Cat::Heavy, 3, kSyndicate, Cat::Line, 5, "Debts come due"),
               {say(okonkwo,
                    "Whichever side we chose, the other one is coming for us. Hold the base for "
                    "twelve minutes, then break their forward base.")}},
              {wide("The Compact's front"),
               {say(sefa, "At least we're not alone this time. Somebody's flying with us.")}}};
    case 23:
      return {{fleet(kSynod, Cat::Supply, 5, "Synod pilgrims"),
               {say(sefa,
                    "Pilgrims don't shoot, Commander. I need to see where they're going, so "
                    "I'm taking my skiff in with them.")}},
              {fleet(kSynod, Cat::Heavy, 2, "Synod warships"),
               {say(aurel,
                    "The pilgrims walk to the cathedral in peace. Those who walk beside them "
                    "uninvited will be judged.")}}};
    case 24:
      return {{fleet(kSynod, Cat::Unique, 1, "The cathedral-ship"),
               {say(okonkwo,
                    "The cathedral-ship's beacon calls on a frequency only the Directorate "
                    "Board should know. Somebody at Basalt has been talking.")}},
              {fleet(kDirectorate, Cat::Hub, 1, "Basalt"),
               {say(halvorsen,
                    "The Board has no comment on the Synod's frequencies, Admiral. Or on "
                    "anything else.")}}};
    // Opens with a Wide shot, so this film's act card is put on a shot that has no groups of its
    // own.
    case 25:
      return {{wide("The deep rim"),
               {say(okonkwo,
                    "Dray's last known position points to the deep rim. The Lattice live out "
                    "there, and nobody has ever seen them at home.")}},
              {fleet(kLattice, Cat::Sensor, 1, "Lattice heart-node"),
               {say(sefa,
                    "Three heart-nodes, one scout near each, no warships. I don't like flying "
                    "unarmed, but I'd very much like to see this.")}}};
    // Index 26 is even and leaves remainder 2 by 3, so the fleet flies in from (-11000, -2000) and
    // heads for (-3666, -666).
    case 26:
      return {{arrival(kLattice, Cat::Heavy, 3, "Lattice correction fleet"),
               {say(lattice,
                    "You have seen too much, small bright ones. We will correct it, gently.")}},
              {fleet(kCompact, Cat::Hub, 1, "Compact base"),
               {say(okonkwo,
                    "Gently, they say. Survive ten minutes, Commander. If their correction "
                    "fails, they stop.")}}};
    case 27:
      return {{fleet(kLattice, Cat::Unique, 1, "The Lattice seed"),
               {say(lattice,
                    "We will show you what we are. Carry our seed to a world the Brood "
                    "consumed, and watch it grow.")}},
              {wide("A world the Brood ate"),
               {say(sefa,
                    "There's nothing left down there but what the Brood left behind. And its "
                    "leftovers still bite.")}}};
    case 28:
      return {{fleet(kCompact, Cat::Supply, 1, "The Cantor's surrender"),
               {say(cantor,
                    "I surrender. I am still humming; I cannot stop. But I can bargain, if you "
                    "keep me alive long enough.")}},
              {arrival(kSynod, Cat::Line, 4, "Synod hunters"),
               {say(aurel, "The Cantor's voice belongs to the Song. The Synod will silence it.")}}};
    case 29:
      return {{fleet(kSynod, Cat::HeavyDefense, 2, "Basalt's sister world"),
               {say(vasquez,
                    "My cousins dig on that world, and they hum the Song in their sleep now. My "
                    "miners are coming with you, Commander.")}},
              {clash(kCompact, Cat::Heavy, 3, kSynod, Cat::Line, 5, "The siege"),
               {say(okonkwo,
                    "Their guns are heavy. Bring the capital ships and end the Synod's hold on "
                    "the sister world.")}}};
    case 30:
      return {{fleet(kLattice, Cat::Sensor, 3, "The Wall"),
               {say(lattice,
                    "Your frontier is part of our wall. Speak of it, and the Song will hear "
                    "where we are thin.")}},
              {fleet(kSynod, Cat::Sensor, 3, "Synod relays"),
               {say(aurel,
                    "Let every world hear the truth. The Synod's relays stand ready to sing "
                    "it.")}},
              {wide("The frontier"),
               {say(okonkwo, "Whichever way we go, the frontier won't be the same tomorrow.")}}};
    // A Clash ignores the stepping of the stage, so its place in the film changes nothing but the
    // camera's start yaw.
    case 31:
      return {{clash(kDirectorate, Cat::Heavy, 4, kLattice, Cat::Line, 4, "Aftershock"),
               {say(halvorsen,
                    "The Board has voted. Every Lattice node within reach is to be destroyed. "
                    "It is a question of risk.")}},
              {fleet(kKesh, Cat::Hub, 1, "Kesh clans"),
               {say(tamsin,
                    "The Drift stands with the Lattice tonight. Defend the nodes, Commander. "
                    "Two at least must stand.")}}};
    case 32:
      return {{fleet(kSynod, Cat::Sensor, 1, "The new Choir Mast"),
               {say(sefa,
                    "They built it bigger. Any Compact crew that gets near it just stops. This "
                    "is Kesh work, Commander.")}},
              {arrival(kKesh, Cat::Capital, 1, "The Drift"),
               {say(tamsin,
                    "Fly the Drift to the Mast. The trick is not to listen, and the Kesh have "
                    "had a long time to practise.")}}};
    case 33:
      return {{fleet(kSynod, Cat::Unique, 1, "Aurel's flagship"),
               {say(aurel,
                    "The Directorate's gates open for the faithful. They will not open for "
                    "you.")}},
              {fleet(kDirectorate, Cat::Turret, 3, "The Board's toll gates"),
               {say(halvorsen,
                    "Every gate you break will be billed to the Compact, Admiral, at "
                    "replacement value.")}}};
    case 34:
      return {{fleet(kSynod, Cat::Line, 3, "Aurel's last ships"),
               {say(okonkwo,
                    "Aurel got away in a lifeboat, and his last loyal ships are running for "
                    "open space. He knows something. Take him alive.")}},
              {wide("Open space"),
               {say(aurel, "You may take my ship. You will not take what I have heard.")}}};
    // Index 35 is odd and leaves remainder 2 by 3: the swarm starts at (11000, -2000) and heads
    // for (3666, -666), while its escort goes from (11700, -1300) to (4366, 34). Both groups are
    // Light ships of the Brood.
    case 35:
      return {{arrival(kBrood, Cat::Light, 12, "The Brood Choir"),
               {say(cantor,
                    "The Choir is coming through the rim. I hear all of it, at once. The Long "
                    "Night has begun.")}},
              {fleet(kCompact, Cat::Hub, 1, "The Archive"),
               {say(okonkwo,
                    "Outposts are going dark one after another. Hold the base, Commander, and "
                    "bring in every evacuation ship you can.")}}};
    case 36:
      return {{fleet(kDirectorate, Cat::Hub, 1, "The Hall of Basalt"),
               {say(halvorsen,
                    "Directorate space is closed. The Board will sit out the Night, and we "
                    "shall see who is left in the morning.")}},
              {fleet(kDirectorate, Cat::Heavy, 3, "Directorate fleet"),
               {say(vasquez,
                    "The Board can sit. The rest of us are coming. Break the blockade, "
                    "Commander, and I'll bring the fleet over.")}}};
    case 37:
      return {{fleet(kSyndicate, Cat::Unique, 1, "Iris Quell"),
               {say(iris,
                    "My terms: the Syndicate and its treasury, all of it, if my convoy gets "
                    "home. Three ships at least.")}},
              {arrival(kBrood, Cat::Light, 10, "Brood raiders"),
               {say(okonkwo,
                    "Brood forces fill every route. Escort the convoy, Commander. We need that "
                    "treasury.")}}};
    case 38:
      return {{fleet(kKesh, Cat::Hub, 1, "The seven clans"),
               {say(tamsin,
                    "The Drift must cross the Brood wall to join you, and the Hearth Ark cannot "
                    "halt, not once."),
                say(needle,
                    "Ashfall flies in the vanguard. We stopped running from the Elders; we "
                    "won't start running from the Brood.")}},
              {wide("The Brood wall"),
               {say(sefa,
                    "It's a wall of them, Commander. Build on the move and keep the Ark going "
                    "through.")}}};
    case 39:
      return {{fleet(kCompact, Cat::Supply, 1, "The Cantor"),
               {say(cantor,
                    "For ten minutes I can turn the Song back on them. They will throw "
                    "everything they have at me.")}},
              {arrival(kBrood, Cat::Heavy, 3, "The Choir"),
               {say(okonkwo,
                    "Then they'll have to get through us. Keep his ship alive, Commander.")}}};
    case 40:
      return {{fleet(kLattice, Cat::Sensor, 4, "The Glass Wall"),
               {say(lattice,
                    "For fifty years we stood between the Song and your frontier. Tonight the "
                    "Brood comes for the wall itself.")}},
              {arrival(kCompact, Cat::Heavy, 3, "The Compact"),
               {say(okonkwo,
                    "They used us. They also kept us alive. Hold their line, Commander: two "
                    "nodes at least.")}}};
    case 41:
      return {{fleet(kCompact, Cat::Depot, 1, "Water depots"),
               {say(tamsin, "The oath says water for everyone. Everyone. The Synod included.")}},
              {arrival(kBrood, Cat::Light, 10, "Brood swarms"),
               {say(sefa,
                    "Every depot on the frontier is under attack at once. Three out of four "
                    "have to stand.")}}};
    case 42:
      return {{fleet(kCompact, Cat::Capital, 1, "Evacuation liner"),
               {say(pip,
                    "This is Pip Vance, on the liner. Mum always said Kestrel would come. Is "
                    "that still true?")}},
              {arrival(kCompact, Cat::Light, 4, "Kestrel Flight"),
               {say(okonkwo, "It's still true, Pip. Kestrel Flight, bring her home.")}}};
    case 43:
      return {{fleet(kKesh, Cat::Hub, 1, "The oldest Kesh log"),
               {say(tamsin,
                    "The oldest log says the Hunger ends when a settled people stays put long "
                    "enough to be the bait.")}},
              {fleet(kCompact, Cat::Hub, 1, "The Archive"),
               {say(okonkwo, "Bait. A world that doesn't run, while the Choir comes to test it."),
                say(sefa,
                    "The Kesh have never stayed anywhere, Commander. We'll need a world that "
                    "can.")}}};
    // Index 44 gives the Vault a start yaw of 0.88. Film 53 uses the same Vault at index 54, where
    // the yaw is 4.58; group, caption and framing are otherwise identical.
    case 44:
      return {{vault(),
               {say(kade,
                    "If you are hearing this, you have found the heart that began the Song. I "
                    "did not foresee it. Listen to the end, this time.")}},
              {arrival(kBrood, Cat::Unique, 1, "The vanguard heart"),
               {say(cantor,
                    "That heart sang the first note four hundred years ago. It is singing "
                    "still.")}}};
    // Two arrivals in a row come from opposite sides, because their indices 45 and 46 differ in
    // parity: the Kesh start at (11000, 6000), the Directorate at (-11000, 2000).
    case 45:
      return {{arrival(kKesh, Cat::Hub, 3, "The Drift arrives"),
               {say(tamsin, "The Drift has come to the bait world. For once, we will stay.")}},
              {arrival(kDirectorate, Cat::Heavy, 3, "The Directorate"),
               {say(vasquez,
                    "The Directorate's here too. The part of it worth having, anyway.")}},
              {wide("The muster"),
               {say(okonkwo,
                    "Eight quiet minutes. Two heavy yards and two capital ships, then we "
                    "hold.")}}};
    case 46:
      return {{fleet(kCompact, Cat::Hub, 1, "The bait"),
               {say(okonkwo,
                    "The bait world has gone silent, and the whole Choir is turning toward it. "
                    "Fifteen minutes, Commander.")}},
              {arrival(kBrood, Cat::Light, 14, "The whole Choir"),
               {say(cantor,
                    "All of them. Every voice of the Choir, coming at once. I have never heard "
                    "it so loud.")}}};
    case 47:
      return {{fleet(kKesh, Cat::TechLab, 3, "Kesh archivists"),
               {say(tamsin,
                    "The Archive ships carry every song the Drift has ever sung. Set them "
                    "around the Choir, and we will weave.")}},
              {fleet(kLattice, Cat::Unique, 1, "Lattice seed"),
               {say(lattice,
                    "Our seed will hold the far thread. Bring it there whole, small bright "
                    "ones.")}}};
    case 48:
      return {{fleet(kSynod, Cat::Unique, 1, "The last cathedral"),
               {say(aurel,
                    "The last cathedral means to call the Choir too early. Its weak points lie "
                    "beneath the bells. I will show you.")}},
              {wide("The Synod's last mass"),
               {say(okonkwo,
                    "A Hierophant turning on his own church. Take his help, Commander, and "
                    "bring that cathedral down.")}}};
    // The seven Arks form one group with a count of 7, not seven groups, so a single position
    // places them all.
    case 49:
      return {{fleet(kKesh, Cat::Hub, 7, "The seven Hearth Arks"),
               {say(tamsin,
                    "Seven Hearth Arks, together for the first time in centuries. Five must "
                    "come through."),
                say(needle,
                    "Ashfall flies ahead of the Elders today. Don't get used to it, Elder.")}},
              {arrival(kBrood, Cat::Light, 12, "The Choir"),
               {say(sefa, "Kesh crews only, Commander. Goodbye for now, Seventh Water.")}}};
    case 50:
      return {{fleet(kLattice, Cat::Sensor, 5, "The weave"),
               {say(tamsin,
                    "The weave is finished. Hum with us, all of you, and the Song will break.")}},
              {wide("The Quiet"),
               {say(cantor,
                    "I hear it. Quiet. For the first time since Outpost Nine, it is quiet in "
                    "here.")}}};
    case 51:
      return {{fleet(kBrood, Cat::Line, 1, "A Choir node"),
               {say(okonkwo,
                    "The Choir's nodes are going silent. We need one intact, to learn what's "
                    "inside.")}},
              {arrival(kDirectorate, Cat::Heavy, 1, "Gerald"),
               {say(vasquez,
                    "Gerald's on the first boarding party, like I promised. Twenty years "
                    "hauling ore, and now this."),
                say(sefa,
                    "Cripple it, board it, don't break it. And try not to scratch Gerald.")}}};
    case 52:
      return {{fleet(kBrood, Cat::Unique, 3, "Three hearts"),
               {say(okonkwo,
                    "Three hearts in three systems, and each one regrows while another lives. "
                    "All three, at once.")}},
              {clash(kCompact, Cat::Capital, 2, kBrood, Cat::Heavy, 4, "Every front at once"),
               {say(needle, "Ashfall has the left flank. Go, Commander. Every front at once.")}}};
    // The last id with a list of its own. Later ids fall through to default, so a new film needs
    // its case added above that label.
    case 53:
      return {{fleet(kCompact, Cat::Capital, 1, "Okonkwo's flagship"),
               {say(okonkwo,
                    "There is exactly one way through this, and it runs through the Choir's "
                    "centre. I'm going aboard, Commander. Don't argue.")}},
              {vault(),
               {say(kade,
                    "If there is one way through, take it. I am sorry I could only ever count "
                    "the ways.")}}};
    // The outlines are shared by all ids that land here, but the staging is not: the index still
    // comes from the real id. The opening arrival starts at (-11000, 6000) for id 54 and at
    // (11000, 2000) for id 55.
    default:
      return {{arrival(kBrood, Cat::Light, 14, "The Choir's remnant"),
               {say(cantor,
                    "The Choir is broken, but it is still hungry. It is falling on the bait, "
                    "all of it.")}},
              {clash(kCompact, Cat::Capital, 2, kBrood, Cat::Heavy, 4, "The last battle"),
               {say(okonkwo,
                    "Kade did his sums for fifty years. This last one is our own arithmetic. "
                    "All ships, with me.")}},
              {wide("The end of the Long Night"),
               {say(pip, "Mum would have liked this part. Kestrel Flight, on me.")}}};
  }
}


}  // namespace

// Expands one outline. The index is reduced to three small values: b for the start yaw, between
// 0.6 and 5.6, f for one of three positions and h for one of two sides. Nothing here is random, so
// the same outline, index and lines give the same shot each time. The outline is only read, so its
// caption is copied, while the lines are taken over.
CinematicShot shot_from_outline(const ShotOutline& outline, std::uint64_t index,
                                std::vector<Line> lines) {
  // The start yaw walks around the stage from shot to shot, so consecutive shots of the same
  // kind never look alike.
  const float b = std::fmod(static_cast<float>(index) * 1.37f, 5.0f) + 0.6f;
  // The remainders are turned into signed numbers on purpose. The index is unsigned, and 3000 * f
  // - 3000 with f = 0 would wrap to a huge value instead of giving -3000.
  const std::int64_t f = static_cast<std::int64_t>(index % 3);
  // Parity picks the side of an Arrival, so two neighbouring indices always come from opposite
  // sides. Together with f the placement repeats after six indices.
  const std::int64_t h = static_cast<std::int64_t>(index % 2);

  CinematicShot shot;
  // Set before the branches, so every kind of shot carries its lines. The durations below are
  // fixed at 7 or 8 whatever the number of lines, so adding speech to an outline does not lengthen
  // its shot.
  shot.lines = std::move(lines);
  // At most one branch of this chain runs. A new kind of outline needs its own branch: without one
  // the code still compiles, but the shot keeps its lines and has default groups, caption and
  // camera.
  if (std::holds_alternative<shot_outline::Vault>(outline)) {
    // The Hub stands at the origin whatever the index, so only the yaw tells two Vault shots
    // apart.
    shot.groups = {film::at(kCompact, Cat::Hub, 1, 0, 0)};
    shot.caption = "The Vault, Meridian Archive";
    shot.focus = 0;
    shot.duration = 8;
    // As in every branch, the camera moves from a larger third value to a smaller one, here 34 to
    // 27, while the yaw grows by a fixed step added to b. Vault starts nearest with 34, then come
    // Arrival with 40, Fleet with 46, Clash with 70 and Wide with 140.
    shot.from = {0, 0, 34, 0.42f, b};
    shot.to = {0, 0, 27, 0.36f, b + 0.45f};
  } else if (const auto* s = std::get_if<shot_outline::Fleet>(&outline)) {
    // The braces fill a group by position: destination, count, x, z, category, player. That is a
    // different order from film::at, which starts with player and category. An empty destination
    // means the group stays put. The two Line ships are placed 1200 and 900 away from it, so they
    // follow when f moves the stage.
    shot.groups = {{std::nullopt, s->count, 3000 * f - 3000, 2000, s->category, s->player},
                   film::at(s->player, Cat::Line, 2, 3000 * f - 1800, 2900)};
    shot.caption = s->caption;
    shot.focus = 0;
    shot.duration = 7;
    shot.from = {0, 0, 46, 0.3f, b};
    shot.to = {0, 0, 34, 0.24f, b + 0.5f};
  } else if (const auto* s = std::get_if<shot_outline::Arrival>(&outline)) {
    // Gives -11000 for an even index and 11000 for an odd one.
    const std::int64_t a = 22000 * h - 11000;
    // Gives 6000, 2000 or -2000 as f goes from 0 to 2.
    const std::int64_t c = 6000 - 4000 * f;
    // The destination is a third of the start position, so the group covers two thirds of the way
    // towards the origin and stops short of it. The division drops the fraction towards zero, so
    // -11000 becomes -3666. The escort has 700 added to both its start and its destination, which
    // keeps it in formation all the way.
    shot.groups = {{std::pair{a / 3, c / 3}, s->count, a, c, s->category, s->player},
                   film::moving(s->player, Cat::Light, 4, a + 700, c + 700, a / 3 + 700,
                                c / 3 + 700)};
    // The blasts sit exactly on the start points of the main group and the escort, so they must be
    // changed together with the positions above.
    shot.blasts = {{a, c, 0.1f, true}, {a + 700, c + 700, 0.4f, true}};
    shot.caption = s->caption;
    shot.focus = 0;
    shot.duration = 7;
    shot.from = {0, 0, 40, 0.26f, b};
    shot.to = {0, 0, 30, 0.22f, b + 0.4f};
  } else if (const auto* s = std::get_if<shot_outline::Clash>(&outline)) {
    // The sides close from 18000 apart in x to 5200 and keep their depths of 0 and 600, so they
    // stop facing each other without meeting. The focus, which the three branches above set to 0,
    // is left at its default here and for a Wide shot.
    shot.groups = {{std::pair{std::int64_t{-2600}, std::int64_t{0}}, s->count, -9000, 0,
                    s->category, s->player},
                   {std::pair{std::int64_t{2600}, std::int64_t{600}}, s->count2, 9000, 600,
                    s->category2, s->player2}};
    // The first blast lies midway between the stopping points (-2600, 0) and (2600, 600), so
    // moving either of those means moving it too.
    shot.blasts = {{0, 300, 4.5f, false}, {-800, -400, 5.5f, false}};
    shot.caption = s->caption;
    shot.duration = 8;
    shot.from = {0, 0, 70, 0.45f, b};
    shot.to = {0, 0, 55, 0.38f, b + 0.5f};
  } else if (const auto* s = std::get_if<shot_outline::Wide>(&outline)) {
    shot.caption = s->caption;
    // Set in this branch alone, which is also the one that fills in no groups.
    shot.keep_units = true;
    shot.duration = 7;
    shot.from = {0, 0, 140, 0.85f, b};
    shot.to = {0, 0, 110, 0.7f, b + 0.4f};
  }
  return shot;
}

namespace film {

CinematicScript late_cinematic(std::uint64_t id) {
  // The player numbers in the shot lists refer to this roster, so its order and the constants at
  // the top must change together. The seed depends on the id alone, 9255 for film 15 and 9272 for
  // film 16, so a film gets the same seed whenever it is built.
  CinematicScript script{.players = third_roster(), .music = music(id), .seed = 9000 + 17 * id};
  std::vector<OutlinedShot> outlines = shot_list(id);
  // The index passed on is id + k, so it advances within a film and differs between the openings
  // of neighbouring films. The lines can be moved out because the list is local and each entry is
  // visited once.
  for (std::uint64_t k = 0; k < outlines.size(); ++k) {
    script.shots.push_back(
        shot_from_outline(outlines[k].outline, id + k, std::move(outlines[k].lines)));
  }
  // These ids open the four acts. The card goes on the first outlined shot, and the check for an
  // empty list matters because front() on an empty vector is undefined.
  if (!script.shots.empty() && (id == 15 || id == 25 || id == 35 || id == 45)) {
    script.shots.front().title_card = act_card(id);
  }
  // Builds the whole campaign to read one title, so the name shown here comes from the mission
  // itself and needs no second copy.
  const std::vector<Mission> campaign = campaign::default_campaign();
  // The bound is tested before indexing, so an id past the campaign gets an empty title instead of
  // reading outside the vector.
  std::string title = id < campaign.size() ? campaign[id].title : std::string();
  // The title shot is appended after all outlined shots, so a script is one shot longer than its
  // list: film 15 has four.
  script.shots.push_back(title_shot(std::move(title), id));
  return script;
}

}  // namespace film
}  // namespace qv::cast
