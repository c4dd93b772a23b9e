/*
 * Plays a host program that calls the wrapper at random and checks what each call does to the
 * caller's data. HostSession::Next picks an operation; its function draws a request from draws_,
 * copies it, makes the call through Run and compares the request with the copy. The result is a
 * Step holding the operation's name, its outcome and the first broken rule, if there was one.
 * Adapter count and display ids remembered from the last inventories steer later draws towards
 * indexes that exist, and Close forgets them. Since all randomness comes from draws_, adding,
 * dropping or reordering a draw changes everything drawn after it.
 */
#include "HostSession.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <tuple>

namespace Soak {

using namespace VorkalApi;

namespace {

// Floats compared by their bits, so a value that is not a number equals itself.
std::uint32_t Bits(float value) {
    // Copying the bits also makes 0.0f and -0.0f differ, so a change of sign alone counts as a
    // changed record.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Each Fields overload lists the members that Same compares; a member left out here could change
// without being noticed. The tuple holds references, so it must not outlive the record.
auto Fields(const PowerSettingsRequest& r) {
    return std::tie(r.IsSet, r.Setting, r.PowerSource, r.PowerPlan, r.Enable);
}
// Flattens the nested DpstInfo, so that a change to one of its members counts as a change to the
// request.
auto Fields(const DpstSettingRequest& r) {
    const DpstInfo& i = r.DpstInfo;
    return std::make_tuple(r.RequestType, r.PowerSource, r.PowerPlan, r.DpstEnable, i.MinLevel, i.MaxLevel, i.Level,
                           i.EpsmSupported, i.EpsmEnable, i.OpstSupported);
}
auto Fields(const LaceSettingRequest& r) {
    return std::tie(r.IsSet, r.Enable);
}
auto Fields(const DisplayScalingValues& r) {
    return std::tie(r.ScalingType, r.Enable, r.CustomScalingX, r.CustomScalingY, r.HardwareModeSet);
}
auto Fields(const OverrideOutputFormatValues& r) {
    return std::tie(r.SupportedBPC, r.SupportedEncoding, r.OutputBPC, r.OutputEncoding);
}
auto Fields(const FilmModeDetectionValues& r) {
    return std::tie(r.Enable);
}
auto Fields(const NoiseReductionValues& r) {
    return std::tie(r.Enable, r.AutoDetect, r.Level);
}
auto Fields(const SharpnessValues& r) {
    return std::tie(r.Enable, r.Value);
}
auto Fields(const AdaptiveContrastEnhancementValues& r) {
    return std::tie(r.Enable, r.Coexistence, r.Value);
}
auto Fields(const StandardColorCorrectionValues& r) {
    // Bits returns temporaries, which std::tie cannot bind to, hence a tuple of values here.
    return std::make_tuple(r.Enable, Bits(r.Brightness), Bits(r.Contrast), Bits(r.Hue), Bits(r.Saturation));
}
auto Fields(const TotalColorCorrectionValues& r) {
    return std::tie(r.Enable, r.Red, r.Green, r.Blue, r.Cyan, r.Magenta, r.Yellow);
}
auto Fields(const SkinToneEnhancementValues& r) {
    return std::tie(r.Enable, r.Value);
}

// Works for each record type that has a Fields overload; a new record needs one before it can be
// compared.
template <class T>
bool Same(const T& a, const T& b) {
    return Fields(a) == Fields(b);
}

// The video request's value records, each with the feature number that visits it.
constexpr std::int32_t kNone = -1000;   // no value record may change
constexpr std::int32_t kTotalColor = 6; // a set may put defaults into its record
constexpr std::int32_t kAny = 1000;     // every value record may change

// True if the two requests agree everywhere but in the record whose feature number is
// `changeable`. With 1, for example, the noise reduction values may differ and the other six
// records must match. A number without a record, such as 4 or kNone, excuses nothing. IsSet and
// Setting must match in every case, even with kAny.
bool SameExcept(const VideoSettingsRequest& a, const VideoSettingsRequest& b, std::int32_t changeable) {
    if (changeable == kAny) {
        return a.IsSet == b.IsSet && a.Setting == b.Setting;
    }
    const bool same[] = {
        Same(a.FilmModeDetection, b.FilmModeDetection) || changeable == 0,
        Same(a.NoiseReduction, b.NoiseReduction) || changeable == 1,
        Same(a.Sharpness, b.Sharpness) || changeable == 2,
        Same(a.AdaptiveContrastEnhancement, b.AdaptiveContrastEnhancement) || changeable == 3,
        Same(a.StandardColorCorrection, b.StandardColorCorrection) || changeable == 5,
        Same(a.TotalColorCorrection, b.TotalColorCorrection) || changeable == 6,
        Same(a.SkinToneEnhancement, b.SkinToneEnhancement) || changeable == 7,
    };
    bool all = a.IsSet == b.IsSet && a.Setting == b.Setting;
    for (const bool one : same) {
        all = all && one;
    }
    return all;
}

// The exceptions an operation may end with without breaking a rule. The order matters to callers
// that write {true, false} or {false, true}: range first, then bad_alloc. An empty {} permits
// neither.
struct Allowed {
    bool range = false;
    bool badAlloc = false;
};

// Runs one call and records how it ended; an exception the operation may not raise is a
// violation.
template <class Call>
void Run(Step& step, Allowed allowed, Call&& call) {
    // std::bad_alloc derives from std::exception, so its handler has to come before the general
    // one or it would never be reached.
    try {
        step.outcome = call() ? Outcome::True : Outcome::False;
    } catch (const VideoRangeException&) {
        // The outcome is recorded whether or not the exception is allowed, so the checks after Run
        // see that the call did not succeed.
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

// Records a broken rule only if none is noted yet, so an unexpected exception reported by Run is
// not replaced by the changed record it may have left behind.
void Keep(Step& step, bool kept, const char* what) {
    if (!kept && step.violation.empty()) {
        step.violation = what;
    }
}

} // namespace

std::uint64_t HostDraws::Next() {
    // The state moves only by this addition, which wraps around harmlessly in unsigned arithmetic;
    // the mixing below shapes the result and never feeds back. The same starting state therefore
    // gives the same sequence.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Three draws in ten give a NaN or an infinity. The rest are half steps from -100 to 100: a draw
// of 0 gives -100, 250 gives 25 and 400 gives 100. The cast to a signed type comes before the
// subtraction, as an unsigned 0 - 200 would wrap to a huge number.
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

// Mostly an index near the known range: with a count of 2 the draw gives 0 to 3, of which 2 and 3
// lie past the end. Before any inventory, or after Close, the count of 0 still leaves 0 and 1 to
// try.
std::uint32_t HostSession::AdapterIndex() {
    if (draws_.OneIn(10)) {
        return draws_.OneIn(2) ? 0xFFFFFFFFu : draws_.U32();
    }
    return draws_.Below(adapterCount_ + 2); // one past the end, and beyond, too
}

// Half the time a target id from the last display inventory, if it found one; otherwise usually 0
// to 6, and now and then any 32-bit value. The test for an empty list comes first, so that no
// element is picked from an empty vector.
std::uint32_t HostSession::DisplayId() {
    if (!targetIds_.empty() && draws_.OneIn(2)) {
        return targetIds_[draws_.Below(static_cast<std::uint32_t>(targetIds_.size()))];
    }
    return draws_.OneIn(8) ? draws_.U32() : draws_.Below(7);
}

// The public operations, each drawing its request and holding the rules of its record.
struct Operations {
    using Runner = Step (*)(HostSession& session);
    // The name repeats the one the runner puts into its Step, so the two have to be changed
    // together.
    struct Row {
        const char* name;
        Runner run;
    };

    // One draw in five is any 32-bit value; the others come evenly from the list, so repeating a
    // value makes it likelier. The list must not be empty.
    static std::uint32_t Pick(HostDraws& draws, std::initializer_list<std::uint32_t> usual) {
        return draws.OneIn(5) ? draws.U32() : *(usual.begin() + draws.Below(static_cast<std::uint32_t>(usual.size())));
    }

    static Step Adapters(HostSession& s) {
        Step step{"GetAdaptersInfo"};
        Run(step, {}, [&] {
            const std::vector<GfxAdapter> adapters = s.wrapper_.GetAdaptersInfo();
            // The count is the last entry's index plus one, not the number of entries: a list
            // ending with index 3 gives 4, even if indexes are missing before it. If the call
            // throws, the previous count stays.
            s.adapterCount_ = adapters.empty() ? 0 : adapters.back().AdapterIndex + 1;
            return true;
        });
        // The call returns a list and not a success flag, so a normal end becomes Value; an
        // outcome set by an exception is kept.
        step.outcome = step.outcome == Outcome::True ? Outcome::Value : step.outcome;
        return step;
    }

    static Step Displays(HostSession& s) {
        Step step{"GetDisplaysInfo"};
        Run(step, {}, [&] {
            // Cleared before the call, so a call that throws leaves no ids of an earlier inventory
            // behind.
            s.targetIds_.clear();
            for (const GfxDisplay& display : s.wrapper_.GetDisplaysInfo()) {
                s.targetIds_.push_back(display.TargetId);
            }
            return true;
        });
        step.outcome = step.outcome == Outcome::True ? Outcome::Value : step.outcome;
        return step;
    }

    static Step PowerCaps(HostSession& s) {
        Step step{"GetPowerOptimizationCaps"};
        Run(step, {}, [&] {
            s.wrapper_.GetPowerOptimizationCaps(s.AdapterIndex());
            return true;
        });
        step.outcome = step.outcome == Outcome::True ? Outcome::Value : step.outcome;
        return step;
    }

    static Step PowerSetting(HostSession& s) {
        Step step{"GetSetPowerOptimizationSetting"};
        HostDraws& d = s.draws_;
        PowerSettingsRequest request;
        request.IsSet = d.OneIn(2);
        // 1, 2 and 8 stand twice among the ten entries, so each is drawn twice as often as 4, 16,
        // 0 or 0x80000000.
        request.Setting = static_cast<vkl_power_optimization_flag_t>(Pick(d, {1, 2, 8, 1, 2, 8, 4, 16, 0, 0x80000000}));
        request.PowerSource = static_cast<vkl_power_source_t>(Pick(d, {0, 1, 2}));
        request.PowerPlan = static_cast<vkl_power_optimization_plan_t>(Pick(d, {0, 1, 2, 3}));
        request.Enable = d.OneIn(2);
        // The request ends with this function, so the step carries the drawn setting, and whether
        // it is one other than 1, 2 or 8, to whoever judges the step later.
        step.powerSetting = static_cast<std::int32_t>(request.Setting);
        step.invalidPowerSetting = request.Setting != 1 && request.Setting != 2 && request.Setting != 8;
        const std::uint32_t adapter = s.AdapterIndex();
        const PowerSettingsRequest before = request;
        Run(step, {}, [&] { return s.wrapper_.GetSetPowerOptimizationSetting(adapter, request); });
        // Only a successful read may write to the request. A False result and an exception both
        // count as failure here.
        if (request.IsSet || step.outcome != Outcome::True) {
            Keep(step, Same(before, request), "a set or a failed read changed the request");
        }
        return step;
    }

    static Step Dpst(HostSession& s) {
        Step step{"GetSetDpst"};
        HostDraws& d = s.draws_;
        DpstSettingRequest request;
        request.RequestType = static_cast<DpstRequestType>(Pick(d, {0, 1, 2, 3, 0, 3, 7}));
        request.PowerSource = static_cast<vkl_power_source_t>(Pick(d, {0, 1}));
        request.PowerPlan = static_cast<vkl_power_optimization_plan_t>(Pick(d, {0, 1, 2}));
        request.DpstEnable = d.OneIn(2);
        request.DpstInfo.Level = d.OneIn(3) ? d.U32() : d.Below(300);
        request.DpstInfo.EpsmEnable = d.OneIn(2);
        const std::uint32_t adapter = s.AdapterIndex();
        const DpstSettingRequest before = request;
        Run(step, {}, [&] { return s.wrapper_.GetSetDpst(adapter, request); });
        // GetAll is the one request type treated as a read; with every other type, including
        // out-of-range ones such as 7, the request must come back unchanged.
        if (request.RequestType != GetAll || step.outcome != Outcome::True) {
            Keep(step, Same(before, request), "a set or a failed read changed the request");
        }
        return step;
    }

    static Step Lace(HostSession& s) {
        Step step{"GetSetLace"};
        LaceSettingRequest request;
        request.IsSet = s.draws_.OneIn(2);
        request.Enable = s.draws_.OneIn(2);
        const std::uint32_t adapter = s.AdapterIndex();
        const LaceSettingRequest before = request;
        // Running out of memory is an accepted end for this operation, while a range exception is
        // not.
        Run(step, {false, true}, [&] { return s.wrapper_.GetSetLace(adapter, request); });
        if (request.IsSet || step.outcome != Outcome::True) {
            Keep(step, Same(before, request), "a set or a failed read changed the request");
        }
        return step;
    }

    // The three scaling operations and the three output-format operations: a record in, a
    // failure (and every set) leaving it as it was.
    template <class Record, class Call>
    static Step PerDisplay(HostSession& s, const char* name, Record record, bool isSet, Call&& call) {
        // The record arrives by value, so the call works on this function's own copy, and `before`
        // keeps what was drawn. `isSet` tells whether even a successful call must leave the record
        // alone.
        Step step{name};
        const std::uint32_t adapter = s.AdapterIndex();
        const std::uint32_t display = s.DisplayId();
        const Record before = record;
        Run(step, {}, [&] { return call(adapter, display, record); });
        if (isSet || step.outcome != Outcome::True) {
            Keep(step, Same(before, record), "a set or a failed read changed the caller's record");
        }
        return step;
    }

    static DisplayScalingValues Scaling(HostDraws& d) {
        // The elements of a braced list are evaluated from left to right, so the draws happen in
        // the same order with every compiler; plain function arguments would not promise that.
        return {static_cast<ScalingRequestType>(Pick(d, {1, 2, 4, 8, 16, 16, 0x80000000})), d.OneIn(2), d.Below(300),
                d.Below(300), d.OneIn(2)};
    }
    static OverrideOutputFormatValues Format(HostDraws& d) {
        // 10 and 12 have two bits set each (2 + 8 and 4 + 8), so combined flags are tried as well
        // as single ones.
        const auto flag = [&d] { return static_cast<std::int32_t>(Pick(d, {0, 1, 2, 4, 8, 16, 10, 12})); };
        return {static_cast<OverrideOutputBPCValues>(flag()), static_cast<OverrideOutputEncodingValues>(flag()),
                static_cast<OverrideOutputBPCValues>(flag()), static_cast<OverrideOutputEncodingValues>(flag())};
    }

    static Step ScalingCaps(HostSession& s) {
        return PerDisplay(s, "GetSupportedScalingCapability", Scaling(s.draws_), false,
                          [&](std::uint32_t a, std::uint32_t d, DisplayScalingValues& r) {
                              return s.wrapper_.GetSupportedScalingCapability(a, d, r);
                          });
    }
    static Step CurrentScaling(HostSession& s) {
        return PerDisplay(s, "GetCurrentScaling", Scaling(s.draws_), false,
                          [&](std::uint32_t a, std::uint32_t d, DisplayScalingValues& r) {
                              return s.wrapper_.GetCurrentScaling(a, d, r);
                          });
    }
    static Step SetScaling(HostSession& s) {
        return PerDisplay(s, "SetCurrentScaling", Scaling(s.draws_), true,
                          [&](std::uint32_t a, std::uint32_t d, DisplayScalingValues& r) {
                              return s.wrapper_.SetCurrentScaling(a, d, r);
                          });
    }
    static Step GetFormat(HostSession& s) {
        return PerDisplay(s, "GetOverrideOutputFormat", Format(s.draws_), false,
                          [&](std::uint32_t a, std::uint32_t d, OverrideOutputFormatValues& r) {
                              return s.wrapper_.GetOverrideOutputFormat(a, d, r);
                          });
    }
    static Step SetFormat(HostSession& s) {
        return PerDisplay(s, "SetOverrideOutputFormat", Format(s.draws_), true,
                          [&](std::uint32_t a, std::uint32_t d, OverrideOutputFormatValues& r) {
                              return s.wrapper_.SetOverrideOutputFormat(a, d, r);
                          });
    }
    // Takes no record, so there is nothing to compare afterwards and only the outcome is kept.
    static Step ResetFormat(HostSession& s) {
        Step step{"ResetOverrideOutputFormat"};
        const std::uint32_t adapter = s.AdapterIndex();
        const std::uint32_t display = s.DisplayId();
        Run(step, {}, [&] { return s.wrapper_.ResetOverrideOutputFormat(adapter, display); });
        return step;
    }

    static VideoSettingsRequest Video(HostDraws& d) {
        VideoSettingsRequest r;
        r.IsSet = d.OneIn(2);
        // Five times in six the setting lies from -1 to 9, which covers each number that has a
        // value record and some that have none, such as -1, 4 and 8; otherwise it is any 32-bit
        // value.
        r.Setting = static_cast<vkl_video_processing_feature_t>(
            d.OneIn(6) ? static_cast<std::int32_t>(d.U32()) : static_cast<std::int32_t>(d.Below(11)) - 1);
        r.FilmModeDetection = {d.OneIn(2)};
        r.NoiseReduction = {d.OneIn(2), d.OneIn(2), d.OneIn(3) ? d.U32() : d.Below(300)};
        r.Sharpness = {d.OneIn(2), d.U32()};
        r.AdaptiveContrastEnhancement = {d.OneIn(2), d.OneIn(2), d.Below(300)};
        r.StandardColorCorrection = {d.OneIn(2), d.F32(), d.F32(), d.F32(), d.F32()};
        r.TotalColorCorrection = {d.OneIn(2),   d.Below(300), d.Below(300), d.Below(300),
                                  d.Below(300), d.Below(300), d.U32()};
        r.SkinToneEnhancement = {d.OneIn(2), d.U32()};
        return r;
    }

    static Step OneVideoSetting(HostSession& s) {
        Step step{"GetSetVideoSetting"};
        VideoSettingsRequest request = Video(s.draws_);
        const std::uint32_t adapter = s.AdapterIndex();
        const VideoSettingsRequest before = request;
        Run(step, {true, false}, [&] { return s.wrapper_.GetSetVideoSetting(adapter, request); });
        // Only the visited record may change: in a set only total colour correction's (its
        // defaults), in a read only after success.
        const std::int32_t visited = request.Setting;
        // A successful read with setting 2, for example, may change only the sharpness values, and
        // a set with 2 may change nothing.
        const std::int32_t changeable = request.IsSet                   ? (visited == kTotalColor ? kTotalColor : kNone)
                                        : step.outcome == Outcome::True ? visited
                                                                        : kNone;
        Keep(step, SameExcept(before, request, changeable), "a record the call may not change was changed");
        return step;
    }

    static Step AllVideoSettings(HostSession& s) {
        Step step{"GetSetAllVideoSettings"};
        VideoSettingsRequest request = Video(s.draws_);
        const std::uint32_t adapter = s.AdapterIndex();
        const VideoSettingsRequest before = request;
        Run(step, {true, false}, [&] { return s.wrapper_.GetSetAllVideoSettings(adapter, request); });
        // A read may have filled some records before it failed or threw, so after a read of any
        // outcome only IsSet and Setting are held to their old values.
        Keep(step, SameExcept(before, request, request.IsSet ? kTotalColor : kAny),
             "a set changed a record other than total colour correction's");
        return step;
    }

    // The two inventories must stay the first two rows, because Next skips them by position.
    static constexpr Row kRows[] = {
        {"GetAdaptersInfo", Adapters},
        {"GetDisplaysInfo", Displays},
        {"GetPowerOptimizationCaps", PowerCaps},
        {"GetSetPowerOptimizationSetting", PowerSetting},
        {"GetSetDpst", Dpst},
        {"GetSetLace", Lace},
        {"GetSupportedScalingCapability", ScalingCaps},
        {"GetCurrentScaling", CurrentScaling},
        {"SetCurrentScaling", SetScaling},
        {"GetOverrideOutputFormat", GetFormat},
        {"SetOverrideOutputFormat", SetFormat},
        {"ResetOverrideOutputFormat", ResetFormat},
        {"GetSetVideoSetting", OneVideoSetting},
        {"GetSetAllVideoSettings", AllVideoSettings},
    };
};

Step HostSession::Open() {
    Step step{"InitializeVorkalLibraryHandle"};
    // The call reports success itself, so True and False stand as they are, unlike in Close.
    Run(step, {}, [&] { return wrapper_.InitializeVorkalLibraryHandle(); });
    return step;
}

Step HostSession::Close() {
    Step step{"CloseVorkalLibraryHandle"};
    Run(step, {}, [&] {
        wrapper_.CloseVorkalLibraryHandle();
        return true;
    });
    step.outcome = step.outcome == Outcome::True ? Outcome::Value : step.outcome;
    // Forgotten even if closing threw, so later draws do not rely on an inventory from before the
    // close.
    adapterCount_ = 0;
    targetIds_.clear();
    return step;
}

Step HostSession::ListAdapters() {
    return Operations::Adapters(*this);
}
Step HostSession::ListDisplays() {
    return Operations::Displays(*this);
}

Step HostSession::Next() {
    // The inventories come round about once in eight calls; the other operations evenly.
    if (draws_.OneIn(8)) {
        return draws_.OneIn(2) ? ListAdapters() : ListDisplays();
    }
    const auto& rows = Operations::kRows;
    // Skips the two inventory rows, which have their own share above. With 14 rows the draw gives
    // 0 to 11 and the pick 2 to 13.
    const std::uint32_t pick = 2 + draws_.Below(static_cast<std::uint32_t>(std::size(rows) - 2));
    return rows[pick].run(*this);
}

// Names come from the table alone, so the steps of Open and Close are not among them.
std::vector<std::string> HostSession::OperationNames() {
    std::vector<std::string> names;
    for (const Operations::Row& row : Operations::kRows) {
        names.emplace_back(row.name);
    }
    return names;
}

} // namespace Soak
