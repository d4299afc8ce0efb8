#include "core/install/registry_keys.h"

#include <gtest/gtest.h>

namespace vantrell {
namespace {

TEST(RegistryRoots, NamesOfTheRootsAnInstallationWrites) {
  const struct {
    const char* name;
    std::optional<RegistryHive> root;
  } cases[] = {
      {"HKEY_CURRENT_USER", RegistryHive::CurrentUser},
      {"hkey_current_user", RegistryHive::CurrentUser},
      {"HKEY_LOCAL_MACHINE", RegistryHive::LocalMachine},
      {"Hkey_Local_Machine", RegistryHive::LocalMachine},
      {"HKEY_CLASSES_ROOT", std::nullopt},
      {"HKCU", std::nullopt},
      {"HKEY_LOCAL_MACHIN", std::nullopt},
      {"HKEY_LOCAL_MACHINE\\", std::nullopt},
      {" HKEY_CURRENT_USER", std::nullopt},
      {"HKEY_CURRENT_US\xC9R", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(RegistryRootFromName(c.name), c.root) << '"' << c.name << '"';
}

TEST(RegistryRoots, EveryRootHasItsName) {
  EXPECT_STREQ(RegistryRootName(RegistryHive::ClassesRoot), "HKEY_CLASSES_ROOT");
  EXPECT_STREQ(RegistryRootName(RegistryHive::CurrentUser), "HKEY_CURRENT_USER");
  EXPECT_STREQ(RegistryRootName(RegistryHive::LocalMachine), "HKEY_LOCAL_MACHINE");
  for (RegistryHive written : {RegistryHive::CurrentUser, RegistryHive::LocalMachine})
    EXPECT_EQ(RegistryRootFromName(RegistryRootName(written)), written);
}

// Every spelling the registry takes for one key folds to the same key, so that a rule that refuses
// the key refuses all of them.
TEST(RegistryRoots, SpellingsOfOneKeyFoldTogether) {
  const struct {
    const char* full_path;
    std::optional<RegistryHive> hive;
    const char* key;
  } cases[] = {
      {"HKEY_LOCAL_MACHINE\\Software\\Demo", RegistryHive::LocalMachine, "Software\\Demo"},
      {"hklm\\Software\\Demo", RegistryHive::LocalMachine, "Software\\Demo"},
      {"HKCU\\\\Software\\\\Demo\\", RegistryHive::CurrentUser, "Software\\Demo"},
      {"HKCR\\.txt", RegistryHive::ClassesRoot, ".txt"},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows", RegistryHive::LocalMachine,
       "SOFTWARE\\Microsoft\\Windows"},
      {"HKLM\\Software\\Classes\\wow6432node\\CLSID", RegistryHive::LocalMachine, "Software\\Classes\\CLSID"},
      {"HKLM\\Software\\Wow6432Node\\Wow6432Node\\Mirelda", RegistryHive::LocalMachine, "Software\\Mirelda"},
      {"HKLM\\Software\\Demo\\Wow6432Node", RegistryHive::LocalMachine, "Software\\Demo\\Wow6432Node"},
      {"HKLM", RegistryHive::LocalMachine, ""},
      {"HKEY_USERS\\.DEFAULT\\Software", std::nullopt, ""},
      {"HKU\\.DEFAULT", std::nullopt, ""},
      {"HKEY_CURRENT_CONFIG\\Software", std::nullopt, ""},
      {"HKLM2\\Software", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const std::optional<FoldedRegistryKey> folded = FoldRegistryKey(c.full_path);
    ASSERT_EQ(folded.has_value(), c.hive.has_value()) << c.full_path;
    if (!folded) continue;
    EXPECT_EQ(folded->Hive, *c.hive) << c.full_path;
    EXPECT_EQ(folded->Path, c.key) << c.full_path;
  }
}

}  // namespace
}  // namespace vantrell
