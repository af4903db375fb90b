/*
 * Turns the registration text of a loaded plug-in into a Registration and prints it.
 * ReadRegistration parses the JSON, copies the descriptive texts, checks the entry point addresses
 * and collects the requested permissions. Mistakes are appended to `problems` instead of being
 * thrown, so a single pass can report several at once. PrintRegistration works from that result
 * and uses the module's exports to turn addresses back into names. Both need the module still
 * loaded, because its headers and exports are read from memory.
 */
#include "tools/hostsim/registration.h"

#include "hostapi/operation_table.h"
#include "json/json.h"
#include "tools/hostsim/text.h"

namespace kestrave::hostsim {
namespace {

// The order here is also the order of `Registration::entries` and of the printed lists. ExportAt
// searches the same table, so an export not named here is shown as a number.
constexpr EntryPoint kEntryPoints[] = {
    {"getticketaddres", "_GetTicket"},  {"getvefcodeaddres", "_GetPhoneVefCode"},
    {"useproaddres", "_AppStart"},      {"banproaddres", "_AppEnd"},
    {"unitproaddres", "_AppUnload"},    {"setproaddres", "_ControlPanel"},
    {"friendmsaddres", "_OnPrivate"},   {"groupmsaddres", "_OnGroup"},
    {"ChannelFunc", "_OnGuildPush"},    {"eventmsaddres", "_OnEvent"},
    {"PmDealFunc", "_OnPluginMessage"},
};

// Paired by index with the string pointers in ReadRegistration, so both must keep the same order
// and length: index 1, "appname", fills `name`, and index 3, "appv", fills `version`.
constexpr std::string_view kTextMembers[] = {"sdkv", "appname", "author", "appv", "describe"};

// A module handle is the address its image is mapped at, so the PE headers can be read straight
// from memory; `e_lfanew` is the offset from the DOS header to the NT headers.
bool InsideImage(HMODULE module, std::uint32_t address) {
  const auto base = reinterpret_cast<std::uintptr_t>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  // The end is exclusive: with base 0x10000000 and size 0x5000, 0x10004FFF is inside and
  // 0x10005000 is not.
  return address >= base && address < base + nt->OptionalHeader.SizeOfImage;
}

// Reports and carries on: after a problem the caller still gets what GetTextA yields, and the
// remaining members are read as usual.
std::string TextMember(const json::JsonObject& doc, std::string_view name,
                       std::vector<std::string>& problems) {
  const std::int32_t kind = doc.GetTypeA(name);
  if (kind == json::kAbsent) {
    problems.push_back(Cat("member \"", name, "\" is missing"));
  } else if (kind != json::kString) {
    problems.push_back(Cat("member \"", name, "\" is not a text"));
  }
  return doc.GetTextA(name);
}

// Works on a copy of the entry and fills in the address only after the checks; each early return
// leaves it 0, which means not registered.
EntryPoint ReadEntry(const json::JsonObject& doc, EntryPoint entry, HMODULE module,
                     std::vector<std::string>& problems) {
  const std::string name(entry.member);
  const std::int32_t kind = doc.GetTypeA(name);
  if (kind == json::kAbsent) {
    problems.push_back(Cat("member \"", name, "\" is missing"));
    return entry;
  }
  if (kind != json::kInteger) {
    problems.push_back(Cat("member \"", name, "\" is not a whole number"));
    return entry;
  }
  // The cast keeps the low 32 bits, so an address written as a signed number comes out right:
  // -1879048192 becomes 2415919104, which is 0x90000000.
  const auto address = static_cast<std::uint32_t>(doc.GetInt64A(name));
  // A written 0 skips the range check: it is no problem, and the member is later listed as
  // unregistered.
  if (address != 0 && !InsideImage(module, address)) {
    problems.push_back(
        Cat("member \"", name, "\": ", std::to_string(address), " is not inside the plug-in"));
    return entry;
  }
  entry.address = address;
  return entry;
}

// The first few names, and how many more there are.
std::string List(const std::vector<std::string>& names) {
  std::string out;
  // Seven names give the first five and " and 2 more"; exactly five give no such ending.
  for (std::size_t i = 0; i < names.size() && i < 5; ++i) out += Cat(i ? ", " : "", names[i]);
  if (names.size() > 5) out += Cat(" and ", std::to_string(names.size() - 5), " more");
  return out;
}

void ReadPermissions(const json::JsonObject& doc, Registration& r) {
  if (doc.GetTypeA("data.needapilist") != json::kObject) {
    r.problems.push_back("member \"data\" with the object \"needapilist\" is missing");
    return;
  }
  std::vector<json::JsonNode> requests;
  doc.GetChildrenA("data.needapilist", requests);
  std::vector<std::string> unknown, undescribed;
  // The key of each child is the operation name. It is kept in `permissions` even when it is
  // unknown or has no description, so the list shows the request as made.
  for (const json::JsonNode& request : requests) {
    std::string name = request.GetKeyA("");
    if (!FindHostOperation(name)) unknown.push_back(name);
    if (request.GetTextA("desc").empty()) undescribed.push_back(name);
    r.permissions.push_back(std::move(name));
  }
  if (!unknown.empty())
    r.notes.push_back(Cat("permissions for operations this host does not offer: ", List(unknown)));
  if (!undescribed.empty())
    r.problems.push_back(Cat("permissions without \"desc\": ", List(undescribed)));
}

// A reverse lookup: each usual export is resolved and compared with the address. GetProcAddress
// gives null for an export the module lacks, which an address of 0 would match, so
// PrintRegistration asks only for entries with a nonzero address.
std::string ExportAt(HMODULE module, std::uint32_t address) {
  for (const EntryPoint& e : kEntryPoints) {
    const auto at =
        reinterpret_cast<std::uintptr_t>(GetProcAddress(module, std::string(e.exportName).c_str()));
    if (at == address) return std::string(e.exportName);
  }
  return std::to_string(address);
}

// An entry point as the summary shows it: its export when that is the usual one for the
// member, otherwise the member and where it points.
std::string EntryName(const EntryPoint& e, HMODULE module) {
  // `groupmsaddres` pointing at `_OnGroup` shows as "_OnGroup"; pointing at `_OnEvent` it shows as
  // "groupmsaddres=_OnEvent".
  const std::string at = ExportAt(module, e.address);
  return at == e.exportName ? at : Cat(e.member, "=", at);
}

}  // namespace

std::uint32_t Registration::Address(std::string_view member) const {
  for (const EntryPoint& e : entries)
    if (e.member == member) return e.address;
  // An unknown member name gives the same 0 as an unregistered one.
  return 0;
}

Registration ReadRegistration(const char* text, HMODULE module) {
  Registration r;
  // Filled before anything can fail, so the early returns below still leave a full list of
  // entries, all at address 0.
  for (const EntryPoint& e : kEntryPoints) r.entries.push_back(e);
  if (!text) {
    r.problems.push_back("\"初始化\" returned no text");
    return r;
  }
  json::JsonObject doc;
  std::int32_t code = 0, position = 0;
  // The empty path means the document itself: well-formed JSON whose root is an array or a plain
  // value is refused as well.
  if (!doc.ParseA(text, json::kDecodeUnicode, &code, &position) ||
      doc.GetTypeA("") != json::kObject) {
    r.problems.push_back(Cat("the registration is no JSON object (parser code ",
                             std::to_string(code), " at ", std::to_string(position), ")"));
    return r;
  }
  std::string* texts[] = {&r.sdkv, &r.name, &r.author, &r.version, &r.description};
  for (std::size_t i = 0; i < std::size(kTextMembers); ++i)
    *texts[i] = TextMember(doc, kTextMembers[i], r.problems);
  // Limited to texts, because TextMember has already reported a missing or mistyped name.
  if (r.name.empty() && doc.GetTypeA("appname") == json::kString)
    r.problems.push_back("member \"appname\" is empty");
  for (EntryPoint& e : r.entries) e = ReadEntry(doc, e, module, r.problems);
  ReadPermissions(doc, r);
  return r;
}

void PrintRegistration(const Registration& r, HMODULE module, Reporter& report) {
  std::vector<std::string> entries, missing;
  for (const EntryPoint& e : r.entries) {
    if (e.address) {
      entries.push_back(EntryName(e, module));
    } else {
      missing.emplace_back(e.member);
    }
  }
  report.Emit(
      "registration",
      Cat("registration: ", r.name, " ", r.version, " by ", r.author, " (interface ", r.sdkv, ")"),
      {TextField("name", r.name), TextField("version", r.version), TextField("author", r.author),
       TextField("sdkv", r.sdkv), TextField("description", r.description),
       ListField("entries", entries), ListField("unregistered", missing),
       ListField("permissions", r.permissions), ListField("problems", r.problems),
       ListField("notes", r.notes)});
  // The record above already carries everything for JSON mode; the lines below have an empty type
  // and only complete the text form.
  if (report.json()) return;
  report.Emit("", Cat("  description: ", OneLine(r.description)), {});
  std::string line = Cat("  entry points (", std::to_string(entries.size()), " of ",
                         std::to_string(r.entries.size()), "):");
  for (std::size_t i = 0; i < entries.size(); ++i) line += Cat(i ? ", " : " ", entries[i]);
  report.Emit("", line, {});
  line = "  not registered:";
  for (std::size_t i = 0; i < missing.size(); ++i) line += Cat(i ? ", " : " ", missing[i]);
  if (!missing.empty()) report.Emit("", line, {});
  report.Emit("",
              Cat("  permissions: ", std::to_string(r.permissions.size()), " operations",
                  r.permissions.empty() ? "" : ": ", List(r.permissions)),
              {});
  if (r.problems.empty()) report.Emit("", "  problems: none", {});
  for (const std::string& p : r.problems) report.Emit("", Cat("  problem: ", p), {});
  for (const std::string& n : r.notes) report.Emit("", Cat("  note: ", n), {});
}

}  // namespace kestrave::hostsim
