# Run by cpack before it packs: Debian keeps configuration in /etc, not /usr/etc.
file(GLOB staged_etc LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/usr/etc" "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/etc")
foreach(dir IN LISTS staged_etc)
  get_filename_component(usr "${dir}" DIRECTORY)
  get_filename_component(root "${usr}" DIRECTORY)
  file(RENAME "${dir}" "${root}/etc")
endforeach()
