// What the kind records share: the operations every kind declares and the
// small rules of IDs and table cells that they all follow.
#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "base/errors/errors.hpp"
#include "base/timefmt/time.hpp"
#include "internal/entities/box.hpp"
#include "internal/entities/entity.hpp"
#include "internal/entities/fields.hpp"
#include "internal/entities/shared_text.hpp"

// The Entity operations, declared in each kind's record.
#define TVX_ENTITY_OPERATIONS                                                   \
  std::string GetFullID() const override;                                       \
  std::string GetID() const override;                                           \
  std::string GetKind() const override { return Kind; }                         \
  base::Result<std::vector<std::string>> GetTableFieldsNames() const override;  \
  base::Result<std::vector<std::string>> GetTableFieldsValues() const override; \
  std::vector<std::string> IDStructure(std::string_view id) const override;     \
  void SetIds(const OptId& org, const OptId& app, const OptId& env) override;   \
  base::Status ValidateIds() const override;                                    \
  void SetFullID(std::string_view full_id) override;                            \
  void WriteJsonTo(base::json::Writer& w) const override { WriteJson(w, *this); }

// For kinds whose every cell is a text the record holds: the row lends its
// cells, and GetTableFieldsValues copies them (kind::CellsOf).
#define TVX_ENTITY_CELLS_IN_PLACE \
  bool TableFieldsValuesInPlace(std::vector<std::string_view>& cells) const override;

namespace tvx::entities {

// The status member of EnvironmentType, which has none.
struct NoStatus {};

// An optional status is kept on the heap: documents that users apply rarely
// carry one, and those waiting to be applied stay small.
template <class S>
struct StatusStorage {
  using type = S;
};
template <class T>
struct StatusStorage<std::optional<T>> {
  using type = Box<T>;
};

// The envelope of every kind's record: `Self` is the record, M, E and S the
// types of its metadata, entity and status. A free-form entity or status is
// a JSON value; an S of std::optional is left out when absent, a free-form
// one when empty.
template <class Self, class M, class E, class S>
class Document : public Entity {
 public:
  SharedText ApiVersion;
  E Entity;
  SharedText Kind;
  M Metadata;
  typename StatusStorage<S>::type Status;

  static constexpr auto Fields() {
    using R = Document;
    constexpr auto entity = [] {
      if constexpr (std::is_same_v<E, nlohmann::json>) {
        return RequiredMap("entity", &R::Entity);
      } else {
        return Required("entity", &R::Entity);
      }
    }();
    auto head = std::tuple{Required("apiVersion", &R::ApiVersion), entity, Required("kind", &R::Kind),
                           Required("metadata", &R::Metadata)};
    if constexpr (std::is_same_v<S, NoStatus>) {
      return head;
    } else if constexpr (std::is_same_v<S, nlohmann::json>) {
      return std::tuple_cat(head, std::tuple{OptionalMap("status", &R::Status)});
    } else {
      return std::tuple_cat(head, std::tuple{Optional("status", &R::Status)});
    }
  }

  std::string GetKind() const override { return Kind; }
  void WriteJsonTo(base::json::Writer& w) const override { WriteJson(w, static_cast<const Self&>(*this)); }
};

}  // namespace tvx::entities

namespace tvx::entities::kind {

// An optional ID as full IDs and table cells show it.
inline std::string Dash(const OptId& id) { return id ? *id : "-"; }
inline std::string_view DashView(const OptId& id) { return id ? std::string_view(*id) : "-"; }

// The pieces one after the other, in one allocation: full IDs are spelled
// for every object that apply reads or writes.
inline std::string Joined(std::initializer_list<std::string_view> pieces) {
  size_t size = 0;
  for (std::string_view p : pieces) size += p.size();
  std::string out;
  out.reserve(size);
  for (std::string_view p : pieces) out += p;
  return out;
}
inline std::string Dash(const std::optional<bool>& b) { return b && *b ? "true" : "false"; }

// Takes `given` when it is present.
inline void Take(OptId& id, const OptId& given) {
  if (given) id = given;
}

// The tests of ValidateIds, in their order.
base::Status CheckOrg(const OptId& org);
base::Status CheckApp(const OptId& app);
base::Status CheckEnv(const OptId& env);

// A point in time in its default text form: "2024-05-17 09:30:00 +0000 UTC".
std::string TimeCell(const base::timefmt::Time& t);

// The cells that `row` lends, copied.
inline base::Result<std::vector<std::string>> CellsOf(const printer::TablePrintable& row) {
  std::vector<std::string_view> cells;
  row.TableFieldsValuesInPlace(cells);
  return std::vector<std::string>(cells.begin(), cells.end());
}

// The cells of a row, each copied once from where it is.
inline base::Result<std::vector<std::string>> Cells(std::initializer_list<std::string_view> cells) {
  return std::vector<std::string>(cells.begin(), cells.end());
}

}  // namespace tvx::entities::kind
