// Which sanitizer the build runs under. clang reports it through
// __has_feature only; g++ defines __SANITIZE_ADDRESS__ / __SANITIZE_THREAD__.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QW_ASAN 1
#endif
#if __has_feature(thread_sanitizer)
#define QW_TSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(QW_ASAN)
#define QW_ASAN 1
#endif
#if defined(__SANITIZE_THREAD__) && !defined(QW_TSAN)
#define QW_TSAN 1
#endif
