// A made-up group member list in the shape the host's list operations answer with: a status,
// then the group and its members, each with account number, nickname, group card, role, level
// and times. Nicknames are mostly Chinese; a few hold emoji, which GBK lacks.
#include <cstdint>
#include <string>
#include <string_view>

#include "documents.h"

namespace kestrave::bench {
namespace {

// Each character here is a single UTF-16 unit, so Hanzi can pick by index without cutting one in
// half.
constexpr std::u16string_view kHanzi =
    u"的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能"
    u"下过子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量"
    u"都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各"
    u"重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代"
    u"想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接"
    u"知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处府研思雨雪风云月星晴"
    u"梦樱桃糖果猫咪兔熊鹿鱼鲸喵呜嘿哈";
constexpr std::u16string_view kSurnames =
    u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯";
// Views rather than single units, because the first three are surrogate pairs of two units each.
constexpr std::u16string_view kEmoji[] = {u"\U0001F338", u"\U0001F431", u"\U0001F60A", u"\u2728"};
constexpr std::u16string_view kAsciiNicks[] = {u"Tom_", u"xiaoming", u"Lucky", u"Neo", u"abc"};
constexpr std::u16string_view kLevelNames[] = {u"潜水", u"冒泡", u"吐槽",
                                               u"活跃", u"话唠", u"传说"};
constexpr std::u16string_view kCardPrefixes[] = {u"[管理]", u"2019级-", u"技术-", u"【新人】"};

// Deterministic, so every run and every build measures the same text.
class Random {
 public:
  // A xorshift step. The state must not start at zero, because shifts and exclusive ors would keep
  // it there. The result is bits 16 to 47 of the state.
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::uint32_t>(state_ >> 16);
  }
  // Gives 0 to n - 1; n must not be zero.
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }

 private:
  std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

// Builds JSON by appending to one string. Text and Int leave a comma after their entry and Close
// removes the last one. Strings go in unescaped, so keys and values must hold no quote, backslash
// or control character.
class Writer {
 public:
  Writer& Raw(std::u16string_view s) {
    out_ += s;
    return *this;
  }
  Writer& Number(std::int64_t v) {
    for (const char c : std::to_string(v)) out_ += static_cast<char16_t>(c);
    return *this;
  }
  Writer& Key(std::u16string_view k) { return Raw(u"\"").Raw(k).Raw(u"\":"); }
  Writer& Text(std::u16string_view k, std::u16string_view v) {
    return Key(k).Raw(u"\"").Raw(v).Raw(u"\",");
  }
  Writer& Int(std::u16string_view k, std::int64_t v) { return Key(k).Number(v).Raw(u","); }
  // Ends an object or array, dropping the comma its last entry left behind.
  Writer& Close(char16_t bracket) {
    // An empty array still ends in its '[', so a count of 0 gives [].
    if (!out_.empty() && out_.back() == u',') out_.pop_back();
    out_ += bracket;
    return *this;
  }
  std::u16string Take() { return std::move(out_); }

 private:
  std::u16string out_;
};

template <typename T, std::size_t N>
const T& Pick(Random& r, const T (&items)[N]) {
  return items[r.Below(N)];
}

std::u16string Hanzi(Random& r, int count) {
  std::u16string s;
  for (int i = 0; i < count; ++i) s += kHanzi[r.Below(kHanzi.size())];
  return s;
}

std::u16string Nickname(Random& r) {
  // Kind 0 is an ASCII name, 1 adds an emoji and 2 a prefix and a tilde; the other seven stay
  // plain, with 2 to 6 characters.
  const std::uint32_t kind = r.Below(10);
  if (kind == 0) return std::u16string(Pick(r, kAsciiNicks)) + u"123";
  std::u16string nick = Hanzi(r, 2 + r.Below(5));
  if (kind == 1) nick += Pick(r, kEmoji);
  if (kind == 2) nick = u"小" + nick + u"~";
  return nick;
}

std::u16string Card(Random& r) {
  // About two members in three have no card and get an empty text.
  if (r.Below(3) != 0) return {};
  return std::u16string(Pick(r, kCardPrefixes)) + kSurnames[r.Below(kSurnames.size())] +
         Hanzi(r, 1 + r.Below(2));
}

std::u16string_view Role(int index) {
  if (index == 0) return u"owner";
  // With 3000 members the admins are 1, 98, 195 and so on up to 2911, 31 in all.
  return index % 97 == 1 ? u"admin" : u"member";
}

// All fields draw from the one generator, so adding, removing or reordering a draw changes
// everything generated after it.
void WriteMember(Writer& w, Random& r, int index) {
  const std::int64_t joined = 1500000000 + r.Below(200000000);
  // The account number can reach 3099999999, beyond a signed 32-bit integer, hence the 64-bit sum.
  w.Raw(u"{")
      .Int(u"uin", 100000000 + static_cast<std::int64_t>(r.Next() % 3000000000u))
      .Text(u"nick", Nickname(r))
      .Text(u"card", Card(r))
      .Text(u"role", Role(index))
      .Int(u"level", 1 + r.Below(100))
      .Text(u"levelName", Pick(r, kLevelNames))
      .Text(u"title", r.Below(8) == 0 ? Hanzi(r, 2) : u"")
      .Int(u"joinTime", joined)
      .Int(u"lastSpeakTime", joined + r.Below(90000000))
      .Text(u"sex", r.Below(2) ? u"male" : u"female")
      .Int(u"age", r.Below(4) ? 0 : 16 + r.Below(30))
      .Int(u"shutUpUntil", 0)
      .Key(u"robot")
      .Raw(r.Below(300) == 0 ? u"true," : u"false,")
      .Close(u'}')
      .Raw(u",");
}

}  // namespace

std::u16string MakeMemberList(int count) {
  Random r;
  Writer w;
  w.Raw(u"{").Int(u"retcode", 0).Text(u"retmsg", u"成功").Key(u"data").Raw(u"{");
  w.Int(u"groupId", 736251984).Text(u"groupName", u"周末读书会交流群").Int(u"owner", 100000001);
  w.Int(u"memberCount", count).Int(u"maxMemberCount", 3000).Key(u"members").Raw(u"[");
  for (int i = 0; i < count; ++i) WriteMember(w, r, i);
  // Close drops the comma after the last member; the two braces then end the data object and the
  // whole answer.
  return w.Close(u']').Raw(u"}}").Take();
}

}  // namespace kestrave::bench
