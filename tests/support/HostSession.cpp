#include "support/HostSession.h"

#include "support/RecordFields.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "video/Features.h"

namespace SupportTests {

using namespace VorkalApi;

namespace {

template <class T>
bool Same(const T& a, const T& b) {
    return SupportTests::SameFields(a, b);
}

// The video request's value records, each with the feature number that visits it.
constexpr std::int32_t kNone = -1000;   // no value record may change
constexpr std::int32_t kTotalColor = 6; // a set may put defaults into its record
constexpr std::int32_t kAny = 1000;     // every value record may change

bool SameExcept(const VideoSettingsRequest& a, const VideoSettingsRequest& b, std::int32_t changeable) {
    if (changeable == kAny) {
        return a.IsSet == b.IsSet && a.Setting == b.Setting;
    }
    // The visited record as it was, in a copy of the other: then every field must be the same.
    VideoSettingsRequest masked = b;
    const auto visited = [&](std::int32_t feature, auto member) {
        if (changeable == feature) {
            masked.*member = a.*member;
        }
    };
#define VORKAL_VIDEO_FEATURE(number, Name, ENUMERATOR, c_name, kind) visited(number, &VideoSettingsRequest::Name);
#include "video/Features.inc"
    return Same(a, masked);
}

// A value for a field of a video request: by its type, but for the levels and channels that
// the adapters' ranges test, drawn mostly inside the ranges scenarios give.
template <class Record, class T>
T DrawField(HostDraws& d, [[maybe_unused]] T Record::*member) {
    if constexpr (std::is_same_v<T, bool>) {
        return d.OneIn(2);
    } else if constexpr (std::is_same_v<T, float>) {
        return d.F32();
    } else {
        if constexpr (std::is_same_v<Record, NoiseReductionValues>) {
            return d.OneIn(3) ? d.U32() : d.Below(300);
        } else if constexpr (std::is_same_v<Record, AdaptiveContrastEnhancementValues>) {
            return d.Below(300);
        } else if constexpr (std::is_same_v<Record, TotalColorCorrectionValues>) {
            return member == &TotalColorCorrectionValues::Yellow ? d.U32() : d.Below(300);
        }
        return d.U32();
    }
}

// Every value record of the request, field by field in the table's order.
void DrawValues(HostDraws& d, VideoSettingsRequest& r) {
#define VORKAL_VIDEO_FIELD(Feature, Field, c_field, type) r.Feature.Field = DrawField(d, &Feature##Values::Field);
#include "video/Features.inc"
}

// The video operation that reads or writes one feature (the other visits all seven).
template <auto Operation>
struct OneFeature : std::false_type {};
// Picks the rule in the video overload of Check; any other operation falls to the false case
// above.
template <>
struct OneFeature<&Wrapper::GetSetVideoSetting> : std::true_type {};

// The exceptions an operation may let out. The default permits neither, which is what the empty
// braces in Open and Close mean.
struct Allowed {
    bool range = false;
    bool badAlloc = false;
};

// Runs one call and records how it ended; an exception the operation may not raise is a
// violation.
template <class Call>
void Run(Step& step, Allowed allowed, Call&& call) {
    // The handlers run from special to general: std::bad_alloc is a std::exception, so behind that
    // handler it would be recorded as OtherException. An allowed exception is still recorded as
    // the outcome, just without a violation.
    try {
        step.outcome = call() ? Outcome::True : Outcome::False;
    } catch (const VideoRangeException&) {
        step.outcome = Outcome::RangeException;
        if (!allowed.range)
            step.violation = "the range exception";
    } catch (const std::bad_alloc&) {
        step.outcome = Outcome::BadAlloc;
        if (!allowed.badAlloc)
            step.violation = "std::bad_alloc";
    } catch (const std::exception& error) {
        step.outcome = Outcome::OtherException;
        step.violation = std::string("an exception: ") + error.what();
    } catch (...) {
        step.outcome = Outcome::OtherException;
        step.violation = "an exception of an unknown type";
    }
}

// A call that gives a value or nothing: it ends as Value unless an exception left it.
template <class Call>
Step ValueStep(std::string name, Allowed allowed, Call&& call) {
    Step step{std::move(name)};
    // Run needs a bool, so true stands for having come back at all, and it is renamed to Value
    // below.
    Run(step, allowed, [&] {
        call();
        return true;
    });
    step.outcome = step.outcome == Outcome::True ? Outcome::Value : step.outcome;
    return step;
}

// Records a broken rule only if none is recorded yet, so an exception that Run has already
// objected to is not hidden by a later record check.
void Keep(Step& step, bool kept, const char* what) {
    if (!kept && step.violation.empty()) {
        step.violation = what;
    }
}

} // namespace

// The SplitMix64 generator. The state advances by an odd constant, so it passes through all 2^64
// values before it repeats, and the shifts and multiplications scatter its bits. The sequence
// depends on the seed alone, which is what lets a failing seed be run again.
std::uint64_t HostDraws::Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Not-a-number and the two infinities each take one of ten cases; the other seven give halves from
// -100 to 100. A draw of 0 gives -100.0, 201 gives 0.5 and 400 gives 100.0, each exact in a float.
// The cast to a signed type comes before the subtraction, which would otherwise wrap for draws
// under 200.
float HostDraws::F32() {
    switch (Below(10)) {
        case 0:
            return std::nanf("");
        case 1:
            return HUGE_VALF;
        case 2:
            return -HUGE_VALF;
        default:
            return static_cast<float>(static_cast<std::int32_t>(Below(401)) - 200) / 2.0f;
    }
}

// Mostly near the listed range: with adapterCount_ 2 the usual draw is 0 to 3, and before any
// listing it is 0 or 1. One draw in ten leaves that range for the largest index or any 32-bit
// value.
std::uint32_t HostSession::AdapterIndex() {
    if (draws_.OneIn(10)) {
        return draws_.OneIn(2) ? 0xFFFFFFFFu : draws_.U32();
    }
    return draws_.Below(adapterCount_ + 2); // one past the end, and beyond, too
}

// About half the draws reuse an id from the last display listing, so that calls get past the
// lookup of a display. The emptiness test has to come first, since there is nothing to pick from
// an empty list. Otherwise the id is 0 to 6, or now and then any 32-bit value.
std::uint32_t HostSession::DisplayId() {
    if (!targetIds_.empty() && draws_.OneIn(2)) {
        return targetIds_[draws_.Below(static_cast<std::uint32_t>(targetIds_.size()))];
    }
    return draws_.OneIn(8) ? draws_.U32() : draws_.Below(7);
}

// The public operations, expanded from the operations table (wrapper/Operations.inc): each call
// draws its record, then the adapter index and the display id its shape takes, and holds the
// rules of its record. A record with no draw of its own here goes in as its default request,
// and one with no Fields is not compared.
struct Operations {
    using Runner = Step (*)(HostSession& session);
    // A plain function pointer is enough for run: the lambdas in the table capture nothing, and
    // the table can be constexpr.
    struct Row {
        const char* name;
        Runner run;
    };

    // One draw in five is any 32-bit value, the rest come from the list, which must not be empty.
    // Repeating a value in the list raises its share: in {0, 1, 2, 3, 0, 3, 7} the values 0 and 3
    // each get two chances in seven.
    static std::uint32_t Pick(HostDraws& draws, std::initializer_list<std::uint32_t> usual) {
        return draws.OneIn(5) ? draws.U32() : *(usual.begin() + draws.Below(static_cast<std::uint32_t>(usual.size())));
    }

    // ---- The draws, per record ----------------------------------------------------------------
    template <class Record>
    static void Draw(HostDraws&, Step&, Record&) {}

    static void Draw(HostDraws& d, Step& step, PowerSettingsRequest& request) {
        request.IsSet = d.OneIn(2);
        request.Setting = static_cast<vkl_power_optimization_flag_t>(Pick(d, {1, 2, 8, 1, 2, 8, 4, 16, 0, 0x80000000}));
        request.PowerSource = static_cast<vkl_power_source_t>(Pick(d, {0, 1, 2}));
        request.PowerPlan = static_cast<vkl_power_optimization_plan_t>(Pick(d, {0, 1, 2, 3}));
        request.Enable = d.OneIn(2);
        // The step keeps the setting because the record itself is gone once the runner returns.
        // Only 1, 2 and 8 count as valid, so a drawn 4, 16 or 0 marks the step invalid.
        step.powerSetting = static_cast<std::int32_t>(request.Setting);
        step.invalidPowerSetting = request.Setting != 1 && request.Setting != 2 && request.Setting != 8;
    }

    static void Draw(HostDraws& d, Step&, DpstSettingRequest& request) {
        request.RequestType = static_cast<DpstRequestType>(Pick(d, {0, 1, 2, 3, 0, 3, 7}));
        request.PowerSource = static_cast<vkl_power_source_t>(Pick(d, {0, 1}));
        request.PowerPlan = static_cast<vkl_power_optimization_plan_t>(Pick(d, {0, 1, 2}));
        request.DpstEnable = d.OneIn(2);
        // Members not drawn here keep the zero values of the fresh record, yet Fields compares
        // them as well, so a stray write to them shows up.
        request.DpstInfo.Level = d.OneIn(3) ? d.U32() : d.Below(300);
        request.DpstInfo.EpsmEnable = d.OneIn(2);
    }

    static void Draw(HostDraws& d, Step&, LaceSettingRequest& request) {
        request.IsSet = d.OneIn(2);
        request.Enable = d.OneIn(2);
    }

    static void Draw(HostDraws& d, Step&, DisplayScalingValues& r) {
        // Items in a braced list are evaluated from left to right, so the draws happen in the same
        // order with every compiler and a seed repeats the same request. Arguments of an ordinary
        // function call would not give that guarantee.
        r = {static_cast<ScalingRequestType>(Pick(d, {1, 2, 4, 8, 16, 16, 0x80000000})), d.OneIn(2), d.Below(300),
             d.Below(300), d.OneIn(2)};
    }

    static void Draw(HostDraws& d, Step&, OverrideOutputFormatValues& r) {
        // 10 and 12 combine two flags each, 8 with 2 and 8 with 4; the other listed values are
        // zero or a single flag.
        const auto flag = [&d] { return static_cast<std::int32_t>(Pick(d, {0, 1, 2, 4, 8, 16, 10, 12})); };
        r = {static_cast<OverrideOutputBPCValues>(flag()), static_cast<OverrideOutputEncodingValues>(flag()),
             static_cast<OverrideOutputBPCValues>(flag()), static_cast<OverrideOutputEncodingValues>(flag())};
    }

    static void Draw(HostDraws& d, Step&, VideoSettingsRequest& r) {
        r.IsSet = d.OneIn(2);
        r.Setting = static_cast<vkl_video_processing_feature_t>(
            d.OneIn(6) ? static_cast<std::int32_t>(d.U32()) : static_cast<std::int32_t>(d.Below(11)) - 1);
        DrawValues(d, r);
    }

    // ---- The rules, per record ----------------------------------------------------------------
    // Whether the request asks for a change; a record that has no say in it asks for none.
    template <class Record>
    static bool AsksForChange(const Record&) {
        return false;
    }
    static bool AsksForChange(const PowerSettingsRequest& request) { return request.IsSet; }
    // This request has no IsSet. Every type other than GetAll counts as a change, including values
    // outside the usual ones such as 7.
    static bool AsksForChange(const DpstSettingRequest& request) { return request.RequestType != GetAll; }
    static bool AsksForChange(const LaceSettingRequest& request) { return request.IsSet; }

    // Any record: a failed read, a change and any call of an operation that fills nothing in
    // leave it as it was.
    template <auto Operation, bool FillsNothing, class Record>
    static void Check(Step& step, const Record& before, const Record& after) {
        if constexpr (requires { typename SupportTests::RecordFields::Tag<Record>::type; }) {
            if (FillsNothing || AsksForChange(after) || step.outcome != Outcome::True) {
                Keep(step, Same(before, after), "a set or a failed read changed the caller's record");
            }
        }
    }

    // Chosen over the general Check for video requests, because here single records inside the
    // request may change while the rest must not.
    template <auto Operation, bool FillsNothing>
    static void Check(Step& step, const VideoSettingsRequest& before, const VideoSettingsRequest& after) {
        if constexpr (OneFeature<Operation>::value) {
            // Only the visited record may change: in a set only total colour correction's (its
            // defaults), in a read only after success.
            const std::int32_t visited = after.Setting;
            // A successful read of feature 2 may change Sharpness and nothing else, and a failed
            // one may change nothing. A set of feature 6 may change its own record whatever the
            // outcome, while a set of feature 2 may change none.
            const std::int32_t changeable = after.IsSet ? (visited == kTotalColor ? kTotalColor : kNone)
                                            : step.outcome == Outcome::True ? visited
                                                                            : kNone;
            Keep(step, SameExcept(before, after, changeable), "a record the call may not change was changed");
        } else {
            // The operation that visits all features may have filled some records before one
            // failed, so a read is held only to leaving IsSet and Setting alone.
            Keep(step, SameExcept(before, after, after.IsSet ? kTotalColor : kAny),
                 "a set changed a record other than total colour correction's");
        }
    }

    // ---- What a listing leaves for the later draws ---------------------------------------------
    static void Listed(HostSession& s, const std::vector<GfxAdapter>& adapters) {
        // Uses the last entry's index, not the number of entries, so gaps are covered: adapters 0
        // and 3 give 4. AdapterIndex then draws from 0 to 5.
        s.adapterCount_ = adapters.empty() ? 0 : adapters.back().AdapterIndex + 1;
    }
    static void Listed(HostSession& s, const std::vector<GfxDisplay>& displays) {
        // The new listing replaces the old ids, and an empty one leaves DisplayId with its random
        // values only.
        s.targetIds_.clear();
        for (const GfxDisplay& display : displays) {
            s.targetIds_.push_back(display.TargetId);
        }
    }

    // ---- One runner per shape of the table -----------------------------------------------------
    // The exceptions a row lets leave the operation.
    template <class... Exception>
    struct ThrowsList {
        // A fold with || over an empty pack is false, so a row that lists no exceptions permits
        // none.
        static constexpr Allowed allowed{(std::is_same_v<Exception, VideoRangeException> || ...),
                                         (std::is_same_v<Exception, std::bad_alloc> || ...)};
    };

    template <auto Operation, class Record, class Throws, bool FillsNothing>
    static Step List(HostSession& s, const char* name) {
        // The returned vector's type selects the Listed overload. If the operation throws, Listed
        // is not reached and later draws go on using the previous listing.
        return ValueStep(name, Throws::allowed, [&] { Listed(s, (s.wrapper_.*Operation)()); });
    }

    template <auto Operation, class Record, class Throws, bool FillsNothing>
    static Step AdapterValue(HostSession& s, const char* name) {
        // The value itself is dropped; what counts is whether the call returned or which exception
        // left it.
        return ValueStep(name, Throws::allowed, [&] { (s.wrapper_.*Operation)(s.AdapterIndex()); });
    }

    // A record drawn first, then the adapter index and, on a display, the display id.
    template <auto Operation, class Record, class Throws, bool FillsNothing, bool OnDisplay>
    static Step Exchange(HostSession& s, const char* name) {
        Step step{name};
        Record record{};
        Draw(s.draws_, step, record);
        // Index and id go into locals, one after the other, because the evaluation order of call
        // arguments is unspecified and a seed could otherwise draw them in a different order on
        // another compiler.
        const std::uint32_t adapter = s.AdapterIndex();
        const std::uint32_t display = OnDisplay ? s.DisplayId() : 0;
        // Copied after the draw and before the call, so any difference Check finds was made by the
        // call.
        const Record before = record;
        Run(step, Throws::allowed, [&] {
            if constexpr (OnDisplay) {
                return (s.wrapper_.*Operation)(adapter, display, record);
            } else {
                return (s.wrapper_.*Operation)(adapter, record);
            }
        });
        Check<Operation, FillsNothing>(step, before, record);
        return step;
    }

    template <auto Operation, class Record, class Throws, bool FillsNothing>
    static Step AdapterRecord(HostSession& s, const char* name) {
        return Exchange<Operation, Record, Throws, FillsNothing, false>(s, name);
    }

    template <auto Operation, class Record, class Throws, bool FillsNothing>
    static Step DisplayRecord(HostSession& s, const char* name) {
        return Exchange<Operation, Record, Throws, FillsNothing, true>(s, name);
    }

    // No record is passed, so only the outcome and the exceptions are judged.
    template <auto Operation, class Record, class Throws, bool FillsNothing>
    static Step Display(HostSession& s, const char* name) {
        Step step{name};
        const std::uint32_t adapter = s.AdapterIndex();
        const std::uint32_t display = s.DisplayId();
        Run(step, Throws::allowed, [&] { return (s.wrapper_.*Operation)(adapter, display); });
        return step;
    }

// Turns one table entry into a Row. The shape argument names one of the runner templates above, so
// a new shape in the table needs a runner of the same name. An out argument written exactly as ()
// makes FillsNothing true, which has Check demand an unchanged record even after success.
#define VORKAL_OPERATION(name, shape, Record, needs, cName, in, out, reads, writes, throws, argument, doc)             \
    {#name, [](HostSession& s) {                                                                                       \
         return shape<&Wrapper::name, Record, ThrowsList<VORKAL_SOAK_TYPES throws>, std::string_view(#out) == "()">(   \
             s, #name);                                                                                                \
     }},
// Strips the parentheses from a throws list: placed before (A, B) it leaves A, B as template
// arguments, and before () it leaves none.
#define VORKAL_SOAK_TYPES(...) __VA_ARGS__
    // The order of the included table matters: ListAdapters and ListDisplays take rows 0 and 1 by
    // position, and Next treats every row from 2 on as an ordinary operation.
    static constexpr Row kRows[] = {
#include "wrapper/Operations.inc"
    };
#undef VORKAL_SOAK_TYPES
#undef VORKAL_OPERATION
};

Step HostSession::Open() {
    Step step{"InitializeVorkalLibraryHandle"};
    // A false result is an accepted ending here; only an exception counts as a violation.
    Run(step, {}, [&] { return wrapper_.InitializeVorkalLibraryHandle(); });
    return step;
}

Step HostSession::Close() {
    Step step = ValueStep("CloseVorkalLibraryHandle", {}, [&] { wrapper_.CloseVorkalLibraryHandle(); });
    // The inventory is forgotten even when closing threw, since Run has caught the exception by
    // then. Later draws act as if nothing had been listed.
    adapterCount_ = 0;
    targetIds_.clear();
    return step;
}

Step HostSession::ListAdapters() {
    return Operations::kRows[0].run(*this);
}
Step HostSession::ListDisplays() {
    return Operations::kRows[1].run(*this);
}

Step HostSession::Next() {
    // The inventories come round about once in eight calls; the other operations evenly.
    if (draws_.OneIn(8)) {
        return draws_.OneIn(2) ? ListAdapters() : ListDisplays();
    }
    const auto& rows = Operations::kRows;
    // Skips the two listings, which have their own share above. With 20 rows, Below(18) gives 0 to
    // 17 and so picks rows 2 to 19; the table needs more than two rows for this.
    const std::uint32_t pick = 2 + draws_.Below(static_cast<std::uint32_t>(std::size(rows) - 2));
    return rows[pick].run(*this);
}

// Reads the names from the same table the runners come from, in its order, so the list cannot
// drift from what Next can pick.
std::vector<std::string> HostSession::OperationNames() {
    std::vector<std::string> names;
    for (const Operations::Row& row : Operations::kRows) {
        names.emplace_back(row.name);
    }
    return names;
}

} // namespace SupportTests
