# A Linux build is compiled and linked with Debian's hardening flags, as a
# Debian package must be (lintian names each one that is missing): what
# dpkg-buildflags gives with hardening=+all, that is fortified C library
# calls, the stack protector, read-only relocations and immediate binding
# (and whatever else this dpkg counts in). Its optimisation and debugging
# flags are left out: the build type chooses those. Nothing changes where
# there is no dpkg-buildflags, in a cross build, or with the sanitizers or
# libFuzzer, which bring their own checks.
option(DEB_HARDENING "Compile and link with the hardening flags of dpkg-buildflags, where it is installed" ON)
find_program(DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags)
# Whether this build has them: the package test asks for them only then.
set(DEB_HARDENING_APPLIED OFF)
if(DEB_HARDENING AND DPKG_BUILDFLAGS_PROGRAM AND NOT CMAKE_CROSSCOMPILING AND NOT SANITIZE AND NOT FUZZING)
  set(DEB_HARDENING_APPLIED ON)
  set(hardening_flags "")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # From the source folder, which -ffile-prefix-map then maps to ".".
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS_PROGRAM} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed; configure with -DDEB_HARDENING=OFF to build without")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(O.*|g)$")
    if(kind STREQUAL "LDFLAGS")
      add_link_options(${flags})
    else()
      add_compile_options(${flags})
    endif()
    list(APPEND hardening_flags ${flags})
  endforeach()
  list(JOIN hardening_flags " " hardening_text)
  message(STATUS "Hardening flags of dpkg-buildflags: ${hardening_text}")
endif()
