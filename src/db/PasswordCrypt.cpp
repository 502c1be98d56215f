#include "db/PasswordCrypt.h"

#include <nettle/des.h>
#include <nettle/md5.h>

#include <cstdint>
#include <vector>

#include "platform/Config.h"
#include "db/Messages.h"
#include "log/Exception.h"

namespace qm {
namespace {

// Decodes UTF-8 into code points; a byte that does not start a valid
// sequence stands for itself (U+0080..U+00FF), so no input is rejected.
std::vector<uint32_t> DecodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int len = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      len = 1, cp = c;
    } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
      len = 2, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07;
    }
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (ok && len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (ok && len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ok = false;
    if (!ok) {
      out.push_back(c);
      ++i;
    } else {
      out.push_back(cp);
      i += len;
    }
  }
  return out;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else {  // only U+0080..U+00FF occur here
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// UTF-16 code units of the text (surrogate pairs for characters above U+FFFF).
std::vector<uint16_t> Utf16Units(const std::string& s) {
  std::vector<uint16_t> units;
  for (uint32_t cp : DecodeUtf8(s)) {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(static_cast<uint16_t>(0xD800 | (cp >> 10)));
      units.push_back(static_cast<uint16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<uint16_t>(cp));
    }
  }
  return units;
}

const char kHex[] = "0123456789ABCDEF";

// The DES key: the first 8 characters of the upper-case hex MD5 digest of
// the first n bytes of the passphrase's UTF-16LE form (n = its length).
void MakeKey(const std::string& passphrase, des_ctx* ctx) {
  const auto units = Utf16Units(passphrase);
  std::vector<uint8_t> bytes;
  bytes.reserve(units.size() * 2);
  for (uint16_t u : units) {
    bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<uint8_t>(u >> 8));
  }
  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, units.size(), bytes.data());
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&md5, sizeof digest, digest);
  uint8_t key[DES_KEY_SIZE];
  for (int i = 0; i < 4; ++i) {
    key[2 * i] = static_cast<uint8_t>(kHex[digest[i] >> 4]);
    key[2 * i + 1] = static_cast<uint8_t>(kHex[digest[i] & 0x0F]);
  }
  // Parity bits are ignored; a weak key still yields a usable schedule.
  des_set_key(ctx, key);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string PasswordPassphrase(const TAppConfig& config) {
  return config.Value("Security", "PasswordKey", kDefaultPasswordKey);
}

std::string EncryptPasswordWithKey(const std::string& plain, const std::string& passphrase) {
  auto chars = DecodeUtf8(plain);
  if (chars.empty()) return std::string();
  if (chars.back() == 0) throw Exception(dbmsg::kLastCharNull);
  // Each character is kept as its low byte: anything beyond U+00FF would
  // come back as another character.
  for (const auto c : chars)
    if (c > 0xFF) throw Exception(dbmsg::kPasswordNotStorable);
  while (chars.size() % DES_BLOCK_SIZE != 0) chars.push_back(0);
  des_ctx ctx;
  MakeKey(passphrase, &ctx);
  std::string out;
  out.reserve(chars.size() * 2);
  for (size_t b = 0; b < chars.size(); b += DES_BLOCK_SIZE) {
    uint8_t in[DES_BLOCK_SIZE], enc[DES_BLOCK_SIZE];
    for (int i = 0; i < DES_BLOCK_SIZE; ++i) in[i] = static_cast<uint8_t>(chars[b + i] & 0xFF);
    des_encrypt(&ctx, DES_BLOCK_SIZE, enc, in);
    for (uint8_t v : enc) {
      out.push_back(kHex[v >> 4]);
      out.push_back(kHex[v & 0x0F]);
    }
  }
  return out;
}

std::string DecryptPasswordWithKey(const std::string& hex, const std::string& passphrase) {
  std::vector<uint8_t> bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int hi = HexValue(hex[i]);
    const int lo = HexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) throw Exception(dbmsg::kNotHexString);
    bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  des_ctx ctx;
  MakeKey(passphrase, &ctx);
  std::vector<uint8_t> plain;
  for (size_t b = 0; b + DES_BLOCK_SIZE <= bytes.size(); b += DES_BLOCK_SIZE) {
    uint8_t dec[DES_BLOCK_SIZE];
    des_decrypt(&ctx, DES_BLOCK_SIZE, dec, bytes.data() + b);
    plain.insert(plain.end(), dec, dec + DES_BLOCK_SIZE);
  }
  while (!plain.empty() && plain.back() == 0) plain.pop_back();
  std::string out;
  out.reserve(plain.size());
  for (uint8_t v : plain) AppendUtf8(out, v);
  return out;
}

}  // namespace qm
