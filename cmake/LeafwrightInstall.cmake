# The install tree is the application folder: bin/Leafwright, lib/libfolica.so,
# libexec/VarnelUpdateHelper, share/leafwright (translations, resources), a
# desktop entry and the icon. Programs find the library through $ORIGIN, so the
# folder can be moved or replaced as a whole.
install(TARGETS folica LIBRARY DESTINATION lib)
foreach(_program Leafwright VarnelUpdateHelper)
  if(TARGET ${_program})
    set_target_properties(${_program} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
  endif()
endforeach()
if(TARGET Leafwright)
  install(TARGETS Leafwright RUNTIME DESTINATION bin)
  install(FILES ${CMAKE_SOURCE_DIR}/app/packaging/leafwright.desktop DESTINATION share/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/app/resources/icons/app.svg
          DESTINATION share/icons/hicolor/scalable/apps RENAME leafwright.svg)
endif()
if(TARGET VarnelUpdateHelper)
  install(TARGETS VarnelUpdateHelper RUNTIME DESTINATION libexec)
endif()
