# The install layout and the Debian package (CPack). Besides the program, its
# modules and its data, the package carries what Debian asks of a package:
# the copyright file in the machine-readable format (made from LICENSE), a
# changelog and the manual pages (Japanese and English); the package test
# holds it to lintian, without overrides.
# The changelog and the pages are compressed with gzip -9n, as Debian's own
# tools do: no file name or time in the header, so every build gives the
# same bytes.
include(GNUInstallDirs)
install(TARGETS kelvarin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS kelvarin-reminder RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kelvarin)
install(TARGETS kelvarin_audio_module kelvarin_chart_module LIBRARY DESTINATION ${KELVARIN_MODULE_SUBDIR})

# The binaries as installed, below the prefix.
set(kelvarin_binaries
  ${CMAKE_INSTALL_BINDIR}/kelvarin
  ${CMAKE_INSTALL_LIBEXECDIR}/kelvarin/kelvarin-reminder
  ${KELVARIN_MODULE_SUBDIR}/${CMAKE_SHARED_MODULE_PREFIX}kelvarin_audio${CMAKE_SHARED_MODULE_SUFFIX}
  ${KELVARIN_MODULE_SUBDIR}/${CMAKE_SHARED_MODULE_PREFIX}kelvarin_chart${CMAKE_SHARED_MODULE_SUFFIX})
# Stripping leaves the .comment section (each compiler's name and version),
# which nothing reads at run time; Debian's own stripping removes it too.
# Runs after the stripping of install(TARGETS) above.
install(CODE "
  foreach(binary ${kelvarin_binaries})
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${binary}\" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()")

install(FILES resources/premium_words.json DESTINATION ${KELVARIN_RESOURCE_SUBDIR})
install(FILES packaging/${KELVARIN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${KELVARIN_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES packaging/${KELVARIN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# ---- the documents ------------------------------------------------------------
set(package_out ${CMAKE_BINARY_DIR}/packaging)

# The copyright file: the holder and the licence text as LICENSE states them.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE has no \"Copyright (c) ...\" line followed by the licence text")
endif()
set(KELVARIN_COPYRIGHT ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" license_text)
# In the copyright format every line of a text is indented by one space, and
# an empty line is a lone full stop.
string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text " ${license_text}")
set(KELVARIN_LICENSE_TEXT "${license_text}")
configure_file(packaging/debian/copyright.in ${package_out}/copyright @ONLY)

find_program(KELVARIN_GZIP gzip REQUIRED)
# gzip -9n of `source` into `output` (which must end in .gz).
function(kelvarin_gzip source output)
  string(REGEX REPLACE "\\.gz$" "" plain ${output})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND ${KELVARIN_GZIP} -9nf ${plain}
    DEPENDS ${source}
    COMMENT "Compressing ${output}"
    VERBATIM)
endfunction()
# A native package (this project is its own packager): the changelog is
# changelog.gz, in the Debian changelog's format.
kelvarin_gzip(${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${package_out}/changelog.gz)
kelvarin_gzip(${PROJECT_SOURCE_DIR}/packaging/man/kelvarin.1 ${package_out}/man/man1/kelvarin.1.gz)
kelvarin_gzip(${PROJECT_SOURCE_DIR}/packaging/man/kelvarin.ja.1 ${package_out}/man/ja/man1/kelvarin.1.gz)
add_custom_target(kelvarin_package_documents ALL DEPENDS
  ${package_out}/changelog.gz ${package_out}/man/man1/kelvarin.1.gz ${package_out}/man/ja/man1/kelvarin.1.gz)

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/kelvarin)
install(FILES ${package_out}/copyright ${package_out}/changelog.gz DESTINATION ${doc_dir})
install(FILES ${package_out}/man/man1/kelvarin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${package_out}/man/ja/man1/kelvarin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)

# ---- the package --------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvarin)
set(CPACK_PACKAGE_VENDOR "Kelvarin")
set(CPACK_PACKAGE_CONTACT "Kelvarin developers <kelvarin@users.noreply.github.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/kelvarin/kelvarin")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "English vocabulary flash cards for Japanese-speaking learners")
# Each line within 80 columns, as Debian's tools show it.
set(CPACK_PACKAGE_DESCRIPTION [[
Kelvarin shows one English word at a time: the learner recalls its meaning,
reveals the Japanese meaning, derivative words and an example sentence, and
marks the answer right or wrong. All of the program's own text is Japanese.

Every answer is saved with a time stamp in a folder under the working
directory, and the next start resumes where the learner stopped. Recently
missed words can be drilled again, today's review brings back the words
about to be forgotten, a daily chart shows the answers and the correct rate,
and cards can be read aloud by offline speech. Lists of one's own (CSV, TSV
or JSON) can be studied as well.
]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# What the binaries do not name but load at run time: the fonts and the SVG
# icon engine. The libraries they link come from dpkg-shlibdeps, run by
# deb_depends.cmake instead of CPACK_DEBIAN_PACKAGE_SHLIBDEPS: CPack's own
# run also writes postinst and postrm scripts calling ldconfig for any
# library under /usr/lib, and the two modules in /usr/lib/kelvarin are
# private, loaded by path, never looked up by the dynamic linker.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-noto-cjk, fonts-noto-color-emoji, libqt6svg6")
set(CPACK_KELVARIN_BINARIES "${kelvarin_binaries}")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_depends.cmake)
include(CPack)
