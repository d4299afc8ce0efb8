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

}  // namespace
}  // namespace vantrell
