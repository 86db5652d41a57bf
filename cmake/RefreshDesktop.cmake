# Run at install time: refreshes the MIME and desktop-entry caches of the
# prefix installed into, so that event files open in Tarnwick by double-click.
# A staged install (DESTDIR, as a package build does) leaves that to the
# package manager.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
set(share "${CMAKE_INSTALL_PREFIX}/${TK_DATADIR}")
foreach(step "update-mime-database;${share}/mime" "update-desktop-database;${share}/applications")
  list(GET step 0 tool)
  list(GET step 1 folder)
  find_program(tk_refresh_tool ${tool})
  if(tk_refresh_tool)
    message(STATUS "Refreshing: ${tool} ${folder}")
    execute_process(COMMAND ${tk_refresh_tool} ${folder} RESULT_VARIABLE failed)
    if(failed)
      message(WARNING "${tool} ${folder} failed: event files may not open by double-click")
    endif()
  else()
    message(STATUS "Run '${tool} ${folder}' so that event files open by double-click")
  endif()
  unset(tk_refresh_tool CACHE)
endforeach()
