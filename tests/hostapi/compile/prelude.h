// What every compile case sees: the kit's facade and registration, and a few variables.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hostapi/host_api.h"
#include "media/text_code_parser.h"
#include "plugin/plugin_info.h"

using namespace kestrave;

// The file named by KESTRAVE_CASE is pasted in as the body, so a case is bare statements that use
// these parameters by name. maybe_unused silences warnings about parameters a case leaves alone,
// and about Case itself, which nothing here calls.
[[maybe_unused]] static void Case([[maybe_unused]] const HostApi& api,
                                  [[maybe_unused]] PluginInfo& info,
                                  [[maybe_unused]] std::int64_t robot,
                                  [[maybe_unused]] std::int64_t group,
                                  [[maybe_unused]] const std::string& text,
                                  [[maybe_unused]] double ratio, [[maybe_unused]] const char* yes,
                                  [[maybe_unused]] const std::vector<std::uint8_t>& bytes) {
#include KESTRAVE_CASE
}
