// The kinds of records the host lays out and stores into plug-in variables. The plug-in never
// reads them; a kind only names what a HostRecord or HostRecordArray holds.
#pragma once

#include <string_view>

namespace kestrave::record {

// Generates one empty struct per record kind, each carrying its own name as text. The structs have
// no data members and say nothing about a record's layout; they serve as template arguments.
// HostRecord<GroupInfo> and HostRecord<FriendInfo> are thus distinct types, though both hold an
// untyped pointer, and the compiler rejects one where the other is wanted.
#define KESTRAVE_RECORD_KIND(Name)                   \
  struct Name {                                      \
    static constexpr std::string_view kName = #Name; \
  }

// Gives `struct FriendInfo` whose kName is "FriendInfo"; renaming a kind therefore changes its
// text too. The macro omits the closing semicolon, so the use supplies it.
KESTRAVE_RECORD_KIND(FriendInfo);
KESTRAVE_RECORD_KIND(GroupEntry);
KESTRAVE_RECORD_KIND(GroupMemberEntry);
KESTRAVE_RECORD_KIND(GroupInfo);
KESTRAVE_RECORD_KIND(GroupMemberBrief);
KESTRAVE_RECORD_KIND(GroupMemberInfo);
KESTRAVE_RECORD_KIND(MemberRemovalEntry);
KESTRAVE_RECORD_KIND(GroupAppEntry);
KESTRAVE_RECORD_KIND(GroupFileEntry);
KESTRAVE_RECORD_KIND(ForwardedMessage);
KESTRAVE_RECORD_KIND(DiscussMemberEntry);
KESTRAVE_RECORD_KIND(DiscussGroupEntry);
KESTRAVE_RECORD_KIND(SubscriptionEntry);
KESTRAVE_RECORD_KIND(RedPacketEntry);
KESTRAVE_RECORD_KIND(WalletInfo);
KESTRAVE_RECORD_KIND(OrderDetail);
KESTRAVE_RECORD_KIND(PaymentInfo);
KESTRAVE_RECORD_KIND(CollectionEntry);
KESTRAVE_RECORD_KIND(CollectionStatus);
KESTRAVE_RECORD_KIND(ProfileDisplaySettings);
KESTRAVE_RECORD_KIND(LoginDeviceInfo);
KESTRAVE_RECORD_KIND(GuildSearchEntry);
KESTRAVE_RECORD_KIND(GuildMemberEntry);
KESTRAVE_RECORD_KIND(GuildInfo);
KESTRAVE_RECORD_KIND(MemberRoleEntry);
KESTRAVE_RECORD_KIND(GuildRoleEntry);
KESTRAVE_RECORD_KIND(ChannelEntry);
KESTRAVE_RECORD_KIND(GuildProfileEntry);
KESTRAVE_RECORD_KIND(GuildUserInfo);
KESTRAVE_RECORD_KIND(ChannelGroupEntry);
KESTRAVE_RECORD_KIND(RoleMemberEntry);
KESTRAVE_RECORD_KIND(TopicPostEntry);
KESTRAVE_RECORD_KIND(ScheduleInfo);

#undef KESTRAVE_RECORD_KIND

}  // namespace kestrave::record
