// The profile document (docs/profile.schema.json): what vorkalctl save writes and diff, apply and
// watch read, and what the C interface, Python and C# read and write through this library. A
// version, the identity of the machine's adapters, and each adapter's and display's settings by
// name. Version 2 has the public records' key style; version 1 (lower-case keys, NaN and the
// infinities as texts) is still read, so that profiles saved before keep applying.
//
// Reading is bounded, so that a file from anywhere can be named: at most kMaxBytes and kMaxDepth
// levels of nesting; only a regular file (a folder, a FIFO or a device is refused before it is
// opened, so a read never waits on one). Every refusal is a DocumentError whose text names the
// file, and the place (line and column for a syntax error, a JSON pointer for a value), never
// the whole document.
//
// Threads: every function may be called from any thread; none keeps state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "profile/Export.h"
#include "wrapper/SettingsProfile.h"

namespace VorkalProfile {

inline constexpr int kVersion = 2;
inline constexpr std::size_t kMaxBytes = 16 * 1024 * 1024;
inline constexpr int kMaxDepth = 64;

// A document that cannot be read or written, or is not a profile; what() says why.
class VORKAL_PROFILE_API DocumentError : public std::runtime_error {
public:
    explicit DocumentError(const std::string& message);
};

// `text` as a profile; `origin` names it in errors (a file name). A setting that holds a float
// that is NaN or an infinity (version 1 could hold one) is left out, with a line in `leftOut`
// when given (see LeaveOutNotFinite).
VORKAL_PROFILE_API VorkalApi::Profile Read(std::string_view text, const std::string& origin,
                                           std::vector<std::string>* leftOut = nullptr);
// The file at `path` (UTF-8) as a profile: "cannot read PATH: REASON" when it cannot be read.
VORKAL_PROFILE_API VorkalApi::Profile ReadFile(const std::string& path, std::vector<std::string>* leftOut = nullptr);

// Version 2, indented by two spaces, with a final line end. A setting that holds a float that
// is NaN or an infinity is left out, as Read does.
VORKAL_PROFILE_API std::string Write(const VorkalApi::Profile& profile, std::vector<std::string>* leftOut = nullptr);
// Replaces the file whole (a new file beside it, renamed over it), or leaves it as it was and
// throws DocumentError "cannot write PATH: REASON".
VORKAL_PROFILE_API void WriteFile(const std::string& path, const VorkalApi::Profile& profile,
                                  std::vector<std::string>* leftOut = nullptr);

// One setting on its own, with where it belongs: {"Adapter": {VendorId, DeviceId, RevisionId,
// Name, Ordinal}, "TargetId": N for a display's, "Setting": name, "Value": value}, the value as
// a profile holds it. Read bounded as a profile.
struct SettingEntry {
    VorkalApi::AdapterIdentity Adapter;
    std::optional<std::uint32_t> TargetId;
    VorkalApi::Setting Setting;
};
VORKAL_PROFILE_API std::string WriteSetting(const SettingEntry& entry);
VORKAL_PROFILE_API SettingEntry ReadSetting(std::string_view text, const std::string& origin);

// A setting whose value holds a float that is NaN or an infinity cannot be brought back: the
// library replaces a value outside the vendor's range, and such a value is outside every finite
// one, by the range's default, so applying it would change the machine, not restore it.
// Removes those settings and gives a line for each.
VORKAL_PROFILE_API std::vector<std::string> LeaveOutNotFinite(VorkalApi::Profile& profile);

// "power/fbc/balanced/ac", "dpst/balanced/ac/level", "lace", "video/sharpness", "scaling",
// "output-format".
VORKAL_PROFILE_API std::string SettingName(const VorkalApi::SettingKey& key);
// A setting's value as the document holds it, as compact JSON text.
VORKAL_PROFILE_API std::string ValueText(const VorkalApi::SettingKey& key, const VorkalApi::SettingValue& value);

// The adapter as a line names it: "Name (0x7E57:0x46A6 rev 12)", with "#2" for the second of
// identical ones.
VORKAL_PROFILE_API std::string AdapterText(const VorkalApi::AdapterIdentity& identity);

} // namespace VorkalProfile
