#include "tools/JudgedSet.h"

#include "profile/ProfileDocument.h"
#include "tools/ProfileCommands.h"

namespace Vorkalctl {

namespace {

using VorkalApi::ApplyOutcome;
using VorkalApi::SettingsProfile;

// A value as a profile holds it, in the document; in the table as the command line names it,
// beside `other` (a video feature by the fields that differ).
Cell ValueCell(const JudgedSet& set, const VorkalApi::SettingValue& value, const VorkalApi::SettingValue& other) {
    return Cell::Json(nlohmann::ordered_json::parse(VorkalProfile::ValueText(set.key, value)), set.text(value, other));
}

} // namespace

void TellSets(Session& session, Document& document, const std::vector<JudgedSet>& sets) {
    Table table({{"Setting", "Setting"},
                 {"Outcome", "Outcome"},
                 {"Asked", "Asked"},
                 {"Expected", "Expected"},
                 {"Before", "Before"},
                 {"Now", "Now"}});
    std::string notTaken;
    for (const JudgedSet& set : sets) {
        // Every set call answered true and logged nothing: Session::Require saw to it.
        const VorkalApi::Judgement judgement =
            SettingsProfile::Judge(set.key, true, {}, set.before, set.asked, set.expected, set.now);
        table.AddRow({Cell::Text(VorkalProfile::SettingName(set.key)), Cell::Text(OutcomeText(judgement.Outcome)),
                      ValueCell(set, set.asked, set.before), ValueCell(set, set.expected, set.before),
                      ValueCell(set, set.before, set.asked), ValueCell(set, set.now, set.before)});
        const std::string asked = "; asked " + set.text(set.asked, set.now);
        if (judgement.Outcome == ApplyOutcome::Adjusted) {
            Warn(set.where + " took " + set.setting + " " + set.text(set.now, set.asked) + asked);
        } else if (judgement.Outcome == ApplyOutcome::NotTaken) {
            notTaken += (notTaken.empty() ? "" : ". ") + set.where + " kept " + set.setting + " " +
                        set.text(set.now, set.asked) + asked;
        }
    }
    document.Add("Set", std::move(table));
    if (!notTaken.empty()) {
        throw CommandError(Failure{kExitLibraryFailure, notTaken, session.subject, std::nullopt, {}});
    }
}

} // namespace Vorkalctl
