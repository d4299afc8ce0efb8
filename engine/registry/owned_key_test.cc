#include "engine/registry/owned_key.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>

namespace vantrell {
namespace {

bool IsOpen(HKEY key) {
  DWORD values = 0;
  return RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                          nullptr, nullptr) == ERROR_SUCCESS;
}

TEST(OwnedKey, OneOwnerClosesTheHandleOnce) {
  const std::string path = "Software\\VantrellOwnedKeyTest" + std::to_string(GetCurrentProcessId());
  RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
  EXPECT_FALSE(OpenRegistryKey(HKEY_CURRENT_USER, path, KEY_READ)) << "not made yet";
  OwnedKey created = CreateRegistryKey(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS);
  ASSERT_TRUE(created);
  const HKEY handle = created.get();

  OwnedKey moved(std::move(created));
  EXPECT_FALSE(created);
  EXPECT_EQ(moved.get(), handle);
  OwnedKey assigned;
  assigned = std::move(moved);
  EXPECT_FALSE(moved);
  EXPECT_EQ(assigned.get(), handle);
  EXPECT_TRUE(IsOpen(handle)) << "a move closes nothing";

  // Taking another key closes the one held before.
  OwnedKey other = OpenRegistryKey(HKEY_CURRENT_USER, path, KEY_READ);
  ASSERT_TRUE(other);
  const HKEY other_handle = other.get();
  other = std::move(assigned);
  EXPECT_FALSE(IsOpen(other_handle));
  EXPECT_TRUE(IsOpen(handle));

  other.Reset();
  EXPECT_FALSE(other);
  EXPECT_FALSE(IsOpen(handle));
  other.Reset();  // a second close does nothing
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str()), ERROR_SUCCESS);
}

}  // namespace
}  // namespace vantrell
