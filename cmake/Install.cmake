# Installing and packaging the suite: the three programs, their help pages,
# desktop entries, icons, the event-file type and the suite's metainfo, in the
# standard places of any prefix; `cpack -G DEB` (or ./package.sh) makes the
# Debian package from the same rules.
include(GNUInstallDirs)

set(TK_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(TK_HELP_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/tarnwick/help)
# Debian wants the package's documents under its own name, whatever the project's.
set(TK_DOC_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/doc/tarnwick)
set(TK_ICON_SIZES 16 22 24 32 48 64 128 256)
set(TK_PROGRAMS tarnwick vendal morvane)

# An installed program finds its help relative to its own folder, so the tree
# can be moved to any prefix.
file(RELATIVE_PATH TK_HELP_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${TK_HELP_INSTALL_DIR})
target_compile_definitions(tk_gui PRIVATE TK_HELP_FROM_BIN="${TK_HELP_FROM_BIN}")

# The help pages' pictures sit beside the pages in the build folder as well.
file(GLOB TK_HELP_IMAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/images/*.png)
foreach(image ${TK_HELP_IMAGES})
  get_filename_component(name ${image} NAME)
  configure_file(${image} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/images/${name} COPYONLY)
endforeach()

# Directories the package creates are 0755 whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

foreach(program ${TK_PROGRAMS})
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${CMAKE_SOURCE_DIR}/docs/${program}.html DESTINATION ${TK_HELP_INSTALL_DIR})
    install(FILES ${TK_PACKAGING_DIR}/${program}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${TK_PACKAGING_DIR}/icons/${program}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    foreach(size ${TK_ICON_SIZES})
      install(FILES ${TK_PACKAGING_DIR}/icons/${size}x${size}/${program}.png
              DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
  endif()
endforeach()
install(FILES ${TK_HELP_IMAGES} DESTINATION ${TK_HELP_INSTALL_DIR}/images)
install(FILES ${TK_PACKAGING_DIR}/example.bramholt.Tarnwick.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TK_PACKAGING_DIR}/tarnwick-events.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

# Installed straight into a prefix (no DESTDIR, as a package stages it), the
# desktop learns the event-file type and the programs that open it only from
# its caches: refresh them for that prefix, or say how when the tools are missing.
install(CODE "set(TK_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/RefreshDesktop.cmake)

# Debian's changelog and the manual pages are compressed without a time
# stamp, so builds repeat.
set(TK_GZIPPED)
function(tk_gzip source output)
  add_custom_command(OUTPUT ${output} COMMAND gzip -9nc ${source} > ${output} DEPENDS ${source} VERBATIM)
  set(TK_GZIPPED ${TK_GZIPPED} ${output} PARENT_SCOPE)
endfunction()
tk_gzip(${TK_PACKAGING_DIR}/changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
foreach(program ${TK_PROGRAMS})
  if(TARGET ${program})
    # The synopsis and the options come from the program's option table, the
    # same one its --help prints.
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${program}.1
      COMMAND tk_manpage ${program} ${TK_PACKAGING_DIR}/man/${program}.1.in ${CMAKE_BINARY_DIR}/packaging/${program}.1
      DEPENDS tk_manpage ${TK_PACKAGING_DIR}/man/${program}.1.in VERBATIM)
    tk_gzip(${CMAKE_BINARY_DIR}/packaging/${program}.1 ${CMAKE_BINARY_DIR}/packaging/${program}.1.gz)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
add_custom_target(tk_gzipped ALL DEPENDS ${TK_GZIPPED})
install(FILES ${TK_PACKAGING_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${TK_DOC_INSTALL_DIR})

# ---- Debian package ----------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR Bramholt)
set(CPACK_PACKAGE_CONTACT "Tarnwick developers <tarnwick@bramholt.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shift calendar for crews that work a rotation of platoons")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.bramholt.example/)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Libraries come from the programs themselves; Qt's window-system plugins are
# loaded at run time, so no library names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-wayland")
# CPack puts the summary first and indents these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Firefighters and other crews that work a fixed rotation of platoons plan
their lives around it. The suite shows which platoon is on duty on every day.

Tarnwick, the calendar: a coloured month view of the platoon on duty, events
per day, an events table and event files to share with others.

Vendal, the schedule editor: platoons, rotation, start date and colours, with
a month preview.

Morvane, the exporter: each platoon's duty days as iCalendar and CSV files
for phones and mail programs.")
include(CPack)
