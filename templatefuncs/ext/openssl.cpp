/*
 * Bridges OpenSSL's error queue, random generator and memory BIOs to strings and owning handles.
 */
#include "templatefuncs/ext/openssl.hpp"

#include <openssl/err.h>
#include <openssl/rand.h>

#include <climits>

namespace templatefuncs::ext::ossl {

std::string LastError(std::string_view fallback) {
  // Takes the oldest entry, then drops the rest so that they cannot leak into a later message.
  const unsigned long e = ERR_get_error();
  ERR_clear_error();
  if (e == 0) return std::string(fallback);
  const char* reason = ERR_reason_error_string(e);
  if (reason != nullptr) return reason;
  char buf[256];
  ERR_error_string_n(e, buf, sizeof buf);
  return buf;
}

base::Result<std::string> RandomBytes(size_t n) {
  std::string out(n, '\0');
  for (size_t done = 0; done < n;) {
    // RAND_bytes takes an int length, so larger requests are split.
    const size_t chunk = std::min<size_t>(n - done, INT_MAX);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data() + done), static_cast<int>(chunk)) != 1) {
      return base::Fail(base::NewError("crypto/rand: " + LastError("no random bytes")));
    }
    done += chunk;
  }
  return out;
}

Bio ReadBio(std::string_view data) {
  // Texts beyond what a BIO can hold read as nothing.
  if (data.size() > INT_MAX) return Bio(BIO_new(BIO_s_mem()));
  // The BIO reads the caller's memory without copying it, so data must outlive the BIO.
  return Bio(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
}

std::string BioText(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

}  // namespace templatefuncs::ext::ossl
