#pragma once

// BEIAN_ASAN is defined when this build runs under AddressSanitizer (GCC says so with a macro,
// clang through __has_feature).
#if defined(__SANITIZE_ADDRESS__)
#define BEIAN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BEIAN_ASAN 1
#endif
#endif
