# Files installed compressed, as Debian's policy asks of manual pages and changelogs:
# gzip -9n, the best compression with neither the file's name nor its time in the header,
# so that the same text gives the same bytes in every build.
#   sonorel_install_compressed(SOURCE DESTINATION) installs SOURCE.gz into DESTINATION
#   sonorel_install_manual_page(PAGE)             docs/man/PAGE into section 1 of the manual
include(GNUInstallDirs)
find_program(SONOREL_GZIP gzip REQUIRED)

function(sonorel_install_compressed source destination)
  get_filename_component(name ${source} NAME)
  set(compressed ${PROJECT_BINARY_DIR}/compressed/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/compressed
    COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${SONOREL_GZIP} ${source} ${compressed}
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(compressed_${name} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${destination})
endfunction()

function(sonorel_install_manual_page page)
  sonorel_install_compressed(${PROJECT_SOURCE_DIR}/docs/man/${page} ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
