// The out-of-line members of the public video records: the range exception's constructor and
// destructor live here so its type information is the library's own, one for every host. And
// the checks that the table of the features (video/Features.inc) and the public records
// (video/VideoSettings.h), both written by hand, agree.
#include "video/VideoSettings.h"

#include <cstddef>
#include <string_view>
#include <type_traits>

#include "video/Features.h"

namespace VorkalApi {

VideoRangeException::VideoRangeException() : std::invalid_argument("Max value is smaller than Min value") {}

VideoRangeException::~VideoRangeException() = default;

namespace {

#define VORKAL_VIDEO_FEATURE(number, Name, ENUMERATOR, c_name, kind)                                                   \
    static_assert(VKL_VIDEO_PROCESSING_FEATURE_##ENUMERATOR == (number),                                               \
                  #Name ": its number is not the enumerator's");                                                       \
    static_assert(std::is_same_v<decltype(VideoSettingsRequest::Name), Name##Values>,                                  \
                  #Name ": the request's member is not its value record");
#define VORKAL_VIDEO_FIELD(Feature, Field, c_field, type)                                                              \
    static_assert(std::is_same_v<decltype(Feature##Values::Field), VideoFeatures::type>,                               \
                  #Feature "." #Field ": the record's member is not of the row's type");
#define VORKAL_VIDEO_UNSERVED(number, Name, ENUMERATOR, c_name)                                                        \
    static_assert(VKL_VIDEO_PROCESSING_FEATURE_##ENUMERATOR == (number), #Name ": its number is not the "              \
                                                                               "enumerator's");
#include "video/Features.inc"

// Where a member sits in its record: a row per feature (in the request) and per field (in its
// value record), in the table's order.
struct Place {
    bool feature;             // a feature's member of the request, else a field of a feature's record
    std::string_view record;  // the feature's, or the feature whose record holds the field
    int number;               // a feature's
    VideoFeatures::Kind kind; // a feature's
    std::size_t offset;
    std::size_t size;
    std::size_t align;
    std::size_t recordSize; // of the record the member is in
};

constexpr Place kPlaces[] = {
#define VORKAL_VIDEO_FEATURE(number, Name, ENUMERATOR, c_name, kind)                                                   \
    {true,                                                                                                             \
     #Name,                                                                                                            \
     number,                                                                                                           \
     VideoFeatures::kind,                                                                                              \
     offsetof(VideoSettingsRequest, Name),                                                                             \
     sizeof(Name##Values),                                                                                             \
     alignof(Name##Values),                                                                                            \
     sizeof(VideoSettingsRequest)},
#define VORKAL_VIDEO_FIELD(Feature, Field, c_field, type)                                                              \
    {false,                                                                                                            \
     #Feature,                                                                                                         \
     0,                                                                                                                \
     VideoFeatures::Kind::Record,                                                                                      \
     offsetof(Feature##Values, Field),                                                                                 \
     sizeof(VideoFeatures::type),                                                                                      \
     alignof(VideoFeatures::type),                                                                                     \
     sizeof(Feature##Values)},
#include "video/Features.inc"
};

constexpr std::size_t AlignUp(std::size_t offset, std::size_t align) {
    return (offset + align - 1) / align * align;
}

// True when the members of one record follow each other with no member left between them.
constexpr bool Adjacent(std::size_t end, const Place& next) {
    return next.offset == AlignUp(end, next.align);
}

// The request's members after Setting are the features in the table's order, and each value
// record's members are its field rows, in order, with none left out: a member the table lacks
// would leave a gap (or an end short of the record's size).
constexpr bool TableMatchesRecords() {
    std::size_t requestEnd = offsetof(VideoSettingsRequest, Setting) + sizeof(VideoSettingsRequest::Setting);
    int lastNumber = -1;
    std::size_t fieldEnd = 0;
    std::string_view record;
    std::size_t recordSize = 0;
    std::size_t recordAlign = 1;
    int fields = -1; // of the current feature; -1 before the first
    VideoFeatures::Kind kind = VideoFeatures::Kind::Record;
    const auto recordEnds = [&] {
        return fields < 0 || (fields > 0 && AlignUp(fieldEnd, recordAlign) == recordSize &&
                              (kind != VideoFeatures::Kind::InlineFlag || fields == 1) &&
                              (kind != VideoFeatures::Kind::InlineLevel || fields == 2));
    };
    for (const Place& place : kPlaces) {
        if (place.feature) {
            if (!recordEnds() || place.number <= lastNumber || !Adjacent(requestEnd, place)) {
                return false;
            }
            lastNumber = place.number;
            requestEnd = place.offset + place.size;
            record = place.record;
            recordSize = place.size;
            recordAlign = place.align;
            kind = place.kind;
            fieldEnd = 0;
            fields = 0;
            continue;
        }
        if (fields < 0 || place.record != record || place.recordSize != recordSize || !Adjacent(fieldEnd, place)) {
            return false;
        }
        fieldEnd = place.offset + place.size;
        ++fields;
    }
    return recordEnds() && AlignUp(requestEnd, alignof(VideoSettingsRequest)) == sizeof(VideoSettingsRequest);
}

// The number of members of an aggregate of scalars and records: the most initialisers it takes.
struct AnyMember {
    template <class T>
    constexpr operator T() const; // declared only: named in unevaluated initialisers
};
template <class T, class... Members>
constexpr std::size_t MemberCount() {
    if constexpr (requires { T{Members{}..., AnyMember{}}; }) {
        return MemberCount<T, Members..., AnyMember>();
    } else {
        return sizeof...(Members);
    }
}

constexpr std::size_t FieldRows(std::string_view feature) {
    std::size_t rows = 0;
    for (const Place& place : kPlaces) {
        rows += !place.feature && place.record == feature ? 1 : 0;
    }
    return rows;
}

constexpr std::size_t FeatureRows() {
    std::size_t rows = 0;
    for (const Place& place : kPlaces) {
        rows += place.feature ? 1 : 0;
    }
    return rows;
}

// Padding between two members can hide a member the table lacks from the walk below; the count
// of members cannot.
#define VORKAL_VIDEO_FEATURE(number, Name, ENUMERATOR, c_name, kind)                                                   \
    static_assert(FieldRows(#Name) == MemberCount<Name##Values>(),                                                     \
                  #Name ": its field rows are not its value record's members");
#include "video/Features.inc"
static_assert(FeatureRows() + 2 == MemberCount<VideoSettingsRequest>(),
              "video/Features.inc: its features are not the request's members after IsSet and Setting");

static_assert(TableMatchesRecords(),
              "video/Features.inc: its features are not the request's members after Setting in order, in the "
              "vendor's numbering, or a feature's fields are not its value record's members in order (an inline "
              "feature has Enable, and Value for InlineLevel)");

} // namespace

} // namespace VorkalApi
