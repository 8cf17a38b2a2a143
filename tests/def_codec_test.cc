// def_codec_test.cc: DEF text to encoded items and back.
#include "records/def_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/def_text.h"
#include "engine/knowledge_base.h"
#include "engine/messages.h"
#include "records/text_unit.h"
#include "support/engine_names.h"
#include "support/gbk.h"

namespace veltra {
namespace {

using test::Gbk;
using test::Utf8;

class DefCodec : public testing::Test {
 protected:
  DefCodec()
      : kb_(test::EngineWithNames(
            {Gbk("occupation|职位"), Gbk("official|官"), Gbk("country|国家"), Gbk("cook|烹调")},
            {"agent", "location", "modifier", "patient"})),
        names_(kb_->Names()) {}

  int Sememe(const std::string& utf8) { return kb_->FindSememe(Gbk(utf8).c_str()); }
  int Role(const char* name) { return kb_->FindRole(name); }

  // EncodeDefItems on a working copy of the GBK text.
  int EncodeItems(const std::string& gbk, DefItems* items, std::string* extra = nullptr) {
    std::vector<char> work(gbk.begin(), gbk.end());
    work.push_back(0);
    char extra_text[kExtraTextSize] = {};
    const int form =
        EncodeDefItems(names_, work.data(), static_cast<int>(gbk.size()), items, extra_text);
    if (extra != nullptr) *extra = extra_text;
    return form;
  }

  // The encoded DEF as a record builder writes it, or empty when the text is refused.
  std::vector<uint8_t> Encode(const std::string& gbk, UnitError* error = nullptr) {
    uint8_t record[256] = {};
    int length = kRecordHead;
    const UnitError e =
        AppendEncodedDef(names_, record, &length, gbk.data(), static_cast<int>(gbk.size()));
    if (error != nullptr) *error = e;
    if (e != UnitError::kNone) return {};
    EXPECT_EQ(record[10], kRecordHead);
    return std::vector<uint8_t>(record + kRecordHead, record + length);
  }

  std::string Decode(const std::vector<uint8_t>& encoded) {
    std::vector<uint8_t> padded = encoded;
    padded.resize(padded.size() + 8, 0);
    char text[kDefTextSize];
    return DecodeDef(names_, padded.data(), text);
  }

  std::unique_ptr<KnowledgeBase> kb_;
  NameTables names_;
};

// An item as stored: role index, symbol byte, sememe index (low byte first).
std::vector<uint8_t> Item(int role, int symbol, int sememe) {
  return {static_cast<uint8_t>(role), static_cast<uint8_t>(symbol),
          static_cast<uint8_t>(sememe & 0xFF), static_cast<uint8_t>(sememe >> 8)};
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<uint8_t> Text(const std::string& gbk) {
  std::vector<uint8_t> out(gbk.begin(), gbk.end());
  out.push_back(0);
  return out;
}

TEST_F(DefCodec, FormsOfTheExampleTable) {
  const std::string a = "human|人", b = "#occupation|职位", c = "agent=official|官";
  const auto ia = Item(0, 0, Sememe("human|人"));
  const auto ib = Item(0, '#', Sememe("occupation|职位"));
  const auto ic = Item(Role("agent"), 0, Sememe("official|官"));
  struct Case {
    std::string text;
    std::vector<uint8_t> encoded;
  } cases[] = {
      {a + "," + b + "," + c, Concat({{0x03}, ia, ib, ic})},
      {"{" + a + "," + b + "}", Concat({{0x42}, ia, ib})},
      {a + "," + b + ",(" + c + ")", Concat({{0x82}, ia, ib, Text(Gbk("(" + c + ")"))})},
      {a + ",(" + b + ")," + c, Concat({{0x81}, ia, Text(Gbk("(" + b + ")," + c))})},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const std::vector<uint8_t> encoded = Encode(Gbk(k.text));
    EXPECT_EQ(encoded, k.encoded);
    EXPECT_EQ(Utf8(Decode(encoded)), k.text);
  }
}

TEST_F(DefCodec, DecodesExtraTextAfterTheFirstItem) {
  const auto ia = Item(0, 0, Sememe("human|人"));
  const auto id = Item(0, 0, Sememe("time|时间"));
  EXPECT_EQ(Utf8(Decode(Concat({{0xC2}, ia, id, Text(Gbk("(b,c)"))}))), "human|人,(b,c),time|时间");
  EXPECT_EQ(Utf8(Decode(Concat({{0xC1}, ia, Text(Gbk("(国)"))}))), "human|人,(国)");
}

TEST_F(DefCodec, ItemBytes) {
  struct Case {
    std::string text;
    int role, symbol, sememe;
  } cases[] = {
      {"human|人", 0, 0, Sememe("human|人")},
      {"#occupation|职位", 0, 0x23, Sememe("occupation|职位")},
      {"^%occupation|职位", 0, 0xA5, Sememe("occupation|职位")},
      {"!%occupation|职位", 0, 0xA5, Sememe("occupation|职位")},  // first of two taken as "^"
      {"location=<>", Role("location"), 0, kPlaceholderSememe},
      {"location=<>human|人", Role("location"), 0, kPlaceholderSememe},  // rest ignored
      {"patient=~country|国家", Role("patient"), '~', Sememe("country|国家")},
      {"=human|人", 0, 0, Sememe("human|人")},  // the empty role name is role 0
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    DefItems items;
    ASSERT_EQ(EncodeItems(Gbk(k.text), &items), kFormPlain);
    ASSERT_EQ(items.count, 1);
    EXPECT_EQ(items.roles[0], k.role);
    EXPECT_EQ(items.symbols[0], k.symbol);
    EXPECT_EQ(items.sememes[0], k.sememe);
  }
  EXPECT_EQ(Utf8(Decode(Concat({{0x01}, Item(0, 0xA5, Sememe("cook|烹调"))}))), "^%cook|烹调");
  EXPECT_EQ(Utf8(Decode(Concat({{0x01}, Item(0, 0x80, Sememe("cook|烹调"))}))), "^cook|烹调");
}

TEST_F(DefCodec, BracesLoseTheLastCharacterWhateverItIs) {
  const auto encoded = Encode(Gbk("{human|人,time|时间;"));
  EXPECT_EQ(encoded.at(0), 0x42);
  EXPECT_EQ(Utf8(Decode(encoded)), "{human|人,time|时间}");
  // Without its "}", the list's last byte goes instead: half a character, a name not found.
  UnitError error;
  testing::internal::CaptureStdout();
  Encode(Gbk("{human|人,time|时间"), &error);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(error, UnitError::kNameNotFound);
}

TEST_F(DefCodec, ItemsAfterTheCutCommaBelongToTheExtraText) {
  const std::string text = Gbk("human|人,#occupation|职位,time|时间(正在),place|地方");
  DefItems items;
  std::string extra;
  ASSERT_EQ(EncodeItems(text, &items, &extra), kFormExtraText);
  EXPECT_EQ(items.count, 2);
  EXPECT_EQ(Utf8(extra), "time|时间(正在),place|地方");
  EXPECT_EQ(Decode(Encode(text)), text);
}

TEST_F(DefCodec, FifteenItemsFitSixteenDoNot) {
  std::string fifteen = "human|人";
  for (int i = 1; i < 15; ++i) fifteen += ",human|人";
  const std::string g = Gbk(fifteen);
  EXPECT_EQ(Encode(g).at(0), 0x0F);
  EXPECT_EQ(Encode("{" + g + "}").at(0), 0x4F);
  EXPECT_EQ(Decode(Encode("{" + g + "}")), "{" + g + "}");

  DefItems items;
  EXPECT_EQ(EncodeItems(g + Gbk(",human|人"), &items), kEncodeBeyondFormat);
  EXPECT_EQ(EncodeItems("{" + g + Gbk(",human|人}"), &items), kEncodeBeyondFormat);
}

TEST_F(DefCodec, TextsBeyondTheFormatAreRefused) {
  DefItems items;
  // Extra text: 63 bytes fit, 64 do not.
  const std::string base = Gbk("human|人,(");
  EXPECT_EQ(EncodeItems(base + std::string(61, 'x') + ")", &items), kFormExtraText);
  EXPECT_EQ(EncodeItems(base + std::string(62, 'x') + ")", &items), kEncodeBeyondFormat);
  // No list can stand in front of the extra text.
  EXPECT_EQ(EncodeItems(Gbk("(human|人),time|时间"), &items), kEncodeBeyondFormat);
  EXPECT_EQ(EncodeItems(Gbk("human|人(人)"), &items), kEncodeBeyondFormat);
  // The whole text: 255 bytes are read, 256 are not.
  EXPECT_EQ(EncodeItems(std::string(256, 'a'), &items), kEncodeBeyondFormat);
  UnitError error;
  Encode(std::string(256, 'a'), &error);
  EXPECT_EQ(error, UnitError::kBeyondFormat);
}

TEST_F(DefCodec, NamesNotFoundPrintTheSearchMessage) {
  const char* texts[] = {
      "human|人,<>",          // no role: "<" and ">" are two symbols, the name left is empty
      "human|人,,time|时间",  // an empty item has an empty name
      "human|人,",           ",human|人", "human|人,#", "nobody=human|人", "human|人,ghost|鬼",
  };
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    DefItems items;
    testing::internal::CaptureStdout();
    EXPECT_EQ(EncodeItems(Gbk(t), &items), kEncodeNameNotFound);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(std::string("\n") + kMsgNameNotFound),
              std::string::npos);
  }
  // The items before the failed one are filled in.
  DefItems items;
  testing::internal::CaptureStdout();
  EncodeItems(Gbk("human|人,#occupation|职位,ghost|鬼"), &items);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(items.sememes[0], Sememe("human|人"));
  EXPECT_EQ(items.symbols[1], '#');
  EXPECT_EQ(items.sememes[1], Sememe("occupation|职位"));
}

TEST_F(DefCodec, RoundTripsOfCleanTexts) {
  const char* texts[] = {
      "human|人",
      "human|人,#occupation|职位,official|官",
      "agent=human|人,location=<>",
      "{InstitutePlace|场所,@place|地方,modifier=^#desired|良}",
      "^%time|时间,~tool|用具,patient=*part|部件",
      "human|人,*part|部件,(中国,美国)",
      "aValue|属性值,(量词),modifier=^#desired|良",
      "cook|烹调,patient=<>,(做饭)",
  };
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    const std::string g = Gbk(t);
    const std::vector<uint8_t> encoded = Encode(g);
    ASSERT_FALSE(encoded.empty());
    EXPECT_EQ(Utf8(Decode(encoded)), t);
    EXPECT_EQ(Encode(Decode(encoded)), encoded);
  }
}

// The hosts cannot decode: they foresee the stored form from the text, by the encoder's rules.
TEST_F(DefCodec, TheTextAloneForeseesTheStoredForm) {
  const char* texts[] = {
      "human|人, #occupation|职位",    // a space, then a symbol: "^" and the symbol
      "#*cook|烹调",                   // two symbols
      "^#official|官",                 // "^" and a symbol, as written
      " cook|烹调",                    // a space alone is the symbol
      "=cook|烹调",                    // an empty role name
      "cook|烹调,patient=<>human|人",  // what follows "<>"
      "cook|烹调,patient= human|人",
      "agent=~^human|人,location=<>",
      "{country|国家,modifier=#*official|官}",
      "human|人,%*occupation|职位,(中国,美国),(x)",
      "human|人,#occupation|职位,official|官",
  };
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    const std::string g = Gbk(t);
    const std::vector<uint8_t> encoded = Encode(g);
    ASSERT_FALSE(encoded.empty());
    EXPECT_EQ(Utf8(tools::StoredDefText(g)), Utf8(Decode(encoded)));
  }
}

TEST_F(DefCodec, DecodingStaysInsideTablesAndBuffer) {
  const auto human = Item(0, 0, Sememe("human|人"));
  // Indexes beyond the tables spell nothing.
  EXPECT_EQ(Utf8(Decode(Concat({{0x02}, Item(kRoleCount, 0, kSememeCount), human}))), ",human|人");
  EXPECT_EQ(Utf8(Decode(Concat({{0x01}, Item(200, '#', 0xFFFF)}))), "#");
  // No items: the form alone.
  EXPECT_EQ(Decode({0x00}), "");
  EXPECT_EQ(Decode({0x40}), "{}");
  EXPECT_EQ(Decode(Concat({{0x80}, Text("(x)")})), "(x)");
  EXPECT_EQ(Decode(Concat({{0xC0}, Text("(x)")})), "(x)");
  // An extra text that would overflow the buffer is cut at its last byte.
  std::vector<uint8_t> huge = Concat({{0x81}, human});
  huge.insert(huge.end(), 3 * kDefTextSize, 'x');
  huge.push_back(0);
  char text[kDefTextSize + 16];
  std::memset(text, 0x55, sizeof text);
  DecodeDef(names_, huge.data(), text);
  EXPECT_EQ(std::strlen(text), static_cast<size_t>(kDefTextSize - 1));
  EXPECT_EQ(text[kDefTextSize], 0x55);
}

}  // namespace
}  // namespace veltra
