# Run by CPack once the package's files are installed in its staging folder,
# before the package is made: adds the libraries the binaries link, as
# dpkg-shlibdeps names them, to the hand-written Depends
# (debian_package.cmake says why CPack's own run of it is not used).
find_program(shlibdeps dpkg-shlibdeps REQUIRED)
set(root "${CPACK_TEMPORARY_DIRECTORY}")
set(binaries)
foreach(binary IN LISTS CPACK_KELVARIN_BINARIES)
  list(APPEND binaries "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/${binary}")
endforeach()
# dpkg-shlibdeps wants to be run from a source package's top folder.
file(MAKE_DIRECTORY "${root}/debian")
file(WRITE "${root}/debian/control" "")
execute_process(COMMAND ${shlibdeps} -O ${binaries}
  WORKING_DIRECTORY "${root}"
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE "${root}/debian")
if(NOT status EQUAL 0 OR NOT output MATCHES "^shlibs:Depends=(.+)$")
  message(FATAL_ERROR "dpkg-shlibdeps failed (${status}): ${errors}${output}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${CMAKE_MATCH_1}")
