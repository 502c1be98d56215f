#pragma once
// Reversible scrambling of every stored password (logon options, session
// files, batch files): single DES in ECB mode keyed from a passphrase,
// written as upper-case hexadecimal.
//
// The passphrase is "Security"/"PasswordKey" of config.ini, "80736" by
// default. Texts are UTF-8; each character contributes its low byte, so
// characters up to U+00FF survive a round trip.
#include <string>

#include "platform/Config.h"

namespace qm {

inline constexpr const char* kDefaultPasswordKey = "80736";

// Fails with "Error: the last char is NULL char." when plain ends in U+0000.
std::string EncryptPasswordWithKey(const std::string& plain, const std::string& passphrase);
// Fails with "Error: not a Hex String" for a pair that is not hexadecimal.
std::string DecryptPasswordWithKey(const std::string& hex, const std::string& passphrase);

// The passphrase a configuration names (or the default).
std::string PasswordPassphrase(const TAppConfig& config);

}  // namespace qm
