// What every single set command (scaling, output-format, power, dpst, lace, video) tells of its
// set: the value read before, the value asked, what the operation's rules make of it
// (SettingsProfile::Expected) and the value read back, judged by the library's one rule
// (SettingsProfile::Judge), the rule apply judges each of its sets by. A set that reads back
// as before, and not as its rules make it, did not take: exit status 1, "display 4352 kept
// scaling stretched; asked centered". One that reads back as another value than asked took
// it adjusted: a warning naming the value, "adapter 0 took DPST level 6; asked 99". The
// document's section "Set" carries each outcome with the values.
//
// A set whose call failed never reaches the judge: Session::Require has ended the command with
// the library's failure.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/Commands.h"
#include "wrapper/SettingsProfile.h"

namespace Vorkalctl {

struct JudgedSet {
    std::string where;   // "display 4352", "adapter 0"
    std::string setting; // as a message names it: "scaling", "FBC", "DPST level", "sharpness"
    VorkalApi::SettingKey key;
    VorkalApi::SettingValue before;
    VorkalApi::SettingValue asked;
    VorkalApi::SettingValue expected; // SettingsProfile::Expected of what was sent
    VorkalApi::SettingValue now;      // read back
    // A value of the setting as the command line names it ("stretched", "on", "Value=40"),
    // beside `other`: a video feature names the fields in which it differs from `other`, all of
    // them when it differs in none.
    std::function<std::string(const VorkalApi::SettingValue& value, const VorkalApi::SettingValue& other)> text;
};

// Judges each set in turn and tells the outcomes: the document's section "Set" (one row per set:
// Setting, Outcome, Asked, Expected, Before, Now, the values as a profile holds them; the
// table names a video feature's values by the fields that differ from the value before), a warning
// for each one adjusted, and at the end a CommandError (exit status 1) naming every one not
// taken.
void TellSets(Session& session, Document& document, const std::vector<JudgedSet>& sets);

} // namespace Vorkalctl
