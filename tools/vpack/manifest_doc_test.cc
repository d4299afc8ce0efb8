// docs/manifest.md documents every key the manifest reader accepts, table by table, and none
// that it refuses: the keys come from the reader's own list.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tools/vpack/manifest.h"

namespace vantrell::vpack {
namespace {

// Per table label (a heading's `label`), the keys of its table rows ("| `key` | ...").
std::map<std::string, std::set<std::string>> DocumentedKeys(const std::string& text, std::string& problems) {
  std::set<std::string> labels;
  for (const ManifestTable& table : ManifestTables()) labels.insert(table.Label);
  std::map<std::string, std::set<std::string>> keys;
  std::string current;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with("#")) {
      current.clear();
      for (size_t at = line.find('`'); at != std::string::npos; at = line.find('`', at + 1)) {
        const size_t end = line.find('`', at + 1);
        if (end == std::string::npos) break;
        const std::string label = line.substr(at + 1, end - at - 1);
        if (labels.count(label)) current = label;
        at = end;
      }
      if (!current.empty() && keys.count(current)) problems += "two sections document " + current + "\n";
      if (!current.empty()) keys[current];
    } else if (line.starts_with("| `")) {
      const std::string key = line.substr(3, line.find('`', 3) - 3);
      if (current.empty()) problems += "the key " + key + " is in no table's section\n";
      else keys[current].insert(key);
    }
  }
  return keys;
}

TEST(ManifestDocTest, EveryAcceptedKeyIsDocumentedAndNoOther) {
  std::ifstream in(std::string(VPACK_SOURCE_DIR) + "/../../docs/manifest.md");
  ASSERT_TRUE(in) << "docs/manifest.md";
  std::stringstream text;
  text << in.rdbuf();
  std::string problems;
  const auto documented = DocumentedKeys(text.str(), problems);
  EXPECT_EQ(problems, "");
  for (const ManifestTable& table : ManifestTables()) {
    SCOPED_TRACE(table.Label);
    ASSERT_TRUE(documented.count(table.Label)) << "no section for " << table.Label;
    const std::set<std::string> accepted(table.Keys.begin(), table.Keys.end());
    for (const std::string& key : accepted) EXPECT_TRUE(documented.at(table.Label).count(key)) << key << " is not documented";
    for (const std::string& key : documented.at(table.Label)) EXPECT_TRUE(accepted.count(key)) << key << " is documented but refused";
  }
}

// The reader refuses what its list does not hold, and takes what it does: the list is the one it checks.
TEST(ManifestDocTest, TheListIsTheOneTheReaderChecks) {
  const std::string base = "[product]\nname = \"P\"\nrelease_date = 2024-05-01\n";
  EXPECT_NO_THROW(ParseManifest(base + "[package]\nbundle = \"P.exe\"\n", "/tmp/p.toml", "/tmp"));
  try {
    ParseManifest(base + "[package]\nbundle_name = \"P.exe\"\n", "/tmp/p.toml", "/tmp");
    ADD_FAILURE() << "an unknown key was taken";
  } catch (const ManifestError& e) {
    EXPECT_NE(std::string(e.what()).find("unknown key 'bundle_name'"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace vantrell::vpack
