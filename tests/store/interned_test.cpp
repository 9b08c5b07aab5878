// Interned texts: one copy per distinct text, compared and ordered as the
// strings they stand for.
#include "store/interned.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace taviron {
namespace {

TEST(InternedTest, EqualTextsShareOneCopyAndCompareAsStrings) {
  std::string a = "41";
  Interned x(a), y(std::string("4") + "1"), z("410");
  EXPECT_EQ(x, y);
  EXPECT_EQ(&x.str(), &y.str());
  EXPECT_NE(x, z);
  EXPECT_TRUE(x == "41");
  EXPECT_TRUE(x == a);
  EXPECT_FALSE(z == "41");
  EXPECT_TRUE(Interned().empty());
  EXPECT_EQ(Interned(), Interned(""));

  // Order is the strings' order, whatever order the texts were first seen in.
  std::vector<std::string> texts = {"9", "10", "1", "", "41", "410", "4"};
  std::vector<Interned> in(texts.begin(), texts.end());
  std::sort(texts.begin(), texts.end());
  std::sort(in.begin(), in.end());
  ASSERT_EQ(in.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(in[i].str(), texts[i]);
}

}  // namespace
}  // namespace taviron
