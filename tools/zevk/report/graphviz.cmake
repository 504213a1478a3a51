# Graphviz's dot layout and SVG writer for the pictures of `zevk compile`:
# the gvc library with its two plug-ins linked in, so no plug-in
# configuration of the machine is read. Debian has no Graphviz for MinGW, so
# the Windows build goes without the pictures.
if(WIN32)
  return()
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(GVC REQUIRED IMPORTED_TARGET libgvc)
pkg_get_variable(GVC_LIBDIR libgvc libdir)
find_library(ZEVK_GV_DOT_LAYOUT NAMES gvplugin_dot_layout PATHS ${GVC_LIBDIR}/graphviz NO_DEFAULT_PATH REQUIRED)
find_library(ZEVK_GV_CORE NAMES gvplugin_core PATHS ${GVC_LIBDIR}/graphviz NO_DEFAULT_PATH REQUIRED)
target_link_libraries(zevk_report PRIVATE PkgConfig::GVC ${ZEVK_GV_DOT_LAYOUT} ${ZEVK_GV_CORE})
target_compile_definitions(zevk_report PRIVATE ZEVK_HAVE_GRAPHVIZ=1)
