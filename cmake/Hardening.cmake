# What the programs carry against memory faults, in every build but Debug
# (where _FORTIFY_SOURCE has no optimizer to work with) and the sanitizer and
# fuzzer builds (whose own checks these would get in the way of).
# tests/release/check-release.sh reads the shipped programs for each of them.
#
# Linux: stack protector, fortified libc calls, control-flow protection notes
# (CET), full RELRO. Windows (MinGW-w64): stack protector with its library
# linked in statically, ASLR with high-entropy addresses, DEP, and a
# subsystem version of 6.0 (Vista's; MinGW's default 5.2 predates them).
# Control Flow Guard is missing: MinGW's GCC 12 cannot emit it.

if(CMAKE_CXX_FLAGS MATCHES "-fsanitize" OR QUELLMARK_BUILD_FUZZERS)
  return()
endif()

set(quellmark_optimized "$<NOT:$<CONFIG:Debug>>")
add_compile_options(-fstack-protector-strong)
if(WIN32)
  # The compiler driver then links libssp, statically as everything else.
  add_link_options(-fstack-protector-strong -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat
    -Wl,--major-subsystem-version,6 -Wl,--minor-subsystem-version,0)
else()
  # A compiler that defines _FORTIFY_SOURCE itself would warn at a second definition.
  add_compile_options("$<${quellmark_optimized}:-U_FORTIFY_SOURCE>" "$<${quellmark_optimized}:-D_FORTIFY_SOURCE=2>")
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
    add_compile_options(-fcf-protection)
  endif()
  add_link_options(-Wl,-z,relro,-z,now)
endif()
