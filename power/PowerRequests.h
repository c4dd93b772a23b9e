// Public request records of the power-feature operations. Each is an in/out record: the caller
// says whether to read or change, the operation fills the read values in. A failing read
// leaves the record as it was.
#pragma once

#include <cstdint>

#include "wrapper/PowerTypes.h"

namespace VorkalApi {

// One on/off power feature (FBC, PSR or LRR) for one power source and plan.
struct PowerSettingsRequest {
    bool IsSet = false;
    vkl_power_optimization_flag_t Setting = VKL_POWER_OPTIMIZATION_FLAG_FBC;
    vkl_power_source_t PowerSource = VKL_POWER_SOURCE_AC;
    vkl_power_optimization_plan_t PowerPlan = VKL_POWER_OPTIMIZATION_PLAN_BALANCED;
    // In for a change; out for a read, ORed into the value the caller passes.
    bool Enable = false;
};

enum DpstRequestType : std::int32_t {
    GetAll = 0,   // fill DpstEnable and DpstInfo
    SetDpst = 1,  // switch display power saving from DpstEnable
    SetEpsm = 2,  // switch EPSM from DpstInfo.EpsmEnable
    SetLevel = 3, // set the level from DpstInfo.Level, moved into the display's range
};

// Display power saving values of one display. A read fills all six; a change takes Level
// (SetLevel, moved into the display's range) or EpsmEnable (SetEpsm) only.
struct DpstInfo {
    std::uint32_t MinLevel = 0;
    std::uint32_t MaxLevel = 0;
    std::uint32_t Level = 0;
    bool EpsmSupported = false;
    bool EpsmEnable = false;
    bool OpstSupported = false;
};

// Display power saving for one power source and plan; RequestType says what is read or changed.
struct DpstSettingRequest {
    DpstRequestType RequestType = GetAll;
    vkl_power_source_t PowerSource = VKL_POWER_SOURCE_AC;
    vkl_power_optimization_plan_t PowerPlan = VKL_POWER_OPTIMIZATION_PLAN_BALANCED;
    bool DpstEnable = false;
    VorkalApi::DpstInfo DpstInfo; // qualified: the field has the name of its type
};

// Local adaptive contrast on or off.
struct LaceSettingRequest {
    bool IsSet = false;
    // In for a change; out for a read, ORed into the value the caller passes.
    bool Enable = false;
};

} // namespace VorkalApi
