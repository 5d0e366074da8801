# The sweep tool, installed as orvel-sweep: the script and its package side
# by side under share/orvel/sweep, the command a link to the script.
set(orvel_sweep_dir ${CMAKE_INSTALL_DATADIR}/orvel/sweep)
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/sweep DESTINATION ${orvel_sweep_dir})
install(DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/orvel_sweep DESTINATION ${orvel_sweep_dir}
  FILES_MATCHING PATTERN "*.py")
file(RELATIVE_PATH orvel_sweep_link /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${orvel_sweep_dir}/sweep)
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(CREATE_LINK \"${orvel_sweep_link}\" \"\${bin}/orvel-sweep\" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${bin}/orvel-sweep\")
  message(STATUS \"Installing: \${bin}/orvel-sweep -> ${orvel_sweep_link}\")")
