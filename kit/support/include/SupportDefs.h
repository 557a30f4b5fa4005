#pragma once

// Basic types shared by every kit.

#include <cstddef>
#include <cstdint>

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;

using status_t = int32;
using bigtime_t = int64; // microseconds
using type_code = uint32;
using thread_id = int32;

#include "Errors.h"
