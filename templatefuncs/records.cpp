/*
 * Wraps time, version and certificate data in immutable record classes that the template engine
 * sees through the Record interface. Values enter through TimeOf, VersionOf and CertificateOf,
 * which place them in shared ownership; AsTime and AsCertificate lead back to the data inside.
 * Version records also offer callable methods: a lookup by name in a static table yields a Func
 * that keeps its record alive. Methods that change a version return a new record and leave the
 * receiver as it was.
 */
#include "templatefuncs/records.hpp"

#include <map>
#include <string_view>

namespace templatefuncs {
namespace {

using base::Result;
using base::tmpl::Func;
using base::tmpl::Param;
using base::tmpl::ParamKind;
using base::tmpl::Record;
using base::tmpl::Value;
using Args = std::span<const Value>;

// Holds a time value; JSON output and printed text come from two different conversions of it.
class TimeRecord final : public Record {
 public:
  explicit TimeRecord(ext::TimeValue t) : t_(std::move(t)) {}
  const ext::TimeValue& time() const { return t_; }

  std::string TypeName() const override { return kTimeType; }
  std::string KindName() const override { return "struct"; }
  std::optional<std::string> Text() const override { return t_.String(); }
  bool Equals(const Record& other) const override {
    const auto* o = dynamic_cast<const TimeRecord*>(&other);
    // The zone abbreviation and the monotonic part count too, so two records with the same time()
    // under different abbreviations are unequal.
    return o != nullptr && t_.time.time() == o->t_.time.time() &&
           t_.time.abbreviation() == o->t_.time.abbreviation() && t_.monotonic == o->t_.monotonic;
  }
  Result<Value> JsonValue() const override {
    // The conversion can fail, and its error is then returned in place of a value.
    ASSIGN_OR_RETURN(std::string text, t_.JsonText());
    return Value::String(std::move(text));
  }

 private:
  ext::TimeValue t_;
};

// Holds a version whose kind is "ptr", in keeping with the star in its type name. Unlike the other
// two records it answers Method lookups.
class VersionRecord final : public Record {
 public:
  explicit VersionRecord(ext::Version v) : v_(std::move(v)) {}
  const ext::Version& version() const { return v_; }

  std::string TypeName() const override { return kVersionType; }
  std::string KindName() const override { return "ptr"; }
  std::optional<std::string> Text() const override { return v_.String(); }
  bool Equals(const Record& other) const override {
    const auto* o = dynamic_cast<const VersionRecord*>(&other);
    // This is field-by-field identity, with original included: two versions with equal numbers but
    // different original text are unequal here. The template method Equal goes through the
    // version's own comparison instead.
    return o != nullptr && v_.major == o->v_.major && v_.minor == o->v_.minor && v_.patch == o->v_.patch &&
           v_.prerelease == o->v_.prerelease && v_.metadata == o->v_.metadata &&
           v_.original == o->v_.original;
  }
  Result<Value> JsonValue() const override { return Value::String(v_.String()); }
  // Defined further down because the method table needs this class to be complete.
  std::shared_ptr<const Func> Method(std::string_view name) const override;

 private:
  ext::Version v_;
};

// Holds a certificate and its key as two strings. It defines no Text, so its contents are exposed
// through the field functions.
class CertificateRecord final : public Record {
 public:
  explicit CertificateRecord(ext::Certificate c) : c_(std::move(c)) {}
  const ext::Certificate& certificate() const { return c_; }

  std::string TypeName() const override { return kCertificateType; }
  std::string KindName() const override { return "struct"; }
  // The order is significant: the certificate comes before the key, as in the printed form.
  std::vector<Value> FieldValues() const override { return {Value::String(c_.cert), Value::String(c_.key)}; }
  // Names are matched exactly, case included; an unknown one gives nullopt, not an empty string.
  std::optional<Value> Field(std::string_view name) const override {
    if (name == "Cert") return Value::String(c_.cert);
    if (name == "Key") return Value::String(c_.key);
    return std::nullopt;
  }
  bool Equals(const Record& other) const override {
    const auto* o = dynamic_cast<const CertificateRecord*>(&other);
    return o != nullptr && c_.cert == o->c_.cert && c_.key == o->c_.key;
  }
  Result<Value> JsonValue() const override {
    return Value::Map({{"Cert", Value::String(c_.cert)}, {"Key", Value::String(c_.key)}});
  }

 private:
  ext::Certificate c_;
};

// Method() has checked that the argument is a version record.
const ext::Version& VersionArg(const Value& v) {
  // The cast is unchecked, so a caller outside the table needs its own class check first.
  return static_cast<const VersionRecord&>(v.record()).version();
}

// Describes one callable method. With both flags false it takes no arguments. The call is a plain
// function pointer, so table entries cannot capture anything and receive the version as self.
struct VersionMethod {
  bool takes_version = false;  // one version argument
  bool takes_string = false;   // one string argument
  Result<Value> (*call)(const ext::Version& self, Args args);
};

// Major, Minor and Patch all pass through here, so templates see them as unsigned 64-bit values.
Value Number(uint64_t n) { return Value::Uint(n, base::tmpl::UintType::kUint64); }

// Turns a version operation that may fail into a template result: the error passes through, a
// success becomes a new record.
Result<Value> Versioned(Result<ext::Version> v) {
  if (!v) return std::unexpected(v.error());
  return VersionOf(std::move(*v));
}

// The table is built on the first call and shared afterwards. Its keys view string literals, so
// they stay valid for the life of the program.
const std::map<std::string_view, VersionMethod, std::less<>>& VersionMethods() {
  static const std::map<std::string_view, VersionMethod, std::less<>> methods = {
      {"Major", {false, false, [](const ext::Version& v, Args) -> Result<Value> { return Number(v.major); }}},
      {"Minor", {false, false, [](const ext::Version& v, Args) -> Result<Value> { return Number(v.minor); }}},
      {"Patch", {false, false, [](const ext::Version& v, Args) -> Result<Value> { return Number(v.patch); }}},
      {"Prerelease",
       {false, false,
        [](const ext::Version& v, Args) -> Result<Value> { return Value::String(v.prerelease); }}},
      {"Metadata",
       {false, false,
        [](const ext::Version& v, Args) -> Result<Value> { return Value::String(v.metadata); }}},
      {"Original",
       {false, false,
        [](const ext::Version& v, Args) -> Result<Value> { return Value::String(v.original); }}},
      {"String",
       {false, false,
        [](const ext::Version& v, Args) -> Result<Value> { return Value::String(v.String()); }}},
      {"Compare",
       {true, false,
        [](const ext::Version& v, Args a) -> Result<Value> {
          return Value::Int(v.Compare(VersionArg(a[0])));
        }}},
      {"LessThan",
       {true, false,
        [](const ext::Version& v, Args a) -> Result<Value> {
          return Value::Bool(v.LessThan(VersionArg(a[0])));
        }}},
      {"GreaterThan",
       {true, false,
        [](const ext::Version& v, Args a) -> Result<Value> {
          return Value::Bool(v.GreaterThan(VersionArg(a[0])));
        }}},
      {"Equal",
       {true, false,
        [](const ext::Version& v, Args a) -> Result<Value> {
          return Value::Bool(v.Equal(VersionArg(a[0])));
        }}},
      {"IncMajor",
       {false, false, [](const ext::Version& v, Args) -> Result<Value> { return VersionOf(v.IncMajor()); }}},
      {"IncMinor",
       {false, false, [](const ext::Version& v, Args) -> Result<Value> { return VersionOf(v.IncMinor()); }}},
      {"IncPatch",
       {false, false, [](const ext::Version& v, Args) -> Result<Value> { return VersionOf(v.IncPatch()); }}},
      {"SetPrerelease",
       {false, true,
        [](const ext::Version& v, Args a) -> Result<Value> {
          // Setting a prerelease can be refused, so the result goes through Versioned; the Inc
          // methods return a version directly and need no such step.
          return Versioned(v.SetPrerelease(a[0].str()));
        }}},
      {"SetMetadata",
       {false, true,
        [](const ext::Version& v, Args a) -> Result<Value> { return Versioned(v.SetMetadata(a[0].str())); }}},
  };
  return methods;
}

// Builds a fresh Func for each successful lookup and returns null for an unknown name. For
// "LessThan" it declares one version parameter, and the call checks the class of a[0] before the
// table entry compares it with self.
std::shared_ptr<const Func> VersionRecord::Method(std::string_view name) const {
  const auto& methods = VersionMethods();
  auto it = methods.find(name);
  if (it == methods.end()) return nullptr;
  const VersionMethod& m = it->second;
  // Shared ownership lets the Func outlive the value it was looked up on. This requires the record
  // to be held by a shared_ptr already, as VersionOf ensures; otherwise shared_from_this throws.
  auto self = std::static_pointer_cast<const VersionRecord>(shared_from_this());
  auto f = std::make_shared<Func>();
  // No table entry sets both flags; if one did, the second assignment would replace the first
  // parameter list.
  if (m.takes_version) f->params = {Param{ParamKind::kRecord, kVersionType}};
  if (m.takes_string) f->params = {base::tmpl::StringParam()};
  // Both the record pointer and the table entry are captured by copy, so nothing here refers to
  // locals after the return.
  f->impl = [self, m](Args a) -> Result<Value> {
    // The engine checks type names only; make sure of the class before it is used.
    if (m.takes_version && dynamic_cast<const VersionRecord*>(&a[0].record()) == nullptr) {
      return base::Fail(base::Error("wrong type for value; expected " + std::string(kVersionType)));
    }
    return m.call(self->version(), a);
  };
  return f;
}

}  // namespace

Value TimeOf(ext::TimeValue t) { return Value::Of(std::make_shared<const TimeRecord>(std::move(t))); }

// The pointer refers into the record itself, so use it only while something still holds that
// record.
const ext::TimeValue* AsTime(const Value& v) {
  if (v.kind() != base::tmpl::Kind::kRecord) return nullptr;
  // The class decides, not the type name, so another record class reporting the same name gives
  // null.
  const auto* r = dynamic_cast<const TimeRecord*>(&v.record());
  return r ? &r->time() : nullptr;
}

Param TimeParam() { return Param{ParamKind::kRecord, kTimeType}; }

// Each version a method produces comes back through here, so it can be used for further method
// calls, as in IncMajor followed by IncMinor.
Value VersionOf(ext::Version v) { return Value::Of(std::make_shared<const VersionRecord>(std::move(v))); }

Value CertificateOf(ext::Certificate c) {
  return Value::Of(std::make_shared<const CertificateRecord>(std::move(c)));
}

// Follows the rules of AsTime: null for any other value, and a pointer that lasts no longer than
// the record.
const ext::Certificate* AsCertificate(const Value& v) {
  if (v.kind() != base::tmpl::Kind::kRecord) return nullptr;
  const auto* r = dynamic_cast<const CertificateRecord*>(&v.record());
  return r ? &r->certificate() : nullptr;
}

Param CertificateParam() { return Param{ParamKind::kRecord, kCertificateType}; }

}  // namespace templatefuncs
