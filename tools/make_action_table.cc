// Writes a synthetic action-name file made by this project: the bundled
// sample, a few dozen actions that touch every category, every secondary
// code and the file format's corners; or a large table of COUNT actions
// drawn like it, the same for the same SEED.
//
//   make_action_table OUT.dat
//   make_action_table OUT.dat COUNT [SEED]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/synthetic_table.h"
#include "tools/table_bytes.h"

namespace {

using a2t::tools::EncodeFile;
using a2t::tools::RecordSpec;

// Takes what the sample records set one by one and leaves desc_extension, cmd_odd and cmd_bytes at
// their defaults. A record that needs one of those gets it through a.back() right after its
// push_back.
RecordSpec Action(std::int32_t id, std::int32_t type, std::int32_t category,
                  std::vector<std::int32_t> category2, std::u16string cmd, std::string icon,
                  std::string name, std::string desc) {
  RecordSpec r;
  // The mask keeps a negative id out of the upper half: -33 gives 0x0001FFDF, where its sign bits
  // would otherwise turn the whole upper half into 0xFFFF.
  r.first_word = 0x00010000u | static_cast<std::uint32_t>(id & 0xFFFF);
  r.id = id;
  r.type = type;
  r.category = category;
  r.category2 = std::move(category2);
  r.cmd = std::move(cmd);
  r.icon = std::move(icon);
  r.name = std::move(name);
  r.desc = std::move(desc);
  return r;
}

// Vector order is file order, and main takes the stored count from the vector's size, so a record
// can be added without touching a count. Names, icons, descriptions and secondary code lists must
// each stay within 255 entries, because their lengths are stored in one byte.
std::vector<RecordSpec> SampleActions() {
  std::vector<RecordSpec> a;
  a.push_back(Action(1, 0, 0, {}, u"/sit", "ico_sit", "Sit", "Sit down where you stand."));
  a.push_back(Action(2, 0, 1, {-2}, u"/stand", "ico_stand", "Stand", "Get back on your feet."));
  // The blanks around the command are stored as they stand and counted: seven units, so CmdBytes
  // is 14.
  a.push_back(Action(3, 0, 1, {-2}, u" /walk ", "ico_walk", "Walk", "Toggle walking and running."));
  a.push_back(Action(4, 1, 1, {-2, 3}, u"/attack", "ico_attack", "Attack", "Attack the target."));
  a.push_back(Action(5, 1, 1, {}, u"\t/assist", "ico_assist", "Assist",
                     "Target what your party leader targets."));
  a.push_back(Action(6, 2, 2, {-2}, u"/invite", "ico_invite", "Invite",
                     "Invite the target to your party."));
  a.push_back(Action(7, 2, 2, {}, u"/leave", "ico_leave", "Leave Party", "Leave your party."));
  a.push_back(Action(8, 2, 2, {0}, u"/dismiss", "ico_dismiss", "Dismiss",
                     "Remove a member from the party."));
  a.push_back(
      Action(9, 2, 2, {-2, 2}, u"/loot", "ico_loot", "Loot Rules", "Change how loot is shared."));
  a.push_back(Action(10, 3, 3, {-2}, u"/wave", "ico_wave", "Wave", "Wave at someone."));
  a.push_back(Action(11, 3, 3, {-2}, u"/bow  ", "ico_bow", "Bow", "Bow politely.  "));
  a.push_back(
      Action(12, 3, 3, {-2}, u"/caf\u00E9", "ico_coffee", "Coffee Break", "Take a short break."));
  a.push_back(Action(13, 3, 3, {-2}, u"/gr\u00FC\u00DFen", "ico_greet", "Greet",
                     "Say hello the southern way."));
  // Both units lie above 0xFF, so neither byte of a pair is zero: U+4E7E is stored as 7E 4E, while
  // the é of record 12 is E9 00.
  a.push_back(Action(14, 3, 3, {-2}, u"/\u4E7E\u676F", "ico_toast", "Toast", "Raise a glass."));
  a.push_back(
      Action(15, 3, 3, {-2}, u"/\u00A1ol\u00E9!", "ico_cheer", "Cheer", "Cheer your friends on."));
  // The last character lies outside the 16-bit range and becomes the surrogate pair D83D DE00. The
  // command is thus nine units, 18 bytes, for eight characters.
  a.push_back(Action(16, 3, 3, {-2}, u"/smile \U0001F600", "ico_smile", "Smile", "Smile."));
  a.push_back(Action(17, 3, 3, {}, u"/laugh", "  ico_laugh  ", "Laugh", "Laugh out loud."));
  a.push_back(Action(18, 3, 3, {}, u"/cry", "ico_cry", " Cry ", "Shed a tear."));
  a.push_back(Action(19, 4, 4, {-1}, u"/ride", "ico_ride", "Ride", "Mount up."));
  a.push_back(
      Action(20, 4, 4, {-1, 3}, u"/dismount", "ico_dismount", "Dismount", "Get off your mount."));
  a.push_back(Action(21, 4, 4, {}, u"/feed", "ico_feed", "Feed Pet", "Give your pet a treat."));
  a.push_back(Action(22, 4, 4, {-1, 0, -2}, u"/pet", "ico_pet", "Pet Pet", "Pat your pet."));
  a.push_back(Action(23, 4, 4, {}, u"/stay", "ico_stay", "Stay", "Tell your pet to stay put."));
  a.push_back(
      Action(24, 4, 4, {}, u"/follow", "ico_follow", "Follow", "Tell your pet to follow you."));
  a.push_back(Action(25, 5, 5, {}, u"/summon fire", "ico_fire", "Summon Fire Spirit",
                     "Call a spirit of flame."));
  a.push_back(Action(26, 5, 5, {}, u"/summon water", "ico_water", "Summon Water Spirit",
                     "Call a spirit of the tide."));
  a.push_back(Action(27, 5, 5, {7, 12}, u"/unsummon", "ico_unsummon", "Unsummon",
                     "Send your spirit home."));
  a.push_back(Action(28, 5, 5, {-2}, u"/\u0441\u0442\u043E\u043F", "ico_stop", "Stop",
                     "Stop every summon."));
  a.push_back(Action(29, 0, 9, {-3}, u"/debug", "ico_debug", "Debug", "An unlisted category."));
  a.push_back(
      Action(30, -1, -1, {-1, -2}, u"/gm", "ico_gm", "GM Tools", "Negative type and category."));
  // The shortest record possible here: with no codes and four empty texts it takes 24 bytes, five
  // 4-byte numbers and four zero length bytes.
  a.push_back(Action(31, 0, 0, {}, u"", "", "", ""));
  a.push_back(
      Action(32, 0, 1, {}, u"   ", "ico_blank", "Blank Command", "A command of blanks only."));
  a.push_back(Action(-33, 7, 3, {-2}, u"/dance", "ico_dance", "Dance", "Dance\ta little."));
  // The description is split into two literals because a hex escape takes every hex digit after
  // it: "\x01Charge" would begin with the single byte 0x1C and lose its C.
  a.push_back(Action(34, 1, 1, {}, u"/charge", "ico_charge", "Charge",
                     "\x01"
                     "Charge up"));
  // The extension byte follows the description but is not counted in its length: DescLen is 10,
  // for 0x01 and the nine characters of the text, and '!' comes eleventh.
  a.back().desc_extension = '!';
  a.push_back(
      Action(35, 1, 1, {}, u"/jump", "ico_jump", "Jump", "Jump; the command's length is odd."));
  // CmdBytes becomes 11 for the ten bytes of "/jump". The eleventh is the first byte of the next
  // record, 0x24 from the first word of id 36, so this record needs another one after it.
  a.back().cmd_odd = true;
  a.push_back(Action(36, 3, 3, {-2}, u"/shrug", "ico_shrug", "Shrug", "Shrug."));
  // The name holds the lone byte 0xEF, which is not valid UTF-8 before a 'v'. The escape ends
  // there because 'v' is no hex digit.
  a.push_back(
      Action(37, 3, 3, {-2}, u"/na\u00EFve", "ico_naive", "Na\xEFve", "An 8-bit name in Latin-1."));
  a.push_back(
      Action(38, 2, 2, {}, u"/ready\u3000", "ico_ready", "Ready", "Ends in an ideographic space."));
  a.push_back(Action(39, 0, 1, {2147483647}, u"/max", "ico_max", "Max", "Largest secondary code."));
  // The smallest 32-bit value is written as a subtraction because 2147483648, the number a minus
  // sign would apply to, does not fit in an int.
  a.push_back(Action(40, 2147483647, 5, {-2147483647 - 1}, u"/min", "ico_min", "Min",
                     "Smallest secondary code."));
  return a;
}

}  // namespace

// Builds the whole file in memory before opening the output, then writes it in one call. Returns 2
// for a wrong number of arguments, 1 when the output cannot be opened, written or closed, and 0
// otherwise.
int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: make_action_table OUT.dat [COUNT [SEED]]\n");
    return 2;
  }
  std::string bytes;
  if (argc == 2) {
    const std::vector<RecordSpec> actions = SampleActions();
    bytes = EncodeFile(static_cast<std::int32_t>(actions.size()), actions);
  } else {
    const long count = std::strtol(argv[2], nullptr, 10);
    // Leaving SEED out gives the same table as passing 1.
    const unsigned long long seed = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 1;
    bytes = a2t::tools::SyntheticTable(static_cast<std::int32_t>(count), seed);
  }
  // Binary mode matters on Windows, where text mode would write each 0x0A byte as two bytes and
  // shift all that follows.
  std::FILE* out = std::fopen(argv[1], "wb");
  // The tests run left to right, so fwrite never gets a null stream. The result of fclose counts
  // too, since buffered bytes may reach the disk only then and a full disk may show up no earlier.
  if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
      std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
