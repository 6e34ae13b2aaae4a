#pragma once
// Facts about the configurator program itself.

#include "config/config_templates.h"

namespace krd5::app {

// Appended to the translated main-window caption, written into templates and compared with
// the update descriptor: the one version text the templates use.
inline constexpr const char* kVersionText = config::kLoaderVersionText;
inline constexpr const char* kApplicationTitle = "KRD5 Loader";

// The two service access codes of Settings.ini's `Code` key are build settings
// (-DKRD5_SERVICE_CODE_FULL=..., -DKRD5_SERVICE_CODE_SHORT=...).
#ifndef KRD5_SERVICE_CODE_FULL
#define KRD5_SERVICE_CODE_FULL "40517"
#endif
#ifndef KRD5_SERVICE_CODE_SHORT
#define KRD5_SERVICE_CODE_SHORT "7"
#endif
inline constexpr const char* kServiceCodeFull = KRD5_SERVICE_CODE_FULL;
inline constexpr const char* kServiceCodeShort = KRD5_SERVICE_CODE_SHORT;

}  // namespace krd5::app
