#include "base/jsonschema/name_index.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace base::jsonschema::internal {
namespace {

// Every length the word-sized comparison treats apart, the long names kept
// aside, and keys that differ from a name in a single byte anywhere.
TEST(NameIndex, FindsExactlyTheNamesGiven) {
  std::vector<std::string> names = {""};
  for (size_t n : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 33, 255, 256, 300}) {
    std::string name;
    for (size_t i = 0; i < n; ++i) name.push_back(static_cast<char>('a' + i % 26));
    names.push_back(name);
  }
  names.push_back("b");  // a second name of length 1
  names.push_back("zz-not-last");
  std::vector<std::string_view> views(names.begin(), names.end());
  const NameIndex index(views);
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(index.Find(names[i]), static_cast<int>(i)) << names[i].size();
    for (size_t at = 0; at < names[i].size(); ++at) {
      std::string other = names[i];
      other[at] = '#';
      EXPECT_EQ(index.Find(other), -1) << names[i].size() << " at " << at;
    }
    EXPECT_EQ(index.Find(names[i] + "#"), -1) << names[i].size();
  }
  EXPECT_EQ(index.Find(std::string(1000, 'a')), -1);
  EXPECT_EQ(NameIndex().Find(""), -1);
  EXPECT_EQ(NameIndex().Find("a"), -1);
}

}  // namespace
}  // namespace base::jsonschema::internal
