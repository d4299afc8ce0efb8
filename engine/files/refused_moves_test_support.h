#pragma once
// A system that refuses delayed moves: while a RefusedDelayedMoves lives, the key that holds the
// pending moves denies everyone the right to create links below it. The system opens that key
// with all rights to record a move, so every MoveFileExA with MOVEFILE_DELAY_UNTIL_REBOOT fails,
// while the tests can still read and restore the list of moves.

#include <windows.h>
#include <aclapi.h>

#include <vector>

#include "engine/files/win32_test_support.h"
#include "engine/registry/owned_key.h"

namespace vantrell::testing {

class RefusedDelayedMoves {
 public:
  RefusedDelayedMoves() : key_(OpenRegistryKey(HKEY_LOCAL_MACHINE, PendingRenames::kKey, READ_CONTROL | WRITE_DAC)) {
    if (!key_) return;
    DWORD size = 0;
    RegGetKeySecurity(key_.get(), DACL_SECURITY_INFORMATION, nullptr, &size);
    saved_.resize(size);
    if (size == 0 || RegGetKeySecurity(key_.get(), DACL_SECURITY_INFORMATION, saved_.data(), &size) !=
                         ERROR_SUCCESS) {
      saved_.clear();
    }

    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
    const DWORD acl_size = sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(everyone));
    acl_.resize(acl_size);
    ACL* acl = reinterpret_cast<ACL*>(acl_.data());
    InitializeAcl(acl, acl_size, ACL_REVISION);
    AddAccessDeniedAce(acl, ACL_REVISION, KEY_CREATE_LINK, everyone);
    AddAccessAllowedAce(acl, ACL_REVISION, KEY_ALL_ACCESS, everyone);
    FreeSid(everyone);
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
    active_ = RegSetKeySecurity(key_.get(), DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
  }
  ~RefusedDelayedMoves() {
    if (!key_) return;
    if (active_) {
      if (!saved_.empty()) {
        RegSetKeySecurity(key_.get(), DACL_SECURITY_INFORMATION, saved_.data());
      } else {
        SECURITY_DESCRIPTOR open;
        InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE);
        RegSetKeySecurity(key_.get(), DACL_SECURITY_INFORMATION, &open);
      }
    }
  }
  RefusedDelayedMoves(const RefusedDelayedMoves&) = delete;
  RefusedDelayedMoves& operator=(const RefusedDelayedMoves&) = delete;

  // Whether the system really refuses a delayed move now.
  bool Refuses() const {
    if (!active_) return false;
    return !OpenRegistryKey(HKEY_LOCAL_MACHINE, PendingRenames::kKey, KEY_ALL_ACCESS);
  }

 private:
  OwnedKey key_;
  std::vector<char> saved_;
  std::vector<char> acl_;
  bool active_ = false;
};

}  // namespace vantrell::testing
