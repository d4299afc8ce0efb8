#include "core/util/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "core/util/exceptions.h"

namespace vantrell {
namespace {

using namespace std::string_literals;

struct FormatCase {
  const char* name;
  std::string format;
  std::initializer_list<FormatArg> args;
  std::string expected;  // ignored when `fails`
  bool fails = false;
};

// Arguments are kept in initializer lists: they must outlive the table, so the table is built
// inside the test body.
TEST(FormatTest, Table) {
  const FormatCase kCases[] = {
      {"plain text", "no directives", {}, "no directives"},
      {"empty format", "", {}, ""},
      {"percent", "100%% sure", {}, "100% sure"},
      {"two percents", "%%%%", {}, "%%"},
      {"every byte copied", "\x01\x7f\x80\xff\0tail"s, {}, "\x01\x7f\x80\xff\0tail"s},
      {"nul in text argument", "[%s]", {"a\0b"s}, "[a\0b]"s},
      {"text", "Hello %s!", {"world"}, "Hello world!"},
      {"text from std::string", "%s", {std::string("std")}, "std"},
      {"null pointer text", "[%s]", {static_cast<const char*>(nullptr)}, "[]"},
      {"empty text", "[%s]", {""}, "[]"},
      {"text and integer in order", "%s, %d%% free", {"1.25 MB", 37}, "1.25 MB, 37% free"},
      {"percent sign inside a text argument", "%s", {"50%"}, "50%"},
      {"decimal", "Disk %d", {7}, "Disk 7"},
      {"decimal no leading zeros", "%d", {1000}, "1000"},
      {"zero", "%d", {0}, "0"},
      {"negative", "%d", {-42}, "-42"},
      {"int minimum", "%d", {INT_MIN}, "-2147483648"},
      {"int64 minimum", "%d", {INT64_MIN}, "-9223372036854775808"},
      {"int64 maximum", "%d", {INT64_MAX}, "9223372036854775807"},
      {"unsigned above int range", "%d", {4294967295u}, "4294967295"},
      {"unsigned", "%u", {4294967295u}, "4294967295"},
      {"unsigned of negative int shows 32 bits", "%u", {-1}, "4294967295"},
      {"unsigned of negative int64 shows 64 bits", "%u", {int64_t{-1}}, "18446744073709551615"},
      {"hex upper-case", "%x", {0xbeef}, "BEEF"},
      {"hex of negative int", "%x", {-1}, "FFFFFFFF"},
      {"hex of negative int64", "%x", {int64_t{-2}}, "FFFFFFFFFFFFFFFE"},
      {"hex zero", "%x", {0}, "0"},
      {"upper-case type letters", "%S %D %U %X", {"t", 1, 2u, 255}, "t 1 2 FF"},
      {"width pads left", "[%5d]", {42}, "[   42]"},
      {"width with minus pads right", "[%-5d]", {42}, "[42   ]"},
      {"width on text", "[%6s]", {"abc"}, "[   abc]"},
      {"width smaller than text", "[%2s]", {"abcdef"}, "[abcdef]"},
      {"width zero", "[%0d]", {5}, "[5]"},
      {"precision truncates text", "[%.3s]", {"abcdef"}, "[abc]"},
      {"precision longer than text", "[%.9s]", {"abc"}, "[abc]"},
      {"empty precision truncates all", "[%.s]", {"abc"}, "[]"},
      {"precision and width on text", "[%-6.2s]", {"abcdef"}, "[ab    ]"},
      {"precision gives minimum digits", "%.5d", {42}, "00042"},
      {"precision sign in front", "%.5d", {-42}, "-00042"},
      {"precision below digit count", "%.1d", {12345}, "12345"},
      {"precision zero keeps a zero", "%.0d", {0}, "0"},
      {"precision and width on integer", "[%7.4d]", {-3}, "[  -0003]"},
      {"precision on hex", "%.4x", {0xa}, "000A"},
      {"precision on unsigned", "%.3u", {7u}, "007"},
      {"star width", "[%*d]", {4, 9}, "[   9]"},
      {"star width left", "[%-*d]", {4, 9}, "[9   ]"},
      {"star precision", "[%.*s]", {2, "abcd"}, "[ab]"},
      {"star width and precision", "[%*.*d]", {6, 3, 5}, "[   005]"},
      {"negative star width counts as none", "[%*d]", {-4, 9}, "[9]"},
      {"negative star precision counts as none", "[%.*s]", {-1, "abc"}, "[abc]"},
      {"index", "%1:s %0:s", {"a", "b"}, "b a"},
      {"index sets position for later directives", "%1:s %s %0:s %s", {"a", "b", "c"}, "b c a b"},
      {"repeated index", "%0:s%0:s", {"x"}, "xx"},
      {"index with width", "[%1:-3s]", {"a", "b"}, "[b  ]"},
      {"index with star width", "[%1:*s]", {"a", 3, "b"}, "[  b]"},
      {"empty index is the first", "%s%:s", {"a"}, "aa"},
      {"star index", "%*:s", {2, "a", "b"}, "b"},
      {"unused arguments ignored", "%s", {"a", "b", 3}, "a"},
      {"directive at the very start and end", "%d-%d", {1, 2}, "1-2"},
      {"width at the limit", "%65536s", {""}, std::string(65536, ' ')},

      {"missing argument", "%s %s", {"a"}, "", true},
      {"no arguments at all", "%d", {}, "", true},
      {"text for %d", "%d", {"1"}, "", true},
      {"text for %u", "%u", {"1"}, "", true},
      {"text for %x", "%x", {"1"}, "", true},
      {"integer for %s", "%s", {1}, "", true},
      {"unknown type", "%q", {1}, "", true},
      {"float type is not supported", "%f", {1}, "", true},
      {"percent at the end", "100%", {}, "", true},
      {"directive cut after width", "%5", {1}, "", true},
      {"directive cut after index", "%0:", {1}, "", true},
      {"directive cut after point", "%.", {1}, "", true},
      {"minus after width", "%5-d", {1}, "", true},
      {"index beyond arguments", "%3:s", {"a"}, "", true},
      {"negative star index", "%*:s", {-1, "a"}, "", true},
      {"star width from text", "%*d", {"4", 1}, "", true},
      {"star precision from text", "%.*s", {"4", "a"}, "", true},
      {"star width missing", "%*d", {}, "", true},
      {"width above the limit", "%65537s", {""}, "", true},
      {"width that would overflow", "%99999999999999999999d", {1}, "", true},
      {"star width above the limit", "%*s", {int64_t{1} << 40, ""}, "", true},
      {"precision above the limit", "%.70000d", {1}, "", true},
  };
  for (const FormatCase& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.fails) {
      try {
        Format(c.format, c.args);
        ADD_FAILURE() << "no EConvertError";
      } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Format '" + c.format + "' invalid or incompatible with argument");
      }
    } else {
      EXPECT_EQ(Format(c.format, c.args), c.expected);
    }
  }
}

}  // namespace
}  // namespace vantrell
