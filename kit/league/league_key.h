#pragma once
// The board's secret key file: the libsodium Ed25519 secret key as one line
// of base64, readable by its owner only.

#include <string>

namespace vantrel {

// Makes the key file with a new key (mode 0600; an existing file is never
// replaced) and gives the public key as base64. "" or what went wrong.
std::string MakeLeagueKeyFile(const std::string& path, std::string* publicKeyText);

// Reads the secret key (raw). "" or what went wrong.
std::string ReadLeagueKeyFile(const std::string& path, std::string* secretKey);

}  // namespace vantrel
