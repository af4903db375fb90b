// Rich-message builders: the profile document, the group sign-in form and the card code's
// force-send attribute.
#include "hostapi/host_api.h"
#include "hostapi/text.h"
#include "media/json_string.h"
#include "media/kit_rows.h"
#include "media/rich_code.h"

namespace kestrave {
namespace {

// The sign-in form sent when the caller gives none: a gallery picture and the text 学习打卡,
// form-encoded over UTF-8.
constexpr std::string_view kDefaultSignInForm =
    "template_data=&gallery_info=%7B%22category_id%22%3A9%2C%22page%22%3A0%2C%22pic_id%22%3A124"
    "%7D&template_id=%7B%7D&client=2&lgt=0&lat=0&poi=&pic_id=&text=%E5%AD%A6%E4%B9%A0%E6%89%93"
    "%E5%8D%A1";

// The entries of the profile document's info object; a field left out writes nothing.
class ProfileEntries {
 public:
  void Add(std::string_view key, const OptArg<TextArg>& field) {
    if (field.given) Put(key, field.value.text);
  }
  // A number outside [1, last] is written as 1.
  void Add(std::string_view key, const OptArg<std::int32_t>& field, std::int32_t last) {
    const std::int32_t v = field.value;
    if (field.given) Put(key, std::to_string(v >= 1 && v <= last ? v : 1));
  }
  std::string Document() const { return "{\"info\":{" + entries_ + "}}"; }

 private:
  void Put(std::string_view key, std::string_view value) {
    if (!entries_.empty()) entries_ += ',';
    media::AppendJsonString(entries_, key);
    entries_ += ':';
    media::AppendJsonString(entries_, value);
  }
  std::string entries_;
};

}  // namespace

bool HostApi::EditProfile(ValueArg<std::int64_t> robot, OptArg<TextArg> nickname,
                          OptArg<std::int32_t> gender, OptArg<TextArg> birthday,
                          OptArg<std::int32_t> occupation, OptArg<TextArg> company,
                          OptArg<TextArg> location, OptArg<TextArg> homeTown, OptArg<TextArg> email,
                          OptArg<TextArg> statement) const {
  ProfileEntries info;
  info.Add("昵称", nickname);
  info.Add("性别", gender, 2);
  info.Add("生日", birthday);
  info.Add("职业", occupation, 14);
  info.Add("公司", company);
  info.Add("所在地", location);
  info.Add("家乡", homeTown);
  info.Add("邮箱", email);
  info.Add("个人说明", statement);
  return media::row::EditProfile::Call(*this, robot, info.Document());
}

bool HostApi::GroupSignIn(ValueArg<std::int64_t> robot, ValueArg<std::int64_t> group,
                          OptArg<TextArg> form) const {
  const char* given = form.value.text;
  const std::string sent(*given ? std::string_view(given) : kDefaultSignInForm);
  return media::row::GroupSignIn::Call(*this, robot, group, sent);
}

std::string HostApi::BuildCardMessageCode(TextArg card, OptArg<std::int32_t> passThrough,
                                          OptArg<bool> forceSend) const {
  std::string code = media::row::BuildCardMessageCode::Call(*this, card, passThrough.value);
  if (!media::IsCompleteCode(code)) return code;
  const std::size_t val = FindOnCharBoundary(code, ",val=");
  if (val != std::string::npos)
    code.insert(val + 1, forceSend.value ? "force_send=true," : "force_send=false,");
  return code;
}

}  // namespace kestrave
