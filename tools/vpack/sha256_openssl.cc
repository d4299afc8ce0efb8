#include "tools/vpack/sha256.h"

#include <openssl/evp.h>

#include "core/util/exceptions.h"

namespace vantrell::vpack {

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

}  // namespace vantrell::vpack
