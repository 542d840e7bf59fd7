# The Windows package, included by packaging/CMakeLists.txt in a Windows
# build: one zip with both executables at its top, the README, the licence,
# and the three manual pages as plain text, every text file with CR LF line
# ends for Windows editors. cmake --build build-windows --target package
# writes build-windows/orvex-tools-<version>-win64.zip.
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
foreach(file README.md LICENSE)
  set(text ${zip_text_dir}/${file}.txt)
  add_custom_command(OUTPUT ${text}
    COMMAND sed "s/$/\\r/" ${PROJECT_SOURCE_DIR}/${file} > ${text}
    DEPENDS ${PROJECT_SOURCE_DIR}/${file}
    VERBATIM)
  list(APPEND zip_text_files ${text})
endforeach()
add_custom_target(zip_texts ALL DEPENDS ${zip_text_files})

install(TARGETS orvex sivrak RUNTIME DESTINATION .)
install(FILES ${zip_text_dir}/README.md.txt DESTINATION . RENAME README.txt)
install(FILES ${zip_text_dir}/LICENSE.txt DESTINATION .)
install(FILES ${zip_text_dir}/orvex.1.txt ${zip_text_dir}/sivrak.1.txt ${zip_text_dir}/orvex-formats.5.txt
        DESTINATION doc)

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
