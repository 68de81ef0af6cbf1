# The library for other programs: the header include/orvan/orvan.h and one
# static library, liborvan.a, of the layers its calls stand on, installed
# with a CMake package, so that another project builds against it with
#
#   find_package(orvan)
#   target_link_libraries(app PRIVATE orvan::orvan)
#
# In the install component "development", which the Debian package leaves
# out. Its objects are the layers' own, compiled once: the library only
# bundles them.
include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(ORVAN_LIBRARY_LAYERS system cipher format modes)
set(library_objects "")
foreach(layer IN LISTS ORVAN_LIBRARY_LAYERS)
    list(APPEND library_objects $<TARGET_OBJECTS:orvan_${layer}>)
endforeach()
add_library(orvan_library STATIC ${library_objects})
set_target_properties(orvan_library PROPERTIES OUTPUT_NAME orvan EXPORT_NAME orvan)
target_include_directories(orvan_library INTERFACE
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(orvan_library INTERFACE cxx_std_17)
target_link_libraries(orvan_library INTERFACE Threads::Threads)
add_library(orvan::orvan ALIAS orvan_library)

install(TARGETS orvan_library EXPORT orvan_targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES include/orvan/orvan.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvan COMPONENT development)
set(orvan_package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/orvan)
install(EXPORT orvan_targets NAMESPACE orvan:: FILE orvanTargets.cmake
    DESTINATION ${orvan_package_folder} COMPONENT development)
configure_package_config_file(cmake/orvanConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/orvanConfig.cmake
    INSTALL_DESTINATION ${orvan_package_folder})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/orvanConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/orvanConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/orvanConfigVersion.cmake
    DESTINATION ${orvan_package_folder} COMPONENT development)
