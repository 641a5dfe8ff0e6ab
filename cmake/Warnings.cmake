# The project's warnings, carried by its own targets and by none it builds
# from elsewhere (GoogleTest's sources in a cross build): a plain
# `cmake -B build` warns, and CI's presets only turn them into errors.
option(QUELLMARK_WARNINGS_AS_ERRORS "Stop the build at any warning in the project's code (CI)" OFF)

if(MSVC)
  set(quellmark_warning_flags /W4)
  set(quellmark_error_flag /WX)
else()
  set(quellmark_warning_flags -Wall -Wextra -Wpedantic)
  set(quellmark_error_flag -Werror)
endif()
if(QUELLMARK_WARNINGS_AS_ERRORS)
  list(APPEND quellmark_warning_flags ${quellmark_error_flag})
endif()

add_library(quellmark_warnings INTERFACE)
# C++ only: the Windows resources go through the resource compiler.
target_compile_options(quellmark_warnings INTERFACE "$<$<COMPILE_LANGUAGE:CXX>:${quellmark_warning_flags}>")
