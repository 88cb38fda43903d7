# Shared build settings and the helpers every library uses.
#
# Each library lives in libs/<name>/ with its public headers under
# include/mirtel/<name>/, its sources in src/ and its tests in tests/.

add_library(mirtel_build_settings INTERFACE)
target_compile_options(mirtel_build_settings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wimplicit-fallthrough)
if(MIRTEL_WARNINGS_AS_ERRORS)
    target_compile_options(mirtel_build_settings INTERFACE -Werror)
endif()
if(MIRTEL_SANITIZE)
    set(mirtel_sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    target_compile_options(mirtel_build_settings INTERFACE ${mirtel_sanitizer_flags})
    target_link_options(mirtel_build_settings INTERFACE ${mirtel_sanitizer_flags})
endif()
if(MIRTEL_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "MIRTEL_FUZZ needs clang (libFuzzer); see tools/fuzz")
    endif()
    set(mirtel_fuzz_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_compile_options(mirtel_build_settings INTERFACE -fsanitize=fuzzer-no-link ${mirtel_fuzz_sanitizers})
    target_link_options(mirtel_build_settings INTERFACE ${mirtel_fuzz_sanitizers})
    # libstdc++ 12 offers std::expected only to compilers that announce
    # C++20 concepts in full; clang 16 implements what <expected> needs but
    # still announces the older value.
    if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
        target_compile_options(mirtel_build_settings INTERFACE -U__cpp_concepts -D__cpp_concepts=202002L)
    endif()
endif()

# mirtel_library(<name> SOURCES <files...> [DEPENDS <targets...>])
# Creates the target mirtel_<name> (alias mirtel::<name>) from libs/<name>/.
function(mirtel_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEPENDS")
    if(arg_SOURCES)
        add_library(mirtel_${name} STATIC ${arg_SOURCES})
        target_include_directories(mirtel_${name} PUBLIC include)
        target_link_libraries(mirtel_${name} PUBLIC mirtel_build_settings ${arg_DEPENDS})
    else()
        add_library(mirtel_${name} INTERFACE)
        target_include_directories(mirtel_${name} INTERFACE include)
        target_link_libraries(mirtel_${name} INTERFACE mirtel_build_settings ${arg_DEPENDS})
    endif()
    add_library(mirtel::${name} ALIAS mirtel_${name})
endfunction()

# mirtel_tests(<name> SOURCES <files...> [DEPENDS <targets...>] [PROPERTIES <ctest properties...>]
#              [PRIVATE_HEADERS])
# One GoogleTest executable per library; every test case becomes a CTest test.
# With PRIVATE_HEADERS the tests also reach the library's own headers in src/,
# to test its parts one by one.
function(mirtel_tests name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "PRIVATE_HEADERS" "" "SOURCES;DEPENDS;PROPERTIES")
    add_executable(mirtel_${name}_tests ${arg_SOURCES})
    target_link_libraries(mirtel_${name}_tests PRIVATE
        mirtel_build_settings ${arg_DEPENDS} GTest::gmock GTest::gtest_main)
    if(arg_PRIVATE_HEADERS)
        target_include_directories(mirtel_${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    endif()
    gtest_discover_tests(mirtel_${name}_tests
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ${arg_PROPERTIES})
endfunction()

# mirtel_fuzzer(<name> SOURCES <files...> [DEPENDS <targets...>])
# A libFuzzer target mirtel_<name>_fuzzer, built only with MIRTEL_FUZZ (tools/fuzz).
function(mirtel_fuzzer name)
    if(NOT MIRTEL_FUZZ)
        return()
    endif()
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEPENDS")
    add_executable(mirtel_${name}_fuzzer ${arg_SOURCES})
    target_link_libraries(mirtel_${name}_fuzzer PRIVATE mirtel_build_settings ${arg_DEPENDS})
    target_link_options(mirtel_${name}_fuzzer PRIVATE -fsanitize=fuzzer)
endfunction()

# mirtel_embed_file(<variable> SYMBOL <name> FILE <path> [GENERATED])
# Generates, at build time, a source that holds the bytes of <path> as
# `unsigned char const mirtel::embedded::<name>[]` with its size in
# `std::size_t const mirtel::embedded::<name>_size`, and appends that source
# to <variable> for a library's SOURCES. GENERATED: <path> is made by the
# build itself, so it need not exist when CMake runs.
function(mirtel_embed_file variable)
    cmake_parse_arguments(PARSE_ARGV 1 arg "GENERATED" "SYMBOL;FILE" "")
    if(NOT arg_GENERATED AND NOT EXISTS "${arg_FILE}")
        message(FATAL_ERROR "${arg_FILE} is missing: run tools/install-dependencies")
    endif()
    set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${arg_SYMBOL}.cpp")
    add_custom_command(
        OUTPUT "${output}"
        COMMAND ${CMAKE_COMMAND} -DINPUT=${arg_FILE} -DOUTPUT=${output} -DSYMBOL=${arg_SYMBOL}
                -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
        DEPENDS "${arg_FILE}" ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
        COMMENT "Embedding ${arg_FILE}"
        VERBATIM)
    set(${variable} ${${variable}} "${output}" PARENT_SCOPE)
endfunction()
