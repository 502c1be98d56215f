/*
 * Checks that UTF-8 text survives ToQString and ToStdString unchanged, an embedded NUL included,
 * and that ToQString counts characters rather than bytes.
 */
#include "wizard/QtText.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(QtText, Utf8SurvivesTheRoundTrip) {
  const std::string cases[] = {"", "plain", "Größe", "日本語", "emoji \xF0\x9F\x98\x80 beyond the BMP",
                               std::string("nul\0inside", 10)};
  for (const std::string& text : cases) {
    EXPECT_EQ(ToStdString(ToQString(text)), text);
  }
  EXPECT_EQ(ToQString("Größe").size(), 5);
}

}  // namespace
}  // namespace qm
