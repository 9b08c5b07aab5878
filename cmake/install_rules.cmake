# What `cmake --install` puts where, and the Debian package CPack builds of it
# (`cpack -G DEB` in the build folder; scripts/package.sh does it all):
#   bin/taviron-cli, bin/taviron            the two programs
#   share/applications/taviron.desktop      the desktop entry (French)
#   share/icons/hicolor/scalable/apps/      the icon taviron.svg
#   share/man/man1/                         taviron.1.gz, taviron-cli.1.gz
#   share/doc/taviron/                      README.md, modeles.md, copyright, changelog.gz
# An installed program is not beside the build tree's mark, so its home is
# the user's data folder (store/program_home.h).
include(GNUInstallDirs)

install(TARGETS taviron-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(manual_pages taviron-cli)
set(programs taviron-cli)
if(TARGET taviron)
  install(TARGETS taviron RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND programs taviron)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/taviron.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/taviron.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  list(APPEND manual_pages taviron)
endif()

# A stripped install (CPack's) also drops the sections strip keeps and Debian
# does not want, as dh_strip does.
foreach(program ${programs})
  if(NOT CMAKE_STRIP)
    break()
  endif()
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")
  endif()")
endforeach()

# Manual pages and the changelog compressed as Debian wants them: gzip -9n,
# no name or time stamp inside, so the same sources give the same bytes.
find_program(TAVIRON_GZIP gzip)
set(compressed "")
function(taviron_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${TAVIRON_GZIP} -9nc ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${output}")
endfunction()
foreach(page ${manual_pages})
  set(source ${CMAKE_SOURCE_DIR}/docs/man/${page}.1)
  if(TAVIRON_GZIP)
    set(output ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
    taviron_gzip(${source} ${output})
    list(APPEND compressed ${output})
    install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${source} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
if(TAVIRON_GZIP)
  set(output ${CMAKE_BINARY_DIR}/man/changelog.gz)
  taviron_gzip(${CMAKE_SOURCE_DIR}/dist/changelog ${output})
  list(APPEND compressed ${output})
  install(FILES ${output} DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${CMAKE_SOURCE_DIR}/dist/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
add_custom_target(taviron_compressed_docs ALL DEPENDS ${compressed})
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/modeles.md ${CMAKE_SOURCE_DIR}/dist/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: taviron_<version>_<architecture>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME taviron)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simulateur de réplication de données dans une grille hiérarchique")
# The summary is the synopsis; this text is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "TAVIRON construit un arbre de sites, génère une charge de lectures et
d'écritures, lance des stratégies de placement des répliques sous ROWA ou
sous le vote majoritaire et compare les temps de réponse dans des tableaux et
des graphiques. Il comprend le programme de bureau taviron (Qt 6) et le
programme sans fenêtre taviron-cli, qui fait chaque commande des menus et
mène des balayages de paramètres. L'interface est en français.")
set(TAVIRON_PACKAGE_MAINTAINER "Équipe TAVIRON <taviron@example.org>"
    CACHE STRING "the Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVIRON_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from the programs' own links; what they load at run
# time does not: the window system plugins of Qt, a font to draw text and
# Qt's French catalogue (its own buttons and dialogs).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET taviron)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core, qt6-translations-l10n")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
find_program(TAVIRON_DPKG dpkg)
if(TAVIRON_DPKG)
  execute_process(COMMAND ${TAVIRON_DPKG} --print-architecture OUTPUT_VARIABLE arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${arch})
  set(CPACK_DEBIAN_FILE_NAME "taviron_${PROJECT_VERSION}_${arch}.deb")
else()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
endif()
include(CPack)
