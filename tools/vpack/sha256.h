#pragma once
// SHA-256 through the system's library: OpenSSL's libcrypto here, CryptoAPI on Windows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vantrell::vpack {

class Sha256 {
 public:
  Sha256();  // throws EInOutError when the library offers no SHA-256
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Add(const void* bytes, size_t count);
  std::array<uint8_t, 32> Finish();  // once

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vantrell::vpack
