// The names of the vendor's result codes, for people reading a code: the report and vorkalctl's
// messages show "0x40000001 (VKL_RESULT_ERROR_NOT_LOADED)" from this one table. A code the vendor
// library makes up on its own has no name here.
#pragma once

#include <cstdio>
#include <string>

#include "vendor/VorkalLib.h"

namespace VorkalApi {

struct ResultName {
    _vkl_result_t code;
    const char* name;
};

#define VKL_RESULT_NAME_ROW(code)                                                                                      \
    ResultName {                                                                                                       \
        code, #code                                                                                                    \
    }
inline constexpr ResultName kResultNames[] = {
    VKL_RESULT_NAME_ROW(VKL_RESULT_SUCCESS),
    VKL_RESULT_NAME_ROW(VKL_RESULT_ERROR_NOT_LOADED),
    VKL_RESULT_NAME_ROW(VKL_RESULT_ERROR_OUT_OF_MEMORY),
    VKL_RESULT_NAME_ROW(VKL_RESULT_ERROR_NO_ADAPTER),
    VKL_RESULT_NAME_ROW(VKL_RESULT_ERROR_UNSUPPORTED_VERSION),
    VKL_RESULT_NAME_ROW(VKL_RESULT_ERROR_NULL_API_HANDLE),
    VKL_RESULT_NAME_ROW(VKL_RESULT_ERROR_LOAD_FAILED),
    VKL_RESULT_NAME_ROW(VKL_RESULT_ERROR_UNKNOWN),
    VKL_RESULT_NAME_ROW(VKL_RESULT_ERROR_INVALID_REQUEST),
};
#undef VKL_RESULT_NAME_ROW

// The code's name, or null when the library has none for it.
constexpr const char* ResultCodeName(_vkl_result_t code) {
    for (const ResultName& row : kResultNames) {
        if (row.code == code) {
            return row.name;
        }
    }
    return nullptr;
}

// "0x40000001 (VKL_RESULT_ERROR_NOT_LOADED)", or "0x40000010" for a code without a name.
inline std::string DescribeResult(_vkl_result_t code) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(code));
    const char* name = ResultCodeName(code);
    return name != nullptr ? std::string(hex) + " (" + name + ")" : std::string(hex);
}

} // namespace VorkalApi
