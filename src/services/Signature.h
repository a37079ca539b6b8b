#pragma once

// Detached Ed25519 signatures of update downloads, checked with OpenSSL.

#include <string>
#include <string_view>

namespace pellucid::services {

// True when `signature` (the 64 raw bytes that `openssl pkeyutl -sign
// -rawin` writes) signs `data` under the PEM public key. A key that is not an
// Ed25519 public key fails, with the reason in *error.
bool VerifyEd25519(std::string_view data, std::string_view signature, std::string_view publicKeyPem,
                   std::string* error = nullptr);

}  // namespace pellucid::services
