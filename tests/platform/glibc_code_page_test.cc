/*
 * Tests the conversion of UTF-16 text to UTF-8 and to ASCII with question marks, and the answers
 * LackingCharacters gives about single characters of a named set. The conversions append to a
 * string, so each case starts from a prefix that must survive. LackingCharacters is opened with a
 * set's name and then asked; what it says about whole blocks depends on what it was asked before.
 */
#include "platform/glibc_code_page.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace a2t::platform {
namespace {

using namespace std::string_literals;

// The cases sit on the borders where the encoded length changes: 7F and 80, 7FF and 800, FFFF and
// the first surrogate pair. A surrogate without its partner becomes EF BF BD. In D800 D800 DC00
// the first unit is alone, and the other two pair up as U+10000, F0 90 80 80.
TEST(AppendUtf8, EncodesEveryUnitAndReplacesUnpairedSurrogates) {
  const struct {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"/ride", "/ride"},
      {u"caf\u00E9", "caf\xC3\xA9"},
      {u"\u20AC\u3000", "\xE2\x82\xAC\xE3\x80\x80"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"a\0b"s, "a\0b"s},
      {u"\x7F\x80\u07FF\u0800\uFFFF", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {u"\xD800", "\xEF\xBF\xBD"},
      {u"\xDC00x", "\xEF\xBF\xBDx"},
      {u"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
      {u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    std::string out = "kept:";
    AppendUtf8(c.in, out);
    EXPECT_EQ(out, "kept:" + c.out);
  }
}

// ASCII goes several units at a time: one character of each kind, or the
// last ASCII unit, at every place of texts of every length around that.
TEST(AppendUtf8, MeetsEveryKindOfCharacterAtEveryPlaceAmongAscii) {
  const struct {
    std::u16string units;
    std::string bytes;
  } kinds[] = {
      {u"\x7F", "\x7F"},
      {u"\x80", "\xC2\x80"},
      {u"\u00E9", "\xC3\xA9"},
      {u"\u20AC", "\xE2\x82\xAC"},
      {u"\xD800", "\xEF\xBF\xBD"},
      {u"\xDC00", "\xEF\xBF\xBD"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
  };
  for (const auto& kind : kinds) {
    // Different letters before and after show a unit that is lost, repeated or moved. For U+00E9
    // at place 2 of 3, the result must be "aa", C3 A9, "b".
    for (std::size_t length = 0; length <= 13; ++length) {
      for (std::size_t place = 0; place <= length; ++place) {
        const std::u16string in =
            std::u16string(place, u'a') + kind.units + std::u16string(length - place, u'b');
        std::string out = "kept:";
        AppendUtf8(in, out);
        ASSERT_EQ(out,
                  "kept:" + std::string(place, 'a') + kind.bytes + std::string(length - place, 'b'))
            << "place " << place << " of " << length;
      }
    }
  }
}

// A question mark stands for a character, not a unit: a surrogate pair gives one, while D800 D800
// DC00 gives two, for the lone unit and for the pair.
TEST(AppendAsciiOrQuestionMarks, KeepsAsciiAndMarksEveryOtherCharacterOnce) {
  const struct {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"/ride", "/ride"},    {u"a\0\x7F"s, "a\0\x7F"s},     {u"caf\u00E9\x80", "caf??"},
      {u"\U0001F600!", "?!"}, {u"\xD800\xD800\xDC00", "??"}, {u"\xDC00x\xD800", "?x?"},
  };
  for (const auto& c : cases) {
    std::string out = "kept:";
    AppendAsciiOrQuestionMarks(c.in, out);
    EXPECT_EQ(out, "kept:" + c.out);
  }
}

using Answer = LackingCharacters::Answer;

// Lets a failed comparison print a word instead of a number. The last return serves a value
// outside the enumeration.
std::string NameOf(Answer answer) {
  switch (answer) {
    case Answer::kUnasked: return "unasked";
    case Answer::kHas: return "has";
    case Answer::kLacks: return "lacks";
    case Answer::kHoldsBack: return "holds back";
  }
  return "?";
}

// A character is held back when the set also has a code for it joined with a following mark, so a
// converter waits for the next character. U+00CA in BIG5-HKSCS is such a case, as it can combine
// with U+0304.
TEST(LackingCharacters, AnswersWhatTheSetDoesWithEachCharacterOnItsOwn) {
  const struct {
    const char* set;
    char32_t c;
    Answer answer;
  } cases[] = {
      {"ISO-8859-1", u'a', Answer::kHas},           {"ISO-8859-1", 0xFF, Answer::kHas},
      {"ISO-8859-1", 0x100, Answer::kLacks},        {"ISO-8859-1", 0x20AC, Answer::kLacks},
      {"ISO-8859-1", 0xFFFF, Answer::kLacks},       {"ISO-8859-1", 0x1F600, Answer::kLacks},
      {"ISO-8859-1", 0x10FFFF, Answer::kLacks},     {"BIG5-HKSCS", 0xCA, Answer::kHoldsBack},
      {"BIG5-HKSCS", 0x304, Answer::kLacks},        {"BIG5-HKSCS", 0x4E00, Answer::kHas},
      {"EUC-JISX0213", 0x304B, Answer::kHoldsBack}, {"EUC-JISX0213", 0x2000B, Answer::kHas},
      {"GB18030", 0x1F600, Answer::kHas},           {"GB18030", 0x10FFFF, Answer::kHas},
  };
  for (const auto& c : cases) {
    // A fresh object for each case keeps an earlier question from affecting the answer.
    const auto lacking = std::make_unique<LackingCharacters>();
    ASSERT_TRUE(lacking->Open(c.set));
    EXPECT_EQ(NameOf(lacking->Ask(c.c)), NameOf(c.answer))
        << c.set << " U+" << std::hex << static_cast<std::uint32_t>(c.c);
  }
}

// Open still returns true for a name that no set has, so its result does not tell whether the set
// exists.
TEST(LackingCharacters, ASetThatCannotBeOpenedHasEveryCharacter) {
  LackingCharacters lacking;
  ASSERT_TRUE(lacking.Open("A2T-NO-SUCH-SET"));
  for (const char32_t c : {char32_t{u'a'}, char32_t{0xCA}, char32_t{0x4E00}, char32_t{0x1F600}}) {
    EXPECT_EQ(NameOf(lacking.Ask(c)), "has") << std::hex << static_cast<std::uint32_t>(c);
  }
}

// A block is whole when the set has every character of it, none held back.
TEST(LackingCharacters, CountsABlockWholeOnlyWhenTheSetHasAllOfIt) {
  LackingCharacters latin1;
  ASSERT_TRUE(latin1.Open("ISO-8859-1"));
  EXPECT_FALSE(latin1.HasWholeBlockOf(u'a')) << "before it is asked";
  // Asking about one character settles its whole block: U+00FF is answered for below without
  // having been asked.
  latin1.Ask(u'a');
  EXPECT_TRUE(latin1.HasWholeBlockOf(u'a'));
  EXPECT_TRUE(latin1.HasWholeBlockOf(0xFF));
  latin1.Ask(0x20AC);
  EXPECT_FALSE(latin1.HasWholeBlockOf(0x20AC));
  LackingCharacters big5;
  ASSERT_TRUE(big5.Open("BIG5-HKSCS"));
  big5.Ask(u'a');
  EXPECT_FALSE(big5.HasWholeBlockOf(u'a')) << "U+00CA is held back";
  LackingCharacters unknown;
  ASSERT_TRUE(unknown.Open("A2T-NO-SUCH-SET"));
  unknown.Ask(0x4E00);
  EXPECT_TRUE(unknown.HasWholeBlockOf(0x4E00));
}

}  // namespace
}  // namespace a2t::platform
