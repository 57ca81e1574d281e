/*
 * Draws random action records from a seed and encodes them behind a count. All randomness comes
 * from one generator inside Drawer, so each draw changes what later draws return: adding, removing
 * or reordering draws in the record loop changes the table for a given seed. Each record is
 * encoded as soon as it is drawn, and just its bytes are kept.
 */
#include "tools/synthetic_table.h"

#include <array>
#include <random>
#include <string_view>

#include "tools/table_bytes.h"

namespace a2t::tools {
namespace {

constexpr std::array<std::string_view, 24> kWords = {
    "sit",   "stand", "wave",   "bow",   "ride",   "summon", "spirit", "party",
    "fire",  "water", "attack", "guard", "follow", "stay",   "laugh",  "cheer",
    "dance", "rest",  "mount",  "call",  "shield", "storm",  "light",  "shadow"};
constexpr std::array<std::u16string_view, 6> kForeign = {
    u"caf\u00E9", u"gr\u00FC\u00DFen",  u"\u4E7E\u676F", u"\u0441\u0442\u043E\u043F",
    u"ol\u00E9",  u"\u307E\u305F\u306D"};

class Drawer {
 public:
  explicit Drawer(std::uint64_t seed) : rng_(seed) {}

  // Both ends are included, and low must not exceed high. The standard fixes the generator's
  // sequence but not how the distribution maps it, so the numbers for a seed can differ between
  // standard libraries.
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  bool OneIn(int n) { return Between(1, n) == 1; }
  std::string_view Word() {
    return kWords[static_cast<std::size_t>(Between(0, kWords.size() - 1))];
  }

  std::string Words(int low, int high) {
    std::string text;
    for (int i = Between(low, high); i > 0; --i) {
      if (!text.empty()) text += ' ';
      text += Word();
    }
    return text;
  }

  std::u16string Command() {
    std::u16string cmd = u"/";
    if (OneIn(10)) {
      cmd += kForeign[static_cast<std::size_t>(Between(0, kForeign.size() - 1))];
    } else {
      // The words are ASCII, so widening each char gives its UTF-16 unit.
      for (char c : Word()) cmd += static_cast<char16_t>(c);
    }
    if (OneIn(3)) {
      cmd += u' ';
      for (char c : Word()) cmd += static_cast<char16_t>(c);
    }
    if (OneIn(20)) cmd = u" " + cmd + u" ";
    return cmd;
  }

 private:
  std::mt19937_64 rng_;
};

}  // namespace

std::string SyntheticTable(std::int32_t count, std::uint64_t seed) {
  Drawer draw(seed);
  std::string out;
  AppendU32(out, static_cast<std::uint32_t>(count));
  for (std::int32_t id = 1; id <= count; ++id) {
    RecordSpec r;
    r.first_word = 0x00010000u | static_cast<std::uint32_t>(id & 0xFFFF);
    r.id = id;
    r.type = draw.Between(0, 7);
    r.category = draw.OneIn(50) ? draw.Between(6, 99) : draw.Between(0, 5);
    for (int i = draw.Between(0, 3); i > 0; --i) {
      // Exactly half the codes are -2 on average, as the other branch starts at -1.
      r.category2.push_back(draw.OneIn(2) ? -2 : draw.Between(-1, 9));
    }
    r.name = draw.Words(1, 3);
    r.icon = "ico_" + std::string(draw.Word()) + "_" + std::to_string(draw.Between(1, 999));
    // At most 12 words of six letters, 11 spaces and the full stop make 84 bytes, or 85 with the
    // 0x01 below, which fits the one-byte length.
    r.desc = draw.Words(3, 12) + ".";
    if (draw.OneIn(100)) {
      r.desc = "\x01" + r.desc;
      r.desc_extension = '!';
    }
    r.cmd = draw.Command();
    r.cmd_odd = draw.OneIn(100);
    out += EncodeRecord(r);
  }
  return out;
}

}  // namespace a2t::tools
