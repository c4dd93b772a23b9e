// The out-of-line members of the public video records: the range exception's constructor and
// destructor live here so its type information is the library's own, one for every host.
#include "video/VideoSettings.h"

namespace VorkalApi {

VideoRangeException::VideoRangeException() : std::invalid_argument("Max value is smaller than Min value") {}

VideoRangeException::~VideoRangeException() = default;

} // namespace VorkalApi
