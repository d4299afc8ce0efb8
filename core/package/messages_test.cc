#include "core/package/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/exceptions.h"

namespace vantrell {
namespace {

using namespace std::string_literals;

struct FillCase {
  const char* name;
  std::string block;
  std::vector<std::string> lines;
};

const FillCase kFillCases[] = {
    {"empty block", "", {}},
    {"one line without break", "one", {"one"}},
    {"line feeds", "a\nb\nc", {"a", "b", "c"}},
    {"carriage returns", "a\rb\rc", {"a", "b", "c"}},
    {"pairs counted once", "a\r\nb\r\nc", {"a", "b", "c"}},
    {"mixed breaks", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
    {"final line feed adds no line", "a\nb\n", {"a", "b"}},
    {"final pair adds no line", "a\r\nb\r\n", {"a", "b"}},
    {"final carriage return adds no line", "a\r", {"a"}},
    {"only a break is one empty line", "\n", {""}},
    {"empty line keeps its index", "a\n\nc", {"a", "", "c"}},
    {"empty lines of pairs", "a\r\n\r\nc", {"a", "", "c"}},
    {"two final breaks give one empty line", "a\n\n", {"a", ""}},
    {"leading empty line", "\na", {"", "a"}},
    {"line feed then carriage return is two breaks", "a\n\rb", {"a", "", "b"}},
    {"carriage return twice then pair", "a\r\r\nb", {"a", "", "b"}},
    {"zero byte ends the text", "a\nb\0c\nd"s, {"a", "b"}},
    {"zero byte right after a break", "a\n\0b"s, {"a"}},
    {"zero byte first", "\0a"s, {}},
    {"other control and high bytes kept", "\t\x01\xe9\xff x", {"\t\x01\xe9\xff x"}},
    {"percent signs kept", "100% %d", {"100% %d"}},
};

TEST(MessageTableTest, FillSplitsLines) {
  for (const FillCase& c : kFillCases) {
    SCOPED_TRACE(c.name);
    MessageTable table;
    table.Fill(c.block);
    ASSERT_EQ(table.size(), static_cast<int>(c.lines.size()));
    for (int i = 0; i < table.size(); ++i) EXPECT_EQ(table.Get(i), c.lines[i]) << "line " << i;
  }
}

TEST(MessageTableTest, FillReplacesEarlierContent) {
  MessageTable table;
  table.Fill("a\nb\nc");
  table.Fill("x");
  ASSERT_EQ(table.size(), 1);
  EXPECT_EQ(table.Get(0), "x");
}

TEST(MessageTableTest, GetOutsideTheTable) {
  MessageTable table;
  table.Fill("a\nb");
  const struct {
    int index;
    const char* message;
  } kCases[] = {
      {2, "List index out of bounds (2)"},
      {74, "List index out of bounds (74)"},
      {-1, "List index out of bounds (-1)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.index);
    try {
      table.Get(c.index);
      ADD_FAILURE() << "no EListError";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_THROW(table.Format(c.index, {}), EListError);
  }
}

// A table of the minimum size with the formatted messages the engine uses at their indices.
class FullTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> lines(kMinimumMessageCount);
    for (int i = 0; i < kMinimumMessageCount; ++i) lines[i] = "Message " + std::to_string(i);
    lines[0] = "%s Setup";
    lines[20] = "";
    lines[37] = "Selected: %s (%d%% free)";
    lines[50] = "Please insert disk %d";
    lines[72] = "Cannot read %s. Contact %s.";
    std::string block;
    for (const std::string& line : lines) block += line + "\r\n";
    table_.Fill(block);
  }
  MessageTable table_;
};

TEST_F(FullTableTest, EveryIndexInUseExists) {
  ASSERT_EQ(table_.size(), kMinimumMessageCount);
  EXPECT_EQ(table_.Get(19), "Message 19");
  EXPECT_EQ(table_.Get(20), "");
  EXPECT_EQ(table_.Get(21), "Message 21");
  EXPECT_EQ(table_.Get(74), "Message 74");
}

TEST_F(FullTableTest, FormatsWithArguments) {
  const struct {
    const char* name;
    int index;
    std::initializer_list<FormatArg> args;
    const char* expected;
  } kCases[] = {
      {"caption", 0, {"Mirelda Product 1.0"}, "Mirelda Product 1.0 Setup"},
      {"size line: text then integer", 37, {"1.25 MB", 42}, "Selected: 1.25 MB (42% free)"},
      {"volume number in decimal", 50, {12}, "Please insert disk 12"},
      {"volume number without leading zeros", 50, {3}, "Please insert disk 3"},
      {"two texts", 72, {"a.dll", "Mirelda"}, "Cannot read a.dll. Contact Mirelda."},
      {"unformatted message unchanged", 30, {}, "Message 30"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(table_.Format(c.index, c.args), c.expected);
  }
}

TEST_F(FullTableTest, FormatWithWrongArgumentsFails) {
  EXPECT_THROW(table_.Format(37, {42, "1.25 MB"}), EConvertError);
  EXPECT_THROW(table_.Format(50, {}), EConvertError);
}

}  // namespace
}  // namespace vantrell
