/*
 * Runs a table of texts through ToAccountNumber: leading blanks are skipped, one sign is taken,
 * and reading stops at the first character that is no digit, giving 0 when no digit was read.
 */
#include "transfer/account_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace kestrave {
namespace {

TEST(AccountNumber, ReadsLeadingDecimalNumber) {
  struct Case {
    const char* text;
    int64_t number;
  };
  // Too large a number wraps modulo 2^64 instead of stopping at the limit: 2^64 + 1 gives 1.
  const Case cases[] = {
      {"", 0},
      {"123456789", 123456789},
      {"  \t\n42", 42},
      {"123abc", 123},
      {"12 34", 12},
      {"abc", 0},
      {"+5", 5},
      {"-5", -5},
      {"--5", 0},
      {"+", 0},
      {"１２３", 123},
      {"1２3", 123},
      {"　１２３", 123},
      {"－１２", -12},
      {"＋７", 7},
      {"１２ｘ", 12},
      {"ｘ1", 0},
      {"表1", 0},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"18446744073709551617", 1},
      {"-18446744073709551615", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToAccountNumber(c.text), c.number) << c.text;
  }
}

}  // namespace
}  // namespace kestrave
