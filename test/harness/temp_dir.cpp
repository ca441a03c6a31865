/*
 * Makes a uniquely named directory on construction and removes the whole tree on destruction.
 * Write() and Read() join a relative name to the stored path and report trouble as a non-fatal
 * test failure.
 */
#include "test/harness/temp_dir.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace harness {

namespace fs = std::filesystem;

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp() overwrites the six X's in place, hence the
  // writable, null-terminated copy below.
  std::string pattern = (base && *base ? std::string(base) : std::string("/tmp")) + "/tvx-test-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

std::string TempDir::Write(std::string_view relative, std::string_view content) const {
  // `relative` must not start with "/": joining an absolute path would discard path_.
  fs::path full = fs::path(path_) / relative;
  fs::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) ADD_FAILURE() << "cannot write " << full;
  return full.string();
}

std::string TempDir::Read(std::string_view relative) const {
  fs::path full = fs::path(path_) / relative;
  std::ifstream in(full, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << full;
    return "";
  }
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace harness
