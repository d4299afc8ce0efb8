#include "core/script/components.h"

#include <gtest/gtest.h>

#include "core/package/package_writer.h"
#include "core/script/script_source.h"
#include "core/util/exceptions.h"
#include "core/package/stored_block_test_support.h"

namespace vantrell {
namespace {

TEST(Components, RecordRoundTrip) {
  TComponentData c;
  c.Optional = true;
  c.Selected = false;
  c.Name = "Tools";
  c.Dependencies = {0, 2};
  c.Description = "Extra tools\r\nfor experts";
  std::string record = EncodeComponentRecord(c);
  EXPECT_EQ(record[0], 2);
  TComponentData back = ParseComponentRecord(record, 1);
  EXPECT_TRUE(back.Optional);
  EXPECT_FALSE(back.Selected);
  EXPECT_EQ(back.Name, "Tools");
  EXPECT_EQ(back.Dependencies, (std::vector<uint8_t>{0, 2}));
  EXPECT_EQ(back.DependencyCount(), 2);
  EXPECT_EQ(back.Description, c.Description);
}

TEST(Components, EmptyDescriptionAndNoDependencies) {
  TComponentData back = ParseComponentRecord(std::string("\x01\x01X\x00", 4), 0);
  EXPECT_TRUE(back.Selected);
  EXPECT_EQ(back.Name, "X");
  EXPECT_TRUE(back.Dependencies.empty());
  EXPECT_EQ(back.Description, "");
}

TEST(Components, DamagedRecordsNameTheComponent) {
  struct Case {
    const char* name;
    std::string record;
  } cases[] = {
      {"empty block", ""},
      {"flags only", std::string("\x01", 1)},
      {"name past end", std::string("\x01\x09" "abc", 5)},
      {"no dependency count", std::string("\x01\x03" "abc", 5)},
      {"dependencies past end", std::string("\x01\x01" "a\x05\x00", 5)},
  };
  for (const Case& c : cases) {
    try {
      ParseComponentRecord(c.record, 7);
      ADD_FAILURE() << c.name;
    } catch (const EPackageDamaged& e) {
      EXPECT_NE(std::string(e.what()).find("Component 7"), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

TEST(Components, ReadsCountAndBlocks) {
  TComponentData a, b;
  a.Name = "A";
  b.Name = "B";
  b.Dependencies = {0};
  std::string bytes(1, '\x02');
  bytes += EncodeBlock(EncodeComponentRecord(a)) + EncodeBlock(EncodeComponentRecord(b));
  MemoryScriptSource source(bytes);
  std::vector<TComponentData> list = ReadComponents(source);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].Name, "B");
  EXPECT_TRUE(source.AtEnd());
}

// Components named A, B, C... with the given flags ("o" optional, "s" selected) and dependencies.
std::vector<TComponentData> Make(std::vector<std::pair<std::string, std::vector<uint8_t>>> spec) {
  std::vector<TComponentData> list;
  for (auto& [flags, deps] : spec) {
    TComponentData c;
    c.Name = std::string(1, static_cast<char>('A' + list.size()));
    c.Optional = flags.find('o') != std::string::npos;
    c.Selected = flags.find('s') != std::string::npos;
    c.Dependencies = deps;
    list.push_back(std::move(c));
  }
  return list;
}

std::string RequiredOnes(const std::vector<TComponentData>& list) {
  std::string out;
  for (const TComponentData& c : list)
    if (c.Required) out += c.Name;
  return out;
}

TEST(UpdateRequired, ClosureOverChainsCyclesAndOrder) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> components;
    const char* required;
  } cases[] = {
      {"nothing selected", {{"o", {1}}, {"o", {}}}, ""},
      {"chain forwards", {{"os", {1}}, {"o", {2}}, {"o", {}}}, "BC"},
      {"chain backwards", {{"o", {}}, {"o", {0}}, {"os", {1}}}, "AB"},
      {"chain against the pass order", {{"os", {1}}, {"o", {2}}, {"o", {3}}, {"o", {}}}, "BCD"},
      {"cycle of two", {{"os", {1}}, {"o", {0}}}, "AB"},
      {"self dependency", {{"s", {0}}}, "A"},
      {"cycle not reached", {{"os", {}}, {"o", {2}}, {"o", {1}}}, ""},
      {"required pulls its own needs", {{"", {}}, {"", {0}}, {"os", {1}}}, "AB"},
      {"not optional but selected counts", {{"s", {1}}, {"", {}}}, "B"},
      {"number outside the list is passed over", {{"os", {9, 1}}, {"o", {}}}, "B"},
  };
  for (const Case& c : cases) {
    std::vector<TComponentData> list = Make(c.components);
    UpdateRequired(list);
    EXPECT_EQ(RequiredOnes(list), c.required) << c.name;
  }
}

TEST(UpdateRequired, ClearsWhatIsNoLongerNeeded) {
  std::vector<TComponentData> list = Make({{"os", {1}}, {"o", {}}});
  UpdateRequired(list);
  EXPECT_TRUE(list[1].Required);
  list[0].Selected = false;
  UpdateRequired(list);
  EXPECT_FALSE(list[1].Required);
}

TEST(UpdateRequired, StateRule) {
  struct Case {
    bool required, optional, selected;
    int image;
  } cases[] = {
      {true, true, true, 4},   {true, true, false, 4},   {true, false, false, 4},
      {false, true, true, 2},  {false, true, false, 1},  {false, false, true, 4},
      {false, false, false, 3},
  };
  for (const Case& c : cases) {
    TComponentData d;
    d.Required = c.required;
    d.Optional = c.optional;
    d.Selected = c.selected;
    EXPECT_EQ(ComponentStateImage(d), c.image)
        << "required " << c.required << " optional " << c.optional << " selected " << c.selected;
  }
}

TEST(Components, FolderTreesAreReadPerComponentAndRefreshedFromTheirNames) {
  std::vector<TComponentData> list = Make({{"o", {}}, {"o", {}}});
  // Component A: one top-level folder; component B: just the end byte.
  std::string bytes = std::string("\x0B%APPFOLDER%\xFF\xFF", 14) + "\xFF";
  MemoryScriptSource source(bytes);
  std::string app = "C:\\Old";
  FolderExpander expand = [&app](const std::string& name) {
    return FolderExpansion{name == "%APPFOLDER%" ? app : name, true};
  };
  ReadFolderTrees(source, list, expand);
  EXPECT_TRUE(source.AtEnd());
  ASSERT_TRUE(list[0].RootFolder && list[1].RootFolder);
  ASSERT_EQ(list[0].RootFolder->Children.size(), 1u);
  EXPECT_EQ(list[0].RootFolder->Children[0].Entry, "C:\\Old");
  EXPECT_TRUE(list[0].RootFolder->Children[0].Folder->Shared);
  EXPECT_TRUE(list[1].RootFolder->Children.empty());
  EXPECT_TRUE(list[1].RootFolder->Contents.empty());

  app = "D:\\New";
  RefreshFolderPaths(list, [&app](const std::string& name) {
    return FolderExpansion{name == "%APPFOLDER%" ? app : name, false};
  });
  EXPECT_EQ(list[0].RootFolder->Children[0].Entry, "D:\\New");
  EXPECT_EQ(list[0].RootFolder->Children[0].Folder->FolderName, "%APPFOLDER%");
  EXPECT_TRUE(list[0].RootFolder->Children[0].Folder->Shared) << "Shared keeps its first value";
}

TEST(Components, EncoderRefusesLongNames) {
  TComponentData c;
  c.Name = std::string(256, 'x');
  EXPECT_THROW(EncodeComponentRecord(c), Exception);
}

TEST(Components, SectionFromItsBytes) {
  using namespace std::string_literals;
  const std::string section =
      "\x02"s +                                                        // two components
      testing::StoredBlock("\x02\x05" "Tools" "\x02\x00\x02" "Extra\r\ntools"s) +  // optional only
      testing::StoredBlock("\x01\x03" "Doc" "\x00"s) +                 // selected, no description
      "after";
  MemoryScriptSource source(section);
  const std::vector<TComponentData> components = ReadComponents(source);
  EXPECT_EQ(source.ReadBytes(5), "after");
  ASSERT_EQ(components.size(), 2u);
  EXPECT_TRUE(components[0].Optional);
  EXPECT_FALSE(components[0].Selected);
  EXPECT_EQ(components[0].Name, "Tools");
  EXPECT_EQ(components[0].Dependencies, (std::vector<uint8_t>{0, 2}));
  EXPECT_EQ(components[0].Description, "Extra\r\ntools");
  EXPECT_FALSE(components[1].Optional);
  EXPECT_TRUE(components[1].Selected);
  EXPECT_EQ(components[1].Name, "Doc");
  EXPECT_TRUE(components[1].Dependencies.empty());
  EXPECT_EQ(components[1].Description, "");
  for (const TComponentData& c : components) {
    EXPECT_FALSE(c.Required);
    EXPECT_FALSE(c.SavedSelected);
  }
  EXPECT_EQ(EncodeComponentRecord(components[0]), "\x02\x05" "Tools" "\x02\x00\x02" "Extra\r\ntools"s);
}

}  // namespace
}  // namespace vantrell
