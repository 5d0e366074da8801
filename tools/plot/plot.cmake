# The plot tool for toFile recordings, installed with the runtime.
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/plot_recordings DESTINATION ${CMAKE_INSTALL_BINDIR})
