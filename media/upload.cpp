// The seven uploads: the bytes go to the host as address and count (no bytes as 0 and 0), and
// the code the host returns gains the caller's display attributes.
#include "hostapi/host_api.h"
#include "media/kit_rows.h"
#include "media/rich_code.h"

namespace kestrave {
namespace {

using media::CodeAttributes;
using media::CompleteCode;

// The attributes shared by the friend, group and channel pictures, in the order they appear in the
// code. Width 640, height 480 and no cartoon give ",wide=640,high=480,cartoon=false".
CodeAttributes PictureAttributes(std::int32_t width, std::int32_t height, bool cartoon) {
  CodeAttributes a;
  a.Number(",wide=", width).Number(",high=", height).Flag(",cartoon=", cartoon);
  return a;
}

}  // namespace

std::string HostApi::UploadFriendImage(ValueArg<std::int64_t> robot,
                                       ValueArg<std::int64_t> friendAccount,
                                       OptArg<bool> passThrough, BytesArg picture,
                                       OptArg<std::int32_t> width, OptArg<std::int32_t> height,
                                       OptArg<bool> cartoon, OptArg<TextArg> str) const {
  // Only the pass-through flag and the bytes go to the host here. Width, height, cartoon and str
  // never reach it; they exist only as text in the returned code.
  std::string code =
      media::row::UploadFriendImage::Call(*this, robot, friendAccount, passThrough.value, picture);
  // Text returns a reference into the temporary that PictureAttributes made. It lives until this
  // full expression ends, so CompleteCode can read it, but the reference must not be kept beyond
  // the statement. The optional values are read without looking at their given flags, so an
  // argument left out still writes its attribute with the value it holds.
  return CompleteCode(
      std::move(code),
      PictureAttributes(width.value, height.value, cartoon.value).Text(",str=", str.value.text));
}

std::string HostApi::UploadGroupImage(ValueArg<std::int64_t> robot, ValueArg<std::int64_t> group,
                                      OptArg<bool> passThrough, BytesArg picture,
                                      OptArg<std::int32_t> width, OptArg<std::int32_t> height,
                                      OptArg<bool> cartoon, OptArg<TextArg> str) const {
  std::string code =
      media::row::UploadGroupImage::Call(*this, robot, group, passThrough.value, picture);
  // A host answer that does not end in ']' comes back unchanged, without attributes, so the caller
  // sees the host's own text.
  return CompleteCode(
      std::move(code),
      PictureAttributes(width.value, height.value, cartoon.value).Text(",str=", str.value.text));
}

std::string HostApi::UploadFriendVoice(ValueArg<std::int64_t> robot,
                                       ValueArg<std::int64_t> friendAccount,
                                       OptArg<std::int32_t> passThrough,
                                       OptArg<TextArg> passThroughText, BytesArg voice,
                                       OptArg<std::int32_t> time) const {
  // The arguments must keep the order of the row's kinds, since Call forwards them by position:
  // both pass-through values come before the bytes.
  std::string code = media::row::UploadFriendVoice::Call(
      *this, robot, friendAccount, passThrough.value, passThroughText.value, voice);
  // The duration is not sent to the host. A time of 12 turns a closing "]" into ",time=12]".
  return CompleteCode(std::move(code), CodeAttributes().Number(",time=", time.value));
}

std::string HostApi::UploadGroupVoice(ValueArg<std::int64_t> robot, ValueArg<std::int64_t> group,
                                      OptArg<std::int32_t> passThrough,
                                      OptArg<TextArg> passThroughText, BytesArg voice,
                                      OptArg<std::int32_t> time) const {
  std::string code = media::row::UploadGroupVoice::Call(*this, robot, group, passThrough.value,
                                                        passThroughText.value, voice);
  return CompleteCode(std::move(code), CodeAttributes().Number(",time=", time.value));
}

std::string HostApi::UploadShortVideo(ValueArg<std::int64_t> robot,
                                      ValueArg<std::int64_t> conversation, TextArg passThroughText,
                                      BytesArg video, OptArg<std::int32_t> width,
                                      OptArg<std::int32_t> height,
                                      OptArg<std::int32_t> time) const {
  std::string code =
      media::row::UploadShortVideo::Call(*this, robot, conversation, passThroughText, video);
  // A video has no cartoon flag, so its list is built here instead of by PictureAttributes. Values
  // 720, 1280 and 15 give ",wide=720,high=1280,time=15".
  CodeAttributes a;
  a.Number(",wide=", width.value).Number(",high=", height.value).Number(",time=", time.value);
  return CompleteCode(std::move(code), a);
}

std::string HostApi::UploadChannelImage(ValueArg<std::int64_t> robot, ValueArg<std::int64_t> guild,
                                        ValueArg<std::int64_t> channel, BytesArg picture,
                                        OptArg<std::int32_t> width, OptArg<std::int32_t> height,
                                        OptArg<bool> cartoon) const {
  std::string code = media::row::UploadChannelImage::Call(*this, robot, guild, channel, picture);
  // Unlike the friend and group pictures, a channel picture gets no str attribute, so the list
  // ends with cartoon.
  return CompleteCode(std::move(code), PictureAttributes(width.value, height.value, cartoon.value));
}

// Returns the host's answer as it came: no attributes are added and no closing bracket is looked
// for.
std::string HostApi::UploadAvatar(ValueArg<std::int64_t> robot, BytesArg picture) const {
  return media::row::UploadAvatar::Call(*this, robot, picture);
}

}  // namespace kestrave
