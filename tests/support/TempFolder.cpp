#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <random>
#include <system_error>

namespace SupportTests {

TempFolder::TempFolder() {
    std::random_device random;
    path_ =
        std::filesystem::temp_directory_path() / ("vorkal-test-" + std::to_string(random()) + std::to_string(random()));
    std::error_code error;
    if (!std::filesystem::create_directories(path_, error)) {
        ADD_FAILURE() << "cannot create the folder " << path_ << ": " << error.message();
    }
}

TempFolder::~TempFolder() {
    std::error_code ignored; // a file still open on Windows stays behind; nothing to fail for
    std::filesystem::remove_all(path_, ignored);
}

} // namespace SupportTests
