#include "tools/vpack/sha256.h"

#include "core/util/exceptions.h"

#ifdef _WIN32
#include <windows.h>
#include <wincrypt.h>
#ifndef CALG_SHA_256
#define CALG_SHA_256 (ALG_CLASS_HASH | ALG_TYPE_ANY | 12)
#endif
#else
#include <openssl/evp.h>
#endif

namespace vantrell::vpack {

#ifdef _WIN32

struct Sha256::State {
  HCRYPTPROV Provider = 0;
  HCRYPTHASH Hash = 0;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  if (!CryptAcquireContextA(&state_->Provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) ||
      !CryptCreateHash(state_->Provider, CALG_SHA_256, 0, 0, &state_->Hash))
    throw EInOutError("The system offers no SHA-256");
}

Sha256::~Sha256() {
  if (state_->Hash) CryptDestroyHash(state_->Hash);
  if (state_->Provider) CryptReleaseContext(state_->Provider, 0);
}

void Sha256::Add(const void* bytes, size_t count) {
  const BYTE* p = static_cast<const BYTE*>(bytes);
  while (count > 0) {
    const DWORD n = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
    if (!CryptHashData(state_->Hash, p, n, 0)) throw EInOutError("SHA-256 failed");
    p += n;
    count -= n;
  }
}

std::array<uint8_t, 32> Sha256::Finish() {
  std::array<uint8_t, 32> value{};
  DWORD size = value.size();
  if (!CryptGetHashParam(state_->Hash, HP_HASHVAL, value.data(), &size, 0) || size != value.size())
    throw EInOutError("SHA-256 failed");
  return value;
}

#else

struct Sha256::State {
  EVP_MD_CTX* Context = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->Context = EVP_MD_CTX_new();
  if (!state_->Context || EVP_DigestInit_ex(state_->Context, EVP_sha256(), nullptr) != 1)
    throw EInOutError("The system offers no SHA-256");
}

Sha256::~Sha256() { EVP_MD_CTX_free(state_->Context); }

void Sha256::Add(const void* bytes, size_t count) {
  if (EVP_DigestUpdate(state_->Context, bytes, count) != 1) throw EInOutError("SHA-256 failed");
}

std::array<uint8_t, 32> Sha256::Finish() {
  std::array<uint8_t, 32> value{};
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(state_->Context, value.data(), &size) != 1 || size != value.size())
    throw EInOutError("SHA-256 failed");
  return value;
}

#endif

}  // namespace vantrell::vpack
