/*
 * Hashes text and converts bytes to and from Base64 and Base32, building each result in a fresh
 * string. The SHA sums share one path, in which Digest fills a binary buffer and Hex spells it
 * out, while the Adler sum is computed by hand. The encoders walk the input in groups of three or
 * five bytes. The decoders look characters up in a table that DecodeMap builds from the encoder's
 * own alphabet, and they report a bad position through Corrupt. B64Dec and B32Dec flatten that
 * Result into one string.
 */
#include "templatefuncs/ext/encodings.hpp"

#include <openssl/evp.h>

#include <array>
#include <cstdint>

namespace templatefuncs::ext {
namespace {

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kB32[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr uint8_t kInvalid = 0xff;

// Inverts an alphabet: a character's entry is its index, and other bytes keep kInvalid, which lies
// above the largest index, 63. The view ends before the array's closing NUL, so NUL stays invalid
// too. The casts to uint8_t keep a negative char from indexing outside the table.
std::array<uint8_t, 256> DecodeMap(std::string_view alphabet) {
  std::array<uint8_t, 256> m;
  m.fill(kInvalid);
  for (size_t i = 0; i < alphabet.size(); ++i) m[static_cast<uint8_t>(alphabet[i])] = static_cast<uint8_t>(i);
  return m;
}

std::string Hex(const unsigned char* data, size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    out += kHex[data[i] >> 4];
    out += kHex[data[i] & 0xf];
  }
  return out;
}

std::string Digest(const EVP_MD* md, std::string_view text) {
  unsigned char buf[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // A failure inside OpenSSL gives "", which cannot be confused with the digest of empty text,
  // since that is still a full-length digest.
  if (EVP_Digest(text.data(), text.size(), buf, &n, md, nullptr) != 1) return "";
  return Hex(buf, n);
}

base::Error Corrupt(std::string_view codec, size_t at) {
  return base::NewError("illegal " + std::string(codec) + " data at input byte " + std::to_string(at));
}

bool IsNewline(char c) { return c == '\n' || c == '\r'; }

}  // namespace

std::string Sha1Sum(std::string_view text) { return Digest(EVP_sha1(), text); }
std::string Sha256Sum(std::string_view text) { return Digest(EVP_sha256(), text); }
std::string Sha512Sum(std::string_view text) { return Digest(EVP_sha512(), text); }

std::string Adler32Sum(std::string_view text) {
  constexpr uint32_t kMod = 65521;
  uint32_t a = 1;
  uint32_t b = 0;
  // 5552 bytes is the longest run whose sums cannot overflow 32 bits.
  while (!text.empty()) {
    const size_t n = std::min<size_t>(text.size(), 5552);
    for (size_t i = 0; i < n; ++i) {
      a += static_cast<uint8_t>(text[i]);
      b += a;
    }
    a %= kMod;
    b %= kMod;
    text.remove_prefix(n);
  }
  // Both sums are below 65521 here, so each fits 16 bits and the halves do not overlap. For "a"
  // both are 98, giving 98 * 65536 + 98 = 6422626; empty text gives 1.
  return std::to_string((b << 16) | a);
}

std::string B64Enc(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16 |
                       static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8 |
                       static_cast<uint8_t>(bytes[i + 2]);
    out += kB64[v >> 18 & 63];
    out += kB64[v >> 12 & 63];
    out += kB64[v >> 6 & 63];
    out += kB64[v & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The tail is filled up with zero bits. "Ma" makes v 0x4d6100, whose first three groups are
    // 19, 22 and 4, so the output is "TWE="; a single byte yields two characters and "==".
    uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
    if (rest == 2) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
    out += kB64[v >> 18 & 63];
    out += kB64[v >> 12 & 63];
    out += rest == 2 ? kB64[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

std::string B32Enc(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 4) / 5 * 8);
  for (size_t i = 0; i < bytes.size(); i += 5) {
    const size_t n = std::min<size_t>(5, bytes.size() - i);
    uint64_t v = 0;
    // Missing bytes enter as zero, so v spans 40 bits even for a short tail and the shifts below
    // stay the same. "f" alone gives the groups 12 and 24 and then six pads: "MY======".
    for (size_t j = 0; j < 5; ++j) v = v << 8 | (j < n ? static_cast<uint8_t>(bytes[i + j]) : 0);
    // Output characters that carry data for n input bytes.
    constexpr size_t kChars[] = {0, 2, 4, 5, 7, 8};
    for (size_t j = 0; j < 8; ++j) out += j < kChars[n] ? kB32[v >> (35 - 5 * j) & 31] : '=';
  }
  return out;
}

base::Result<std::string> DecodeBase64(std::string_view src) {
  static const std::array<uint8_t, 256> kMap = DecodeMap(kB64);
  std::string out;
  out.reserve(src.size() / 4 * 3);
  size_t si = 0;
  // One quantum of four characters a round; padding ends the input.
  while (si < src.size()) {
    uint8_t buf[4] = {0, 0, 0, 0};
    size_t len = 4;
    bool end = false;
    for (size_t j = 0; j < 4; ++j) {
      if (si == src.size()) {
        // Reached only when the input is nothing but line breaks, because those after a quantum
        // are consumed before the loop condition is tested again.
        if (j == 0) return out;
        // The input ended inside a quantum. "Zm9vYg" stops with si at 6 and j at 2, so byte 4 is
        // named.
        return base::Fail(Corrupt("base64", si - j));
      }
      const char in = src[si++];
      const uint8_t v = kMap[static_cast<uint8_t>(in)];
      if (v != kInvalid) {
        buf[j] = v;
        continue;
      }
      if (IsNewline(in)) {
        // Cancels the loop's ++j so that the next character fills this slot. At j 0 the unsigned
        // value wraps round, and ++j brings it back to 0.
        --j;
        continue;
      }
      if (in != '=') return base::Fail(Corrupt("base64", si - 1));
      // One character carries six bits, less than a byte, so padding cannot start before the third
      // place.
      if (j < 2) return base::Fail(Corrupt("base64", si - 1));
      if (j == 2) {
        // "==" is expected; the first one is read.
        while (si < src.size() && IsNewline(src[si])) ++si;
        if (si == src.size()) return base::Fail(Corrupt("base64", src.size()));
        if (src[si] != '=') return base::Fail(Corrupt("base64", si - 1));
        ++si;
      }
      while (si < src.size() && IsNewline(src[si])) ++si;
      if (si < src.size()) return base::Fail(Corrupt("base64", si));
      len = j;
      end = true;
      break;
    }
    const uint32_t v = uint32_t{buf[0]} << 18 | uint32_t{buf[1]} << 12 | uint32_t{buf[2]} << 6 | buf[3];
    // Two characters give one byte, three give two and four give three. For "TQ==" v is 0x4d0000
    // and only "M" is written.
    out += static_cast<char>(v >> 16);
    if (len >= 3) out += static_cast<char>(v >> 8 & 0xff);
    if (len == 4) out += static_cast<char>(v & 0xff);
    if (end) break;
    while (si < src.size() && IsNewline(src[si])) ++si;
  }
  return out;
}

base::Result<std::string> DecodeBase32(std::string_view text) {
  static const std::array<uint8_t, 256> kMap = DecodeMap(kB32);
  // Line breaks are dropped first; positions count in what remains.
  std::string src;
  src.reserve(text.size());
  for (char c : text) {
    if (!IsNewline(c)) src += c;
  }
  std::string out;
  out.reserve(src.size() / 8 * 5);
  const size_t olen = src.size();
  size_t pos = 0;
  bool end = false;
  while (pos < olen && !end) {
    uint8_t buf[8] = {};
    size_t len = 8;
    for (size_t j = 0; j < 8;) {
      if (pos == olen) return base::Fail(Corrupt("base32", olen - j));
      const char in = src[pos++];
      const size_t left = olen - pos;
      // An '=' that fails these conditions falls through to the table, where it has no entry and
      // is refused as an illegal character.
      if (in == '=' && j >= 2 && left < 8) {
        if (left + j < 7) return base::Fail(Corrupt("base32", olen));
        for (size_t k = 0; k < 7 - j; ++k) {
          if (k < left && src[pos + k] != '=') return base::Fail(Corrupt("base32", pos + k - 1));
        }
        len = j;
        end = true;
        // Only 2, 4, 5 and 7 characters carry whole bytes.
        if (len == 1 || len == 3 || len == 6) return base::Fail(Corrupt("base32", pos - 1));
        break;
      }
      buf[j] = kMap[static_cast<uint8_t>(in)];
      if (buf[j] == kInvalid) return base::Fail(Corrupt("base32", pos - 1));
      ++j;
    }
    uint64_t v = 0;
    for (uint8_t b : buf) v = v << 5 | b;
    constexpr size_t kBytes[] = {0, 0, 1, 1, 2, 3, 3, 4, 5};
    // The first byte sits in the top eight of the 40 bits. "MY======" has len 2, so one byte is
    // taken: 12 * 8 + 24 / 4 = 102, which is "f".
    for (size_t k = 0; k < kBytes[len]; ++k) out += static_cast<char>(v >> (32 - 8 * k) & 0xff);
  }
  return out;
}

std::string B64Dec(std::string_view text) {
  base::Result<std::string> r = DecodeBase64(text);
  return r ? *r : r.error().Message();
}

std::string B32Dec(std::string_view text) {
  base::Result<std::string> r = DecodeBase32(text);
  return r ? *r : r.error().Message();
}

}  // namespace templatefuncs::ext
