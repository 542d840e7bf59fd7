# Included by tests/CMakeLists.txt in a Windows build, whose tests run under
# Wine on the Linux machine that built it. Wine's prefix (its C: drive and
# registry) is private to the build folder; nothing here needs a display or
# standard input.
find_program(WINE_PROGRAM wine)
if(NOT WINE_PROGRAM)
  message(FATAL_ERROR "The Windows build's tests run under Wine: install wine and wine64, or configure with -DBUILD_TESTING=OFF")
endif()
set(wine_prefix ${CMAKE_BINARY_DIR}/wine-prefix)
set(wine_run ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh)
# Every test program made from here on runs through Wine; unit tests
# through the variant that hands GoogleTest's listing over as Linux text.
set(CMAKE_CROSSCOMPILING_EMULATOR sh ${wine_run} ${wine_prefix})
set(text_output_emulator sh ${wine_run} ${wine_prefix} --text)

# A Linux build's bin folder: its mkobj builds the cases' inputs, its orvex
# the libraries that orvex.exe must equal.
set(HOST_TOOLS_DIR "" CACHE PATH "bin folder of a Linux build of the same sources (mkobj, orvex)")
if(NOT HOST_TOOLS_DIR)
  message(FATAL_ERROR "The Windows build's tests need a Linux build's tools: configure with -DHOST_TOOLS_DIR=<linux build>/bin, or with -DBUILD_TESTING=OFF")
endif()

# The prefix is made and its server started once, before any test: several
# Wine processes must not make it at the same time, nor start while the
# server ends. The server is ended after the last test.
add_test(NAME windows/wine_prefix COMMAND sh ${wine_run} ${wine_prefix} --start-server)
add_test(NAME windows/wine_server_stop COMMAND sh ${wine_run} ${wine_prefix} --stop-server)
set_tests_properties(windows/wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix)
set_tests_properties(windows/wine_server_stop PROPERTIES FIXTURES_CLEANUP wine_prefix)
set(unit_test_fixtures wine_prefix)

# Cases that cannot exist on Windows, each with the reason, in
# cases_not_on_windows.txt: they are registered and shown as disabled.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/cases_not_on_windows.txt not_on_windows_lines REGEX "^[a-z]")
set(not_on_windows "")
foreach(line ${not_on_windows_lines})
  string(REGEX REPLACE "[ \t].*" "" case_name "${line}")
  list(APPEND not_on_windows e2e/${case_name})
endforeach()

function(windows_e2e_case test_name)
  set_tests_properties(${test_name} PROPERTIES
    ENVIRONMENT "TOOL_RUNNER=sh ${wine_run} ${wine_prefix};TOOL_SUFFIX=.exe;TEXT_CRLF=1;MKOBJ=${HOST_TOOLS_DIR}/mkobj"
    FIXTURES_REQUIRED wine_prefix)
  if(test_name IN_LIST not_on_windows)
    set_tests_properties(${test_name} PROPERTIES DISABLED TRUE)
  endif()
endfunction()

# orvex.exe and the Linux orvex write the same bytes from the same inputs.
add_test(NAME windows/same_libraries_as_linux
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/same_libraries.sh
    ${HOST_TOOLS_DIR} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${PROJECT_SOURCE_DIR}/samples)
set_tests_properties(windows/same_libraries_as_linux PROPERTIES
  ENVIRONMENT "TOOL_RUNNER=sh ${wine_run} ${wine_prefix}"
  FIXTURES_REQUIRED wine_prefix)

# orvex.exe --print writes an object file's bytes unchanged to a file and
# a pipe.
add_test(NAME windows/print_writes_bytes_unchanged
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/print_binary.sh ${HOST_TOOLS_DIR} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set_tests_properties(windows/print_writes_bytes_unchanged PROPERTIES
  ENVIRONMENT "TOOL_RUNNER=sh ${wine_run} ${wine_prefix}"
  FIXTURES_REQUIRED wine_prefix)

# Temporary files in the user's temporary folder, removed when closed.
add_test(NAME windows/temporary_files_in_user_folder
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/temporary_folder.sh
    ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${PROJECT_SOURCE_DIR}/samples)
set_tests_properties(windows/temporary_files_in_user_folder PROPERTIES
  ENVIRONMENT "TOOL_RUNNER=sh ${wine_run} ${wine_prefix}"
  FIXTURES_REQUIRED wine_prefix)

# A console (Wine's, made of a pseudo-terminal) receives a file's control
# bytes as dots; skipped (77) without script(1) or a pseudo-terminal.
add_test(NAME windows/console_shows_control_bytes_as_dots
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/console_control_bytes.sh
    ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${HOST_TOOLS_DIR}/mkobj ${PROJECT_SOURCE_DIR}/tests/cases)
set_tests_properties(windows/console_shows_control_bytes_as_dots PROPERTIES
  ENVIRONMENT "TOOL_RUNNER=sh ${wine_run} ${wine_prefix}"
  FIXTURES_REQUIRED wine_prefix SKIP_RETURN_CODE 77)

# A library name that Windows takes for a device is refused; NUL is not.
add_test(NAME windows/device_names_refused_as_library
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/device_names.sh
    ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${PROJECT_SOURCE_DIR}/samples)
set_tests_properties(windows/device_names_refused_as_library PROPERTIES
  ENVIRONMENT "TOOL_RUNNER=sh ${wine_run} ${wine_prefix}"
  FIXTURES_REQUIRED wine_prefix)

# UTF-8 text shown right on a console (a pseudo-terminal that Wine makes a
# console), and bytes unchanged to a file.
add_test(NAME windows/console_shows_utf8
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/console_output.sh
    ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${PROJECT_SOURCE_DIR}/samples)
set_tests_properties(windows/console_shows_utf8 PROPERTIES
  ENVIRONMENT "TOOL_RUNNER=sh ${wine_run} ${wine_prefix}"
  FIXTURES_REQUIRED wine_prefix SKIP_RETURN_CODE 77)

# The executables' manifest and version information.
add_test(NAME windows/resources_in_executables
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/resources.sh
    ${CMAKE_RC_COMPILER} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${PROJECT_VERSION})

# * and ? matched against long names only, a dot at the start only by a
# dot, and a wildcard in quotes taken as written.
add_test(NAME windows/wildcards_as_a_posix_shell_expands
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wildcards.sh ${HOST_TOOLS_DIR} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set_tests_properties(windows/wildcards_as_a_posix_shell_expands PROPERTIES
  ENVIRONMENT "TOOL_RUNNER=sh ${wine_run} ${wine_prefix}"
  FIXTURES_REQUIRED wine_prefix)

# /? is --help; the help fits an 80-column console and names the manual
# pages in the folder doc beside the executable.
add_test(NAME windows/help_fits_console_and_names_doc_folder
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/help.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set_tests_properties(windows/help_fits_console_and_names_doc_folder PROPERTIES
  ENVIRONMENT "TOOL_RUNNER=sh ${wine_run} ${wine_prefix}"
  FIXTURES_REQUIRED wine_prefix)

# sivrak.exe's report into a file or a pipe: the Linux sivrak's bytes, a
# field's LF and CR LF as they stand.
add_test(NAME windows/report_bytes_unchanged
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/report_bytes.sh ${HOST_TOOLS_DIR} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set_tests_properties(windows/report_bytes_unchanged PROPERTIES
  ENVIRONMENT "TOOL_RUNNER=sh ${wine_run} ${wine_prefix}"
  FIXTURES_REQUIRED wine_prefix)

# A library that another program holds open without sharing is one that
# can't be opened, not one that is no library.
add_executable(hold_file ${CMAKE_CURRENT_LIST_DIR}/hold_file.cpp)
add_test(NAME windows/held_library_cannot_be_opened
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/held_library.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${PROJECT_SOURCE_DIR}/samples)
set_tests_properties(windows/held_library_cannot_be_opened PROPERTIES
  ENVIRONMENT "TOOL_RUNNER=sh ${wine_run} ${wine_prefix}"
  FIXTURES_REQUIRED wine_prefix)

# Ctrl+C (SIGINT of the Wine process) ends --extract with the status of
# Ctrl+C and leaves no file behind; skipped (77) when every run ends first.
add_test(NAME windows/ctrl_c_ends_run_and_leaves_nothing
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/ctrl_c.sh ${HOST_TOOLS_DIR} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set_tests_properties(windows/ctrl_c_ends_run_and_leaves_nothing PROPERTIES
  ENVIRONMENT "TOOL_RUNNER=sh ${wine_run} ${wine_prefix}"
  FIXTURES_REQUIRED wine_prefix SKIP_RETURN_CODE 77)
