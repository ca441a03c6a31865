/*
 * Checks that a record becomes a JSON map, that a map fills a record, and that a value of the
 * wrong type fails.
 */
#include "internal/reencode/reencode.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/timefmt/rfc3339.hpp"
#include "internal/entities/entities.hpp"

namespace tvx::reencode {
namespace {

TEST(As, RecordToMapAndBack) {
  entities::ApplicationStatus status;
  // The half second and the +02:00 offset must both survive the trip.
  status.CreatedAt = base::timefmt::ParseRFC3339("2024-05-17T09:30:00.5+02:00").value();
  status.CreatedBy = "u";
  nlohmann::json map;
  ASSERT_TRUE(As(status, map));
  EXPECT_EQ(map, nlohmann::json({{"created_at", "2024-05-17T09:30:00.5+02:00"}, {"created_by", "u"}}));

  entities::ValueEntity back;
  ASSERT_TRUE(As(nlohmann::json({{"description", "d"}, {"unknown", 1}}), back));
  EXPECT_EQ(back.Description, "d");

  entities::ValueEntity wrong;
  EXPECT_FALSE(As(nlohmann::json({{"description", 1}}), wrong));
}

}  // namespace
}  // namespace tvx::reencode
