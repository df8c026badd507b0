# The compile settings every target of the project shares.
add_library(beian_settings INTERFACE)
target_compile_features(beian_settings INTERFACE cxx_std_20)
target_compile_definitions(beian_settings INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_USE_QSTRINGBUILDER
    QT_NO_KEYWORDS)
if(MSVC)
    target_compile_options(beian_settings INTERFACE /W4 /utf-8)
    if(BEIAN_WERROR)
        target_compile_options(beian_settings INTERFACE /WX)
    endif()
else()
    target_compile_options(beian_settings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
        -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual)
    if(BEIAN_WERROR)
        target_compile_options(beian_settings INTERFACE -Werror)
    endif()
endif()

# AddressSanitizer and UndefinedBehaviorSanitizer for the whole build; any report is fatal.
option(BEIAN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(BEIAN_SANITIZE)
    target_compile_options(beian_settings INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(beian_settings INTERFACE -fsanitize=address,undefined)
endif()

# Coverage instrumentation for clang's libFuzzer, with AddressSanitizer and
# UndefinedBehaviorSanitizer, for the fuzz targets that bench/fuzz.sh builds and runs.
option(BEIAN_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(BEIAN_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "BEIAN_FUZZ needs clang, for its libFuzzer")
    endif()
    target_compile_options(beian_settings INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    target_link_options(beian_settings INTERFACE -fsanitize=address,undefined)
endif()
