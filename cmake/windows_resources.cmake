# The Windows executables' resources, compiled with MinGW's windres: an
# application manifest (supported systems, long names, the user's own
# rights) and the version information of the file's Properties, both from
# the project's one version number.
#   add_windows_resources(TARGET "DESCRIPTION")
enable_language(RC)

function(add_windows_resources tool tool_description)
  set(resource_dir ${PROJECT_BINARY_DIR}/windows-resources)
  set(manifest_file ${resource_dir}/${tool}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/tools.manifest.in ${manifest_file} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in ${resource_dir}/${tool}.rc @ONLY)
  target_sources(${tool} PRIVATE ${resource_dir}/${tool}.rc)
  # windres reads the manifest while it compiles the .rc.
  set_source_files_properties(${resource_dir}/${tool}.rc PROPERTIES OBJECT_DEPENDS ${manifest_file})
endfunction()
