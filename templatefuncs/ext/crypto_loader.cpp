// libcrypto is loaded when a template first calls one of its functions, not
// when the program starts. Linked into the programs, its tables of pointers
// (some 340 KB) had to be relocated at every start, which cost more than a
// short command itself; most commands never hash, sign or encrypt anything.
//
// The programs link against the stubs below instead of the library. Each
// stub jumps through a slot of its own; until the library is loaded, the
// slot leads to a common entry that keeps the caller's argument registers,
// loads the library (filling every slot) and then jumps on to the function
// itself, so that the caller never notices. The functions are those that the
// template functions and their tests call: a call of any other fails to link.
#include "templatefuncs/ext/crypto_loader.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>
#include <string>

// clang-format off
#define TVX_CRYPTO_FUNCTIONS(X)                                                                            \
  X(ASN1_IA5STRING_new) X(ASN1_INTEGER_free) X(ASN1_OCTET_STRING_new) X(ASN1_OCTET_STRING_set)             \
  X(ASN1_STRING_set) X(ASN1_TIME_diff) X(BIO_ctrl) X(BIO_free) X(BIO_new) X(BIO_new_mem_buf) X(BIO_s_mem)  \
  X(BN_add) X(BN_add_word) X(BN_bin2bn) X(BN_bn2dec) X(BN_cmp) X(BN_copy) X(BN_CTX_free) X(BN_CTX_new)     \
  X(BN_dec2bn) X(BN_div) X(BN_exp) X(BN_free) X(BN_is_negative) X(BN_is_zero) X(BN_lshift1) X(BN_mul)      \
  X(BN_new) X(BN_num_bits) X(BN_set_negative) X(BN_set_word) X(BN_sub) X(BN_sub_word)                      \
  X(BN_to_ASN1_INTEGER) X(CRYPTO_free) X(d2i_PKCS8_PRIV_KEY_INFO) X(d2i_PrivateKey) X(d2i_X509)            \
  X(ERR_clear_error) X(ERR_error_string_n) X(ERR_get_error) X(ERR_reason_error_string) X(EVP_aes_256_cbc)  \
  X(EVP_CIPHER_CTX_free) X(EVP_CIPHER_CTX_new) X(EVP_CIPHER_CTX_set_padding) X(EVP_CipherInit_ex)          \
  X(EVP_CipherUpdate) X(EVP_Digest) X(EVP_PBE_scrypt) X(EVP_PKCS82PKEY) X(EVP_PKEY_CTX_free)               \
  X(EVP_PKEY_CTX_new_from_name) X(EVP_PKEY_CTX_new_from_pkey) X(EVP_PKEY_CTX_set_dsa_paramgen_bits)        \
  X(EVP_PKEY_CTX_set_dsa_paramgen_q_bits) X(EVP_PKEY_free) X(EVP_PKEY_get_base_id) X(EVP_PKEY_get_bits)    \
  X(EVP_PKEY_keygen) X(EVP_PKEY_keygen_init) X(EVP_PKEY_paramgen) X(EVP_PKEY_paramgen_init)                \
  X(EVP_PKEY_Q_keygen) X(EVP_sha1) X(EVP_sha256) X(EVP_sha384) X(EVP_sha512) X(GENERAL_NAME_new)           \
  X(GENERAL_NAME_set0_value) X(GENERAL_NAMES_free) X(GENERAL_NAMES_new) X(HMAC) X(OPENSSL_cleanse)         \
  X(OPENSSL_sk_push) X(PEM_read_bio) X(PEM_read_bio_X509) X(PEM_write_bio_PrivateKey)                      \
  X(PEM_write_bio_PrivateKey_traditional) X(PEM_write_bio_X509) X(PKCS8_PRIV_KEY_INFO_free) X(RAND_bytes)  \
  X(X509_add1_ext_i2d) X(X509_add_ext) X(X509_check_host) X(X509_check_ip_asc) X(X509_check_issued)        \
  X(X509_check_private_key) X(X509_EXTENSION_free) X(X509_free) X(X509_get0_notAfter) X(X509_get0_pubkey)  \
  X(X509_get_ext_by_NID) X(X509_get_subject_name) X(X509_getm_notAfter) X(X509_getm_notBefore)             \
  X(X509_gmtime_adj) X(X509_NAME_add_entry_by_txt) X(X509_NAME_get_text_by_NID) X(X509_new)                \
  X(X509_set_issuer_name) X(X509_set_pubkey) X(X509_set_serialNumber) X(X509_set_version) X(X509_sign)     \
  X(X509_time_adj_ex) X(X509_verify) X(X509V3_EXT_conf_nid) X(X509V3_set_ctx)
// clang-format on

// A stub, and the entry its slot holds until the library is loaded (which
// hands the slot to the common entry in r11, a register no call passes
// arguments in).
#define TVX_STUB(name)                 \
  ".globl " #name                      \
  "\n"                                 \
  ".hidden " #name                     \
  "\n"                                 \
  ".type " #name ", @function\n" #name \
  ":\n"                                \
  "  jmp *tvx_crypto_slot_" #name      \
  "(%rip)\n"                           \
  "tvx_crypto_lazy_" #name             \
  ":\n"                                \
  "  lea tvx_crypto_slot_" #name       \
  "(%rip), %r11\n"                     \
  "  jmp tvx_crypto_lazy\n"            \
  ".size " #name ", . - " #name "\n"
#define TVX_SLOT(name) "tvx_crypto_slot_" #name ": .quad tvx_crypto_lazy_" #name "\n"

// The common entry saves the registers that may carry arguments (the six
// integer ones, the eight vector ones and rax, the vector count of a
// variadic call), keeping the stack aligned for the call of the loader.
asm(".pushsection .text\n"
    ".p2align 4\n" TVX_CRYPTO_FUNCTIONS(TVX_STUB)
    "tvx_crypto_lazy:\n"
    "  push %rdi\n  push %rsi\n  push %rdx\n  push %rcx\n  push %r8\n  push %r9\n  push %rax\n"
    "  sub $128, %rsp\n"
    "  movdqu %xmm0, 0(%rsp)\n  movdqu %xmm1, 16(%rsp)\n  movdqu %xmm2, 32(%rsp)\n  movdqu %xmm3, 48(%rsp)\n"
    "  movdqu %xmm4, 64(%rsp)\n  movdqu %xmm5, 80(%rsp)\n  movdqu %xmm6, 96(%rsp)\n  movdqu %xmm7, 112(%rsp)\n"
    "  mov %r11, %rdi\n"
    "  call tvx_crypto_resolve@PLT\n"
    "  mov %rax, %r11\n"
    "  movdqu 0(%rsp), %xmm0\n  movdqu 16(%rsp), %xmm1\n  movdqu 32(%rsp), %xmm2\n  movdqu 48(%rsp), %xmm3\n"
    "  movdqu 64(%rsp), %xmm4\n  movdqu 80(%rsp), %xmm5\n  movdqu 96(%rsp), %xmm6\n  movdqu 112(%rsp), %xmm7\n"
    "  add $128, %rsp\n"
    "  pop %rax\n  pop %r9\n  pop %r8\n  pop %rcx\n  pop %rdx\n  pop %rsi\n  pop %rdi\n"
    "  jmp *%r11\n"
    ".popsection\n"
    ".pushsection .data\n"
    ".p2align 3\n"
    "tvx_crypto_slots:\n" TVX_CRYPTO_FUNCTIONS(TVX_SLOT) ".popsection\n");

namespace templatefuncs::ext {
namespace {

#define TVX_NAME(name) #name,
constexpr const char* kFunctions[] = {TVX_CRYPTO_FUNCTIONS(TVX_NAME)};

std::string library_name = kCryptoLibrary;
std::once_flag loaded;

[[noreturn]] void CannotLoad(const std::string& why) {
  // Called from a template function that expects a result: there is no error
  // to return, so the program ends as it would on an escaped exception.
  std::string line = "cannot load " + library_name + ": " + why + "\n";
  ssize_t written = write(STDERR_FILENO, line.data(), line.size());
  (void)written;
  _exit(1);
}

}  // namespace

void SetCryptoLibraryForTesting(std::string name) { library_name = std::move(name); }

}  // namespace templatefuncs::ext

extern "C" {

extern void* tvx_crypto_slots[];

// Loads the library once and returns the function of `slot`.
__attribute__((used)) void* tvx_crypto_resolve(void** slot) {
  using namespace templatefuncs::ext;
  std::call_once(loaded, [] {
    void* lib = dlopen(library_name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
      const char* why = dlerror();
      CannotLoad(why != nullptr ? why : "unknown reason");
    }
    void* found[std::size(kFunctions)];
    for (size_t i = 0; i < std::size(kFunctions); ++i) {
      found[i] = dlsym(lib, kFunctions[i]);
      if (found[i] == nullptr) CannotLoad(std::string("it has no ") + kFunctions[i]);
    }
    for (size_t i = 0; i < std::size(kFunctions); ++i) {
      __atomic_store_n(&tvx_crypto_slots[i], found[i], __ATOMIC_RELEASE);
    }
  });
  return __atomic_load_n(slot, __ATOMIC_ACQUIRE);
}

}  // extern "C"
