// How a profile's adapters find the machine's: by vendor and device id first, then revision and
// name, then order; a driver update's new revision or name still matches, and says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/WrapperFixture.h"
#include "wrapper/SettingsProfile.h"

namespace {

using VorkalApi::AdapterIdentity;
using VorkalApi::AdapterMatch;
using VorkalApi::AdapterMatching;
using VorkalApi::Profile;
using VorkalApi::SettingsProfile;

Profile Adapters(const std::vector<AdapterIdentity>& identities) {
    Profile profile;
    for (const AdapterIdentity& identity : identities) {
        profile.Adapters.push_back({identity, 0, {}, {}, {}, std::nullopt});
    }
    return profile;
}

// "exact 1/13/Graphics#0", "ids 1/13/Graphics#0 (revision 12 is now 13)", "none".
std::vector<std::string> Described(const std::vector<AdapterMatch>& matches) {
    std::vector<std::string> described;
    for (const AdapterMatch& match : matches) {
        if (match.MatchKind == AdapterMatch::Kind::None) {
            described.emplace_back("none");
            continue;
        }
        const AdapterIdentity& matched = match.Matched;
        std::string text = match.MatchKind == AdapterMatch::Kind::Exact ? "exact " : "ids ";
        text += std::to_string(matched.DeviceId) + "/" + std::to_string(matched.RevisionId) + "/" +
                std::string(matched.Name.begin(), matched.Name.end()) + "#" + std::to_string(matched.Ordinal);
        if (!match.Differences.empty()) {
            text += " (" + std::string(match.Differences.begin(), match.Differences.end()) + ")";
        }
        described.push_back(text);
    }
    return described;
}

const AdapterIdentity kGraphics{0x7E57, 1, 12, u"Graphics", 0};

AdapterIdentity With(AdapterIdentity identity, std::uint32_t device, std::uint32_t revision, std::u16string name,
                     std::uint32_t ordinal = 0) {
    identity.DeviceId = device;
    identity.RevisionId = revision;
    identity.Name = std::move(name);
    identity.Ordinal = ordinal;
    return identity;
}

using Lines = std::vector<std::string>;

TEST(AdapterMatching, ByIdsFirstThenRevisionAndNameThenOrder) {
    const struct {
        const char* name;
        std::vector<AdapterIdentity> wanted;
        std::vector<AdapterIdentity> machine;
        Lines byIds;
        Lines exact;
    } cases[] = {
        {"the same machine", {kGraphics}, {kGraphics}, {"exact 1/12/Graphics#0"}, {"exact 1/12/Graphics#0"}},
        {"a new revision",
         {kGraphics},
         {With(kGraphics, 1, 13, u"Graphics")},
         {"ids 1/13/Graphics#0 (revision 12 is now 13)"},
         {"none"}},
        {"a new name and revision",
         {kGraphics},
         {With(kGraphics, 1, 13, u"Graphics 2")},
         {"ids 1/13/Graphics 2#0 (revision 12 is now 13; name \"Graphics\" is now \"Graphics 2\")"},
         {"none"}},
        {"another device", {kGraphics}, {With(kGraphics, 2, 12, u"Graphics")}, {"none"}, {"none"}},
        // Two alike adapters both updated: the first of the profile's is the machine's first.
        {"two alike, both updated",
         {kGraphics, With(kGraphics, 1, 12, u"Graphics", 1)},
         {With(kGraphics, 1, 13, u"Graphics"), With(kGraphics, 1, 13, u"Graphics", 1)},
         {"ids 1/13/Graphics#0 (revision 12 is now 13)", "ids 1/13/Graphics#1 (revision 12 is now 13)"},
         {"none", "none"}},
        // One of those ids still has its revision and name: the ids are matched strictly, so
        // the other is not taken for the machine's other adapter of those ids.
        {"one of two unchanged",
         {kGraphics, With(kGraphics, 1, 12, u"Graphics", 1)},
         {With(kGraphics, 1, 13, u"Graphics"), kGraphics},
         {"exact 1/12/Graphics#0", "none"},
         {"exact 1/12/Graphics#0", "none"}},
        // Ids that match nothing do not stop the others from matching by their ids.
        {"each id on its own",
         {With(kGraphics, 2, 5, u"Discrete"), kGraphics},
         {With(kGraphics, 2, 5, u"Discrete"), With(kGraphics, 1, 14, u"Graphics")},
         {"exact 2/5/Discrete#0", "ids 1/14/Graphics#0 (revision 12 is now 14)"},
         {"exact 2/5/Discrete#0", "none"}},
        {"more in the profile than on the machine",
         {kGraphics, With(kGraphics, 1, 12, u"Graphics", 1)},
         {With(kGraphics, 1, 13, u"Graphics")},
         {"ids 1/13/Graphics#0 (revision 12 is now 13)", "none"},
         {"none", "none"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const Profile wanted = Adapters(test.wanted);
        const Profile machine = Adapters(test.machine);
        EXPECT_EQ(Described(SettingsProfile::MatchAdapters(wanted, machine)), test.byIds);
        EXPECT_EQ(Described(SettingsProfile::MatchAdapters(wanted, machine, AdapterMatching::Exact)), test.exact);
    }
}

using ApplyAfterUpdate = SupportTests::WrapperFixture;

// A profile kept before a driver update that bumped the revision applies after it, each result
// saying how its adapter was matched; the strict rule finds no adapter and sets nothing.
TEST_F(ApplyAfterUpdate, AProfileOfTheOldRevisionAppliesByTheAdaptersIds) {
    const auto machine = [](std::uint32_t revision, bool lace) {
        return SupportTests::Scenario{}.add_adapter(SupportTests::Adapter{}.set_pci_revision_id(revision).add_display(
            SupportTests::Display{}.set_target_id(7).set_supported_features(16).set_lace(
                SupportTests::Lace{}.set_enabled(lace))));
    };
    Open(machine(12, true));
    const std::optional<Profile> kept = SettingsProfile::Capture(wrapper);
    ASSERT_TRUE(kept.has_value());
    sim.Load(machine(13, false)); // the driver update

    const VorkalApi::ApplyReport strict = SettingsProfile::Apply(wrapper, *kept, AdapterMatching::Exact);
    ASSERT_FALSE(strict.Results.empty());
    for (const VorkalApi::SettingResult& result : strict.Results) {
        EXPECT_EQ(result.Outcome, VorkalApi::ApplyOutcome::AdapterNotPresent);
        EXPECT_EQ(result.Difference.Match.MatchKind, AdapterMatch::Kind::None);
    }
    EXPECT_TRUE(sim.Calls("vklSetLACEConfig").empty());

    const VorkalApi::ApplyReport report = SettingsProfile::Apply(wrapper, *kept);
    ASSERT_EQ(report.Results.size(), 1u);
    const VorkalApi::SettingResult& lace = report.Results[0];
    EXPECT_EQ(lace.Difference.Key.Kind, VorkalApi::SettingKind::Lace);
    EXPECT_EQ(lace.Outcome, VorkalApi::ApplyOutcome::Applied);
    EXPECT_EQ(lace.Difference.Match.MatchKind, AdapterMatch::Kind::ByIds);
    EXPECT_EQ(lace.Difference.Match.Matched.RevisionId, 13u);
    EXPECT_EQ(lace.Difference.Match.Differences, u"revision 12 is now 13");
    EXPECT_EQ(sim.Calls("vklSetLACEConfig").size(), 1u);
}

} // namespace
