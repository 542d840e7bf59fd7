# The Windows package, included by packaging/CMakeLists.txt in a Windows
# build: one zip with both executables at its top, a README written for
# Windows users, the changelog, the licence, the three manual pages as
# plain text in doc\ and the sample object files in samples\, every text
# file with CR LF line ends for Windows editors.
# cmake --build build-windows --target package writes
# build-windows/orvex-tools-<version>-win64.zip.
find_program(GROFF_PROGRAM groff)
if(NOT GROFF_PROGRAM)
  message(FATAL_ERROR "The Windows zip renders the manual pages with groff: install groff-base")
endif()

set(zip_text_dir ${CMAKE_CURRENT_BINARY_DIR}/zip-text)
file(MAKE_DIRECTORY ${zip_text_dir})
set(zip_text_files "")
foreach(page orvex.1 sivrak.1 orvex-formats.5)
  set(text ${zip_text_dir}/${page}.txt)
  # -P-cbou: plain characters, no overstruck bold or underline.
  add_custom_command(OUTPUT ${text}
    COMMAND ${GROFF_PROGRAM} -man -Tascii -P-cbou -ww ${man_build_dir}/${page} > ${text}.lf
    COMMAND sed "s/$/\\r/" ${text}.lf > ${text}
    DEPENDS ${man_build_dir}/${page}
    VERBATIM)
  list(APPEND zip_text_files ${text})
endforeach()
# The README of the zip is the Windows users' own, with the version in it;
# README.md speaks of building and running on Linux.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/windows/README.txt.in ${zip_text_dir}/README.lf @ONLY)
foreach(file ${zip_text_dir}/README.lf ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE)
  get_filename_component(name ${file} NAME_WE)
  set(text ${zip_text_dir}/${name}.txt)
  add_custom_command(OUTPUT ${text}
    COMMAND sed "s/$/\\r/" ${file} > ${text}
    DEPENDS ${file}
    VERBATIM)
  list(APPEND zip_text_files ${text})
endforeach()
add_custom_target(zip_texts ALL DEPENDS ${zip_text_files})

install(TARGETS orvex sivrak RUNTIME DESTINATION .)
install(FILES ${zip_text_dir}/README.txt ${zip_text_dir}/CHANGELOG.txt ${zip_text_dir}/LICENSE.txt DESTINATION .)
install(FILES ${zip_text_dir}/orvex.1.txt ${zip_text_dir}/sivrak.1.txt ${zip_text_dir}/orvex-formats.5.txt
        DESTINATION doc)
# The object files only; their mkobj descriptions are for the tests.
file(GLOB sample_objects ${PROJECT_SOURCE_DIR}/samples/*.obj)
install(FILES ${sample_objects} DESTINATION samples)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ${package_name})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${package_name}-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

# Built, unpacked, and both tools run from the unpacked folder.
if(BUILD_TESTING)
  add_test(NAME packaging/windows_zip
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows_zip.sh
      ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${HOST_TOOLS_DIR})
  set_tests_properties(packaging/windows_zip PROPERTIES
    ENVIRONMENT "TOOL_RUNNER=sh ${PROJECT_SOURCE_DIR}/tests/windows/wine_run.sh ${CMAKE_BINARY_DIR}/wine-prefix"
    FIXTURES_REQUIRED wine_prefix)
endif()
