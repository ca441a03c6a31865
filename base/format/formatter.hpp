// The value-independent half of printf: flags, padding and the text of
// strings, integers, code points and floats. Printers of particular value
// types derive from Formatter and choose the method for each verb.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

struct FormatFlags {
  bool minus = false, plus = false, sharp = false, zero = false, space = false;
  // %+v and %#v: set at the top level and carried into elements.
  bool plus_v = false, sharp_v = false;
  bool wid_present = false, prec_present = false;
  int64_t wid = 0, prec = 0;
};

class Formatter {
 public:
  explicit Formatter(std::string& out) : out_(out) {}
  virtual ~Formatter() = default;
  Formatter(const Formatter&) = delete;
  Formatter& operator=(const Formatter&) = delete;

  FormatFlags f;

  void WritePadding(int64_t n);
  void Pad(std::string_view s);
  // Precision cuts texts to that many code points.
  std::string_view Truncate(std::string_view s) const;
  void FmtS(std::string_view s);
  void FmtQ(std::string_view s);
  // Hexadecimal bytes: "6869", "% x" spaces them, "%#x" adds 0x.
  void FmtSbx(std::string_view s, bool upper);
  void FmtInteger(uint64_t u, int base, bool is_signed, char32_t verb, bool upper);
  // Code points past the Unicode range print as U+FFFD.
  void FmtC(uint64_t c);
  void FmtQc(uint64_t c);
  // "U+0041", and with '#' "U+0041 'A'" for printable code points.
  void FmtUnicode(uint64_t u);
  // `size` is 32 or 64, the width of the float the value came from.
  void FmtFloat(double v, int size, char verb, int prec);

 protected:
  // Told the size the output is about to reach or has reached; a printer
  // whose output is bounded throws here.
  virtual void CheckSize(size_t /*size*/) {}
  // The digits of a float, signed when negative, by the verbs b e E f g G x X.
  virtual std::string FloatText(double v, char verb, int prec, int size);
  virtual bool Printable(char32_t r) const;

  std::string& out_;
};

}  // namespace base
