#include "transfer/account_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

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

// Lists take the separators of the extension list; each item is read as a whole value is.
TEST(AccountList, ItemsAreReadOneByOneAndTheUnreadableNamed) {
  struct Case {
    const char* text;
    std::vector<int64_t> numbers;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"", {}, {}},
      {"123456", {123456}, {}},
      {"123456,654321", {123456, 654321}, {}},
      {" 1; 2 ，３、4　5\t6", {1, 2, 3, 4, 5, 6}, {}},
      {"7,,7", {7}, {}},
      {"1,abc,2", {1, 2}, {"设置“通知群”的值“abc”无法识别，已忽略"}},
      {"10001abc", {10001}, {"设置“通知群”的值“10001abc”只认出开头的 10001"}},
      {"123456/654321", {123456}, {"设置“通知群”的值“123456/654321”只认出开头的 123456"}},
      {"表,-", {}, {"设置“通知群”的值“表”无法识别，已忽略", "设置“通知群”的值“-”无法识别，已忽略"}},
  };
  for (const Case& c : cases) {
    const AccountList list = ReadAccountList("通知群", c.text);
    EXPECT_EQ(list.numbers, c.numbers) << c.text;
    EXPECT_EQ(list.notes, c.notes) << c.text;
  }
  EXPECT_EQ(JoinNumbers({123456, 654321}), "123456,654321");
}

}  // namespace
}  // namespace kestrave
