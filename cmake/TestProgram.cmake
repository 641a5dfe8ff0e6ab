include(GoogleTest)

# quellmark_test_program(<name> PREFIX <prefix> SOURCES <file>... [LIBRARIES <lib>...] [OWN_MAIN]
#                        [PROPERTIES <test property> <value>...])
#
# One GoogleTest program and the tests CTest finds in it, each named
# <prefix><suite>.<case>. The program stands on the tests' support library
# and GoogleTest's main(), unless it has a main() of its own (OWN_MAIN, in its
# sources or libraries). PROPERTIES are set on each of its tests.
function(quellmark_test_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OWN_MAIN" "PREFIX" "SOURCES;LIBRARIES;PROPERTIES")
  if(NOT arg_PREFIX OR NOT arg_SOURCES OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quellmark_test_program(${name}): needs a PREFIX and SOURCES, and only the known keywords")
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE quellmark_test_support quellmark_warnings ${arg_LIBRARIES})
  if(NOT arg_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  set(properties)
  if(arg_PROPERTIES)
    set(properties PROPERTIES ${arg_PROPERTIES})
  endif()
  gtest_discover_tests(${name} TEST_PREFIX "${arg_PREFIX}" DISCOVERY_TIMEOUT 60 ${properties})
endfunction()
