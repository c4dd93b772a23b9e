// A folder of the test's own under the system's temporary folder, removed with everything in
// it when the object goes. Not copyable.
#pragma once

#include <filesystem>
#include <string>

namespace SupportTests {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace SupportTests
