#include "kit/league/league_crypto.h"

#include <sodium.h>

#include <cstdlib>

namespace vantrel {
namespace {

// libsodium picks its implementations once, before any other call; it cannot
// fail on the machines the door runs on, and nothing signs without it.
void Ready() {
  static const bool ready = [] {
    if (sodium_init() < 0) std::abort();
    return true;
  }();
  (void)ready;
}

const unsigned char* Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

unsigned char* Bytes(std::string& s) {
  return reinterpret_cast<unsigned char*>(s.data());
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  Ready();
  constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
  std::string text(sodium_base64_encoded_len(bytes.size(), kVariant), '\0');
  sodium_bin2base64(text.data(), text.size(), Bytes(bytes), bytes.size(), kVariant);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

bool Base64Decode(std::string_view text, size_t size, std::string* bytes) {
  Ready();
  // Base64 of `size` bytes is exactly this long; anything else is refused
  // before decoding, so no length in the text is trusted.
  if (text.size() != (size + 2) / 3 * 4) return false;
  std::string out(size, '\0');
  size_t got = 0;
  const char* end = nullptr;
  if (sodium_base642bin(Bytes(out), out.size(), text.data(), text.size(), nullptr, &got, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      got != size || end != text.data() + text.size())
    return false;
  *bytes = std::move(out);
  return true;
}

void LeagueKeyPair(std::string* secretKey, std::string* publicKey) {
  Ready();
  std::string sk(crypto_sign_SECRETKEYBYTES, '\0'), pk(crypto_sign_PUBLICKEYBYTES, '\0');
  crypto_sign_keypair(Bytes(pk), Bytes(sk));
  *secretKey = std::move(sk);
  *publicKey = std::move(pk);
}

std::string LeaguePublicKeyOf(const std::string& secretKey) {
  Ready();
  std::string pk(crypto_sign_PUBLICKEYBYTES, '\0');
  if (secretKey.size() == crypto_sign_SECRETKEYBYTES)
    crypto_sign_ed25519_sk_to_pk(Bytes(pk), Bytes(secretKey));
  return pk;
}

std::string LeagueSign(std::string_view message, const std::string& secretKey) {
  Ready();
  std::string sig(crypto_sign_BYTES, '\0');
  crypto_sign_detached(Bytes(sig), nullptr, Bytes(message), message.size(), Bytes(secretKey));
  return sig;
}

bool LeagueVerify(std::string_view message, std::string_view signature,
                  const std::string& publicKey) {
  Ready();
  if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
    return false;
  return crypto_sign_verify_detached(Bytes(signature), Bytes(message), message.size(),
                                     Bytes(publicKey)) == 0;
}

std::string LeagueHash(std::string_view bytes) {
  Ready();
  unsigned char hash[kLeagueHashBytes];
  crypto_generichash(hash, sizeof hash, Bytes(bytes), bytes.size(), nullptr, 0);
  char hex[2 * kLeagueHashBytes + 1];
  sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
  return hex;
}

}  // namespace vantrel
