#include "RoundTrip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string_view>

#include "platform/Platform.h"
#include "recorder/RecorderVariables.h"

namespace ReportTests {
namespace {

// The unsigned parameters convert bools and plain integers before they reach snprintf, so a format
// may use only unsigned int conversions such as %u and %X, five at most. Values the format doesn't
// name are ignored, and text beyond 159 characters is cut.
std::string Line(const char* format, unsigned a = 0, unsigned b = 0, unsigned c = 0, unsigned d = 0, unsigned e = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c, d, e);
    return text;
}

std::set<std::uint64_t> Addresses(const std::vector<SupportTests::JournalEntry>& journal) {
    std::set<std::uint64_t> addresses;
    for (const SupportTests::JournalEntry& entry : journal) {
        for (const SupportTests::JournalArg& arg : entry.args) {
            if (arg.kind == SupportTests::JournalArg::Kind::Address && arg.value != 0) {
                addresses.insert(arg.value);
            }
        }
        for (const SupportTests::JournalRecord& record : entry.records) {
            addresses.insert(record.address);
        }
    }
    return addresses;
}

// Pairs addresses of two journals, refusing a pairing that is not one to one.
class Correspondence {
public:
    // Two nulls pair with each other, a null with anything else never. emplace keeps an existing
    // entry, so the lookups return the first partner: after Pair(0x10, 0x20), Pair(0x10, 0x30)
    // fails on the forward map and Pair(0x11, 0x20) on the backward one. A refused pair can leave
    // one half in the maps, so a caller must stop at the first false, as CompareJournals does.
    bool Pair(std::uint64_t a, std::uint64_t b) {
        if ((a == 0) != (b == 0)) {
            return false;
        }
        const auto forward = forward_.emplace(a, b).first;
        const auto backward = backward_.emplace(b, a).first;
        return forward->second == b && backward->second == a;
    }

private:
    std::map<std::uint64_t, std::uint64_t> forward_;
    std::map<std::uint64_t, std::uint64_t> backward_;
};

std::set<std::uint64_t> RecordAddresses(const SupportTests::JournalEntry& entry) {
    std::set<std::uint64_t> addresses;
    for (const SupportTests::JournalRecord& record : entry.records) {
        addresses.insert(record.address);
    }
    return addresses;
}

// Buffers are the caller's memory of one call (the allocator may hand the same address to two
// calls), so they pair within a call; handles, and any other address, pair across the journal.
struct Pairing {
    // The references borrow from CompareJournals and must outlive this object: the address sets
    // cover whole journals and `handles` carries over from call to call, while the two buffer sets
    // and `buffers` start anew with each call.
    const std::set<std::uint64_t>& addressesA;
    const std::set<std::uint64_t>& addressesB;
    std::set<std::uint64_t> buffersA;
    std::set<std::uint64_t> buffersB;
    Correspondence& handles;
    Correspondence buffers;

    bool Pair(std::uint64_t a, std::uint64_t b) {
        // A buffer on one side must meet a buffer on the other; a buffer against a handle is a
        // difference, even if neither was seen before.
        if (buffersA.contains(a) || buffersB.contains(b)) {
            return buffersA.contains(a) && buffersB.contains(b) && buffers.Pair(a, b);
        }
        return handles.Pair(a, b);
    }
    // For words found in record bytes, which may be plain data: both must be known addresses of
    // their own journal before they're paired, otherwise two differing numbers would pass as a new
    // pair.
    bool PairWord(std::uint64_t a, std::uint64_t b) {
        return addressesA.contains(a) && addressesB.contains(b) && Pair(a, b);
    }
};

std::string CompareBytes(const SupportTests::Bytes& a, const SupportTests::Bytes& b, Pairing& pairing) {
    if (a.size() != b.size()) {
        return "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    }
    for (std::size_t word = 0; word < a.size(); word += 8) {
        const std::size_t end = std::min(word + 8, a.size());
        if (std::equal(a.begin() + static_cast<std::ptrdiff_t>(word), a.begin() + static_cast<std::ptrdiff_t>(end),
                       b.begin() + static_cast<std::ptrdiff_t>(word))) {
            continue;
        }
        if (end - word != 8 || !pairing.PairWord(SupportTests::ReadU64(a, word), SupportTests::ReadU64(b, word))) {
            return "bytes at offset " + std::to_string(word);
        }
    }
    return "";
}

} // namespace

namespace {

using namespace VorkalApi;

// Carries a record type as a function argument, so that overloads of Requests can be picked by
// record while the operation is still given explicitly; function templates can't be partially
// specialised.
template <class T>
struct Tag {};

// The requests the read commands send, per record: each on/off power feature, each video
// feature alone (with super resolution and the end marker); any other the default request.
template <auto Operation, class Record>
std::vector<Record> Requests(Tag<Record>) {
    return {Record{}};
}
template <auto Operation>
std::vector<PowerSettingsRequest> Requests(Tag<PowerSettingsRequest>) {
    std::vector<PowerSettingsRequest> requests;
    for (const auto feature :
         {VKL_POWER_OPTIMIZATION_FLAG_FBC, VKL_POWER_OPTIMIZATION_FLAG_PSR, VKL_POWER_OPTIMIZATION_FLAG_LRR}) {
        requests.emplace_back().Setting = feature;
    }
    return requests;
}
template <auto Operation>
std::vector<VideoSettingsRequest> Requests(Tag<VideoSettingsRequest>) {
    // Starts with one default request, which is all that other operations on this record get.
    // GetSetVideoSetting gets nine: the default, then settings 1 to 8.
    std::vector<VideoSettingsRequest> requests(1);
    if (Operation == &Wrapper::GetSetVideoSetting) {
        for (int feature = 1; feature <= 8; ++feature) {
            requests.emplace_back().Setting = static_cast<vkl_video_processing_feature_t>(feature);
        }
    }
    return requests;
}

// What a read gave back, per record.
std::string Describe(const PowerOptimizationSettings& caps) {
    // Line takes five values at most, so the sixth needs a second call.
    return Line(" %u%u%u%u%u", caps.Fbc, caps.Psr, caps.Dpst, caps.Lrr, caps.Lace) + Line("%u", caps.Drrs);
}
std::string Describe(const PowerSettingsRequest& r) {
    return Line(" %u: %u", static_cast<unsigned>(r.Setting), r.Enable);
}
std::string Describe(const DpstSettingRequest& r) {
    const DpstInfo& i = r.DpstInfo;
    return Line(" %u level %u of %u..%u", r.DpstEnable, i.Level, i.MinLevel, i.MaxLevel) +
           Line(" epsm %u/%u opst %u", i.EpsmSupported, i.EpsmEnable, i.OpstSupported);
}
std::string Describe(const LaceSettingRequest& r) {
    return Line(" %u", r.Enable);
}
std::string Describe(const VideoSettingsRequest& r) {
    return Line(" %u: sharpness %u/%u nr %u", static_cast<unsigned>(r.Setting), r.Sharpness.Enable, r.Sharpness.Value,
                r.NoiseReduction.Level) +
           Line(" tcc %u/%u scc %u skin %u", r.TotalColorCorrection.Red, r.TotalColorCorrection.Magenta,
                r.StandardColorCorrection.Enable, r.SkinToneEnhancement.Value);
}
std::string Describe(const DisplayScalingValues& r) {
    return Line(" %X %u %ux%u", static_cast<unsigned>(r.ScalingType), r.Enable, r.CustomScalingX, r.CustomScalingY);
}
std::string Describe(const OverrideOutputFormatValues& r) {
    return Line(" %X %X %X %X", static_cast<unsigned>(r.SupportedBPC), static_cast<unsigned>(r.SupportedEncoding),
                static_cast<unsigned>(r.OutputBPC), static_cast<unsigned>(r.OutputEncoding));
}
// Overload resolution prefers the exact non-template versions above, so this serves records
// without one; their line still shows the name and whether the call succeeded.
template <class Record>
std::string Describe(const Record&) {
    return "";
}

// Where one read is made: on an adapter, or on one of its displays.
struct At {
    Wrapper& wrapper;
    std::vector<std::string>& out;
    std::uint32_t adapterIndex;
    const GfxDisplay* display; // null for the adapter itself
};

// One reader per shape of the operations table; `Reads`: the operation fills something in.
template <auto Operation, class Record, bool Reads>
void ReadList(At&, const char*) {} // the inventories come first, on their own

template <auto Operation, class Record, bool Reads>
void ReadAdapterValue(At& at, const char* name) {
    // ReadAt also runs for each display, so without this test an adapter's value would be read
    // again for every display it has.
    if (at.display == nullptr) {
        at.out.push_back(name + Describe((at.wrapper.*Operation)(at.adapterIndex)));
    }
}

template <auto Operation, class Record, bool Reads>
void ReadAdapterRecord(At& at, const char* name) {
    if (at.display != nullptr || !Reads) {
        return;
    }
    // Each request is copied into `record`, which the operation fills in place. Describe must
    // therefore run after the call, and it runs for a failed call too, so what a failure leaves in
    // the record is part of the line.
    for (Record record : Requests<Operation>(Tag<Record>{})) {
        const bool ok = (at.wrapper.*Operation)(at.adapterIndex, record);
        at.out.push_back(name + Line(" %u", ok) + Describe(record));
    }
}

template <auto Operation, class Record, bool Reads>
void ReadDisplayRecord(At& at, const char* name) {
    if (at.display == nullptr || !Reads) {
        return;
    }
    for (Record record : Requests<Operation>(Tag<Record>{})) {
        const bool ok = (at.wrapper.*Operation)(at.adapterIndex, at.display->TargetId, record);
        at.out.push_back(name + Line(" %u/%u", at.display->TargetId, ok) + Describe(record));
    }
}

template <auto Operation, class Record, bool Reads>
void ReadDisplay(At&, const char*) {} // a display alone is only ever changed

// Every read of the operations table at one place, in the table's order.
void ReadAt(At at) {
// The row's shape is pasted onto Read to choose the reader, so a new shape needs a reader of that
// name. The `out` column is compared as text: a row with shape DisplayRecord and out `()` becomes
// ReadDisplayRecord with Reads false, which returns at once. The empty list must be written
// without a space, since `( )` would count as filling something in.
#define VORKAL_OPERATION(name, shape, Record, needs, cName, in, out, reads, writes, throws, argument, doc)             \
    Read##shape<&Wrapper::name, Record, std::string_view(#out) != "()">(at, #name);
#include "wrapper/Operations.inc"
#undef VORKAL_OPERATION
}

} // namespace

std::vector<std::string> ReadEverything(VorkalApi::Wrapper& wrapper) {
    std::vector<std::string> out;
    // A failed open still gives one line, so the result differs from that of a walk that opened
    // but found no adapters.
    if (!wrapper.InitializeVorkalLibraryHandle()) {
        out.push_back("InitializeVorkalLibraryHandle false");
        return out;
    }
    const std::vector<VorkalApi::GfxAdapter> adapters = wrapper.GetAdaptersInfo();
    const std::vector<VorkalApi::GfxDisplay> displays = wrapper.GetDisplaysInfo();
    for (const VorkalApi::GfxAdapter& a : adapters) {
        // A missing name or driver version shows as "-", which keeps it apart from an empty one.
        out.push_back(
            Line("adapter %u id %X-%X pci %X:%X", a.AdapterIndex, a.AdapterId.HighPart, a.AdapterId.LowPart, a.VendorId,
                 a.DeviceId) +
            Line(" rev %u graphics %u flags %X ", a.RevisionId, a.IsGraphicsDevice, a.SupportedSubfunctionFlags) +
            Platform::Utf16ToUtf8(a.Name.value_or(u"-")) + " " + Platform::Utf16ToUtf8(a.DriverVersion.value_or(u"-")));
    }
    for (const VorkalApi::GfxDisplay& d : displays) {
        out.push_back(Line("display %u/%u output %u active %u attached %u", d.AdapterIndex, d.TargetId,
                           d.DisplayOutputType, d.IsDisplayActive, d.IsDisplayAttached));
    }
    for (const VorkalApi::GfxAdapter& a : adapters) {
        ReadAt({wrapper, out, a.AdapterIndex, nullptr});
        for (const VorkalApi::GfxDisplay& d : displays) {
            if (d.AdapterIndex == a.AdapterIndex) {
                // The display pointer refers into `displays`, which stays unchanged until the walk
                // ends.
                ReadAt({wrapper, out, a.AdapterIndex, &d});
            }
        }
    }
    wrapper.CloseVorkalLibraryHandle();
    return out;
}

std::string CompareJournals(const std::vector<SupportTests::JournalEntry>& a,
                            const std::vector<SupportTests::JournalEntry>& b) {
    const std::set<std::uint64_t> addressesA = Addresses(a);
    const std::set<std::uint64_t> addressesB = Addresses(b);
    Correspondence handles;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i >= a.size() || i >= b.size()) {
            return "call " + std::to_string(i) + ": one journal ends (" + std::to_string(a.size()) + " and " +
                   std::to_string(b.size()) + " calls)";
        }
        const SupportTests::JournalEntry& x = a[i];
        const SupportTests::JournalEntry& y = b[i];
        const std::string at = "call " + std::to_string(i) + " (" + x.function + "): ";
        Pairing pairs{addressesA, addressesB, RecordAddresses(x), RecordAddresses(y), handles, {}};
        if (x.function != y.function || x.result != y.result || x.fault != y.fault) {
            return at + "function, result or fault differ: " + y.function + " " + std::to_string(x.result) + " " +
                   std::to_string(y.result);
        }
        if (x.args.size() != y.args.size() || x.records.size() != y.records.size()) {
            return at + "argument or record count differs";
        }
        for (std::size_t k = 0; k < x.args.size(); ++k) {
            const SupportTests::JournalArg& p = x.args[k];
            const SupportTests::JournalArg& q = y.args[k];
            const bool same = p.kind == SupportTests::JournalArg::Kind::Address
                                  ? pairs.Pair(p.value, q.value)
                                  : p.value == q.value && p.bytes == q.bytes;
            if (p.name != q.name || p.kind != q.kind || !same) {
                return at + "argument " + p.name + " differs";
            }
        }
        for (std::size_t k = 0; k < x.records.size(); ++k) {
            const SupportTests::JournalRecord& p = x.records[k];
            const SupportTests::JournalRecord& q = y.records[k];
            if (p.path != q.path || !pairs.Pair(p.address, q.address)) {
                return at + "record " + p.path + " is at another place";
            }
            for (const auto& [name, mine, theirs] :
                 {std::tuple{"received", &p.received, &q.received}, std::tuple{"answered", &p.answered, &q.answered}}) {
                if (const std::string differ = CompareBytes(*mine, *theirs, pairs); !differ.empty()) {
                    return at + p.path + " " + name + ": " + differ;
                }
            }
        }
    }
    return "";
}

std::vector<std::string> LogTexts(const std::vector<SupportTests::LogLine>& lines) {
    std::vector<std::string> texts;
    for (const SupportTests::LogLine& line : lines) {
        texts.push_back(line.kind + ": " + line.message);
    }
    return texts;
}

void SetRecorderEnvironment(const std::string& vendorLibrary, const std::string& output, bool redact) {
    // A failed ASSERT_TRUE leaves only this function, not the calling test, and the variables
    // after it stay unset.
    ASSERT_TRUE(Platform::SetEnvironmentValue(VKLREC_VENDOR_LIBRARY_VARIABLE, Platform::Utf8ToUtf16(vendorLibrary)));
    ASSERT_TRUE(Platform::SetEnvironmentValue(VKLREC_OUTPUT_VARIABLE, Platform::Utf8ToUtf16(output)));
    // Written in both cases, so an earlier call that asked for redaction doesn't carry over.
    ASSERT_TRUE(Platform::SetEnvironmentValue(VKLREC_REDACT_VARIABLE, redact ? u"1" : u"0"));
}

std::string ReadText(const std::string& path) {
    return SupportTests::ReadFileBytes(std::filesystem::path(Platform::Utf8ToUtf16(path)));
}

} // namespace ReportTests
