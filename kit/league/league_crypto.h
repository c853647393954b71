#pragma once
// The league's signatures: Ed25519 through libsodium, keys and signatures
// written as base64 text (the standard alphabet, with padding).

#include <string>
#include <string_view>

namespace vantrel {

// Sizes of the raw values, in bytes.
constexpr size_t kLeaguePublicKeyBytes = 32;
constexpr size_t kLeagueSecretKeyBytes = 64;  // libsodium's form: the seed, then the public key
constexpr size_t kLeagueSignatureBytes = 64;
constexpr size_t kLeagueHashBytes = 32;

// Base64 of the bytes.
std::string Base64Encode(std::string_view bytes);

// The bytes of base64 text; false when the text is not base64 or does not
// give exactly `size` bytes.
bool Base64Decode(std::string_view text, size_t size, std::string* bytes);

// A new key pair: the secret key and the public key, both raw.
void LeagueKeyPair(std::string* secretKey, std::string* publicKey);

// The public key that belongs to a raw secret key.
std::string LeaguePublicKeyOf(const std::string& secretKey);

// The detached signature of `message` by the raw secret key.
std::string LeagueSign(std::string_view message, const std::string& secretKey);

// True when `signature` is a valid signature of `message` by the raw public key.
bool LeagueVerify(std::string_view message, std::string_view signature,
                  const std::string& publicKey);

// BLAKE2b of the bytes, as lower-case hex: how a packet already applied is
// recognised when it arrives again.
std::string LeagueHash(std::string_view bytes);

}  // namespace vantrel
