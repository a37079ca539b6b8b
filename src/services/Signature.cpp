/*
 * Checks an Ed25519 signature over a byte string against a PEM public key using OpenSSL. Each
 * OpenSSL object is held by a unique_ptr with its matching free function, so every early return
 * releases what was already made. A failure returns false with a short message in *error when one
 * is given.
 */
#include "services/Signature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace pellucid::services {

namespace {

struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

bool Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

}  // namespace

bool VerifyEd25519(std::string_view data, std::string_view signature, std::string_view publicKeyPem,
                   std::string* error) {
  std::unique_ptr<BIO, BioFree> bio(
      BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size())));
  if (!bio) return Fail(error, "out of memory");
  std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!key) return Fail(error, "the public key cannot be read");
  if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return Fail(error, "the public key is no Ed25519 key");
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  // Ed25519 hashes internally, so it is set up with no digest and verified in one call, not in
  // update steps.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    return Fail(error, "the signature check cannot start");
  const int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                  signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                                  data.size());
  // A 0 (mismatch) and a negative result (error) are both reported as a mismatch.
  if (ok != 1) return Fail(error, "the signature does not match");
  return true;
}

}  // namespace pellucid::services
