// The values that templates handle. Kinds are kept apart the way the
// language observes them: no value and null, integer widths and floats,
// plain lists and lists of strings, shared mutable maps, and records.
#pragma once

#include <complex>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/errors/errors.hpp"

namespace base::tmpl {

class Value;
class Record;
struct Func;

enum class Kind : uint8_t {
  kNoValue,
  kNull,
  kBool,
  kInt,
  kUint,
  kFloat,
  kComplex,
  kString,
  kList,
  kMap,
  kRecord
};

// Integer widths; only type names and strict equality tell them apart.
enum class IntType : uint8_t { kInt, kInt64, kInt32 };
enum class UintType : uint8_t { kUint8, kUint, kUint64 };

// Lists never change once built; functions make new ones.
struct ListData {
  std::vector<Value> items;
  bool strings = false;  // a list of strings, with a type name of its own
  ~ListData();
};

// Maps are shared: a change made through one reference is seen by all.
struct MapData {
  std::map<std::string, Value, std::less<>> entries;
  ~MapData();
};

using ListPtr = std::shared_ptr<const ListData>;
using MapPtr = std::shared_ptr<MapData>;
using RecordPtr = std::shared_ptr<const Record>;

class Value {
 public:
  Value() = default;  // no value
  static Value Null() { return Value(Kind::kNull); }
  static Value Bool(bool b);
  static Value Int(int64_t i, IntType t = IntType::kInt);
  static Value Uint(uint64_t u, UintType t = UintType::kUint8);
  static Value Float(double f);
  static Value Complex(std::complex<double> c);
  static Value String(std::string s);
  static Value List(std::vector<Value> items);
  static Value StringList(std::vector<std::string> items);
  static Value ListOf(ListPtr list);
  static Value Map(std::map<std::string, Value, std::less<>> entries = {});
  static Value MapOf(MapPtr map);
  static Value Of(RecordPtr record);

  Kind kind() const { return kind_; }
  bool IsNoValue() const { return kind_ == Kind::kNoValue; }
  bool IsNull() const { return kind_ == Kind::kNull; }
  // Null or no value.
  bool IsNil() const { return kind_ == Kind::kNoValue || kind_ == Kind::kNull; }

  bool boolean() const { return std::get<bool>(data_); }
  int64_t integer() const { return std::get<int64_t>(data_); }
  uint64_t unsigned_integer() const { return std::get<uint64_t>(data_); }
  double floating() const { return std::get<double>(data_); }
  std::complex<double> complex() const { return std::get<std::complex<double>>(data_); }
  const std::string& str() const { return *std::get<StringPtr>(data_); }
  const ListData& list() const { return *std::get<ListPtr>(data_); }
  const std::vector<Value>& items() const { return list().items; }
  const ListPtr& list_ptr() const { return std::get<ListPtr>(data_); }
  MapData& map() const { return *std::get<MapPtr>(data_); }
  const MapPtr& map_ptr() const { return std::get<MapPtr>(data_); }
  const Record& record() const { return *std::get<RecordPtr>(data_); }
  const RecordPtr& record_ptr() const { return std::get<RecordPtr>(data_); }
  IntType int_type() const { return static_cast<IntType>(sub_); }
  UintType uint_type() const { return static_cast<UintType>(sub_); }
  bool is_string_list() const { return kind_ == Kind::kList && list().strings; }

 private:
  using StringPtr = std::shared_ptr<const std::string>;
  explicit Value(Kind k) : kind_(k) {}

  Kind kind_ = Kind::kNoValue;
  uint8_t sub_ = 0;
  std::variant<std::monostate, bool, int64_t, uint64_t, double, std::complex<double>, StringPtr, ListPtr,
               MapPtr, RecordPtr>
      data_;
};

// Records (certificates, versions, times) carry their own names and members.
class Record : public std::enable_shared_from_this<Record> {
 public:
  virtual ~Record() = default;
  // The name that %T and typeOf show.
  virtual std::string TypeName() const = 0;
  // The name that kindOf shows ("struct", "ptr").
  virtual std::string KindName() const = 0;
  // Records with a text form of their own print as that text.
  virtual std::optional<std::string> Text() const { return std::nullopt; }
  // The values printed between braces when there is no text form.
  virtual std::vector<Value> FieldValues() const { return {}; }
  // The field of that name, if there is one.
  virtual std::optional<Value> Field(std::string_view /*name*/) const { return std::nullopt; }
  // The method of that name bound to this record, or null.
  virtual std::shared_ptr<const Func> Method(std::string_view /*name*/) const { return nullptr; }
  virtual bool Equals(const Record& other) const { return this == &other; }
  // What JSON writers write in place of the record; a record may refuse to be
  // written (a time whose year JSON's date form cannot hold).
  virtual base::Result<Value> JsonValue() const { return Value::Null(); }
};

// The type name used by %T, typeOf and messages ("<nil>" for null and no value).
std::string TypeName(const Value& v);
// The kind name used by kindOf ("invalid" for null and no value).
std::string KindName(const Value& v);
// Truth of if, with, and, or, not.
bool IsTrue(const Value& v);
// Emptiness of default, empty, coalesce, all, any, compact.
bool IsEmpty(const Value& v);
// Same type and equal contents, maps entry by entry, lists element by element.
bool DeepEqual(const Value& a, const Value& b);
// A copy with all nested maps and lists copied.
Value DeepCopy(const Value& v);

}  // namespace base::tmpl
