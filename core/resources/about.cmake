# The About box's resources. Its icon is drawn by make-icon.py at build time into the build tree,
# where the resource compiler finds it; windres reports no included files, so about.rc is named.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QUORVANE_ICON_DIR ${CMAKE_BINARY_DIR}/resources)
set(QUORVANE_ICON ${QUORVANE_ICON_DIR}/about.ico)
add_custom_command(OUTPUT ${QUORVANE_ICON}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORVANE_ICON_DIR}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/core/resources/make-icon.py ${QUORVANE_ICON}
    DEPENDS ${CMAKE_SOURCE_DIR}/core/resources/make-icon.py
    COMMENT "Drawing the About box icon"
    VERBATIM)
target_sources(Quorvane PRIVATE ${QUORVANE_ICON})
set_property(SOURCE core/resources/Quorvane.rc APPEND PROPERTY INCLUDE_DIRECTORIES ${QUORVANE_ICON_DIR})
set_property(SOURCE core/resources/Quorvane.rc APPEND PROPERTY OBJECT_DEPENDS
    ${QUORVANE_ICON} ${CMAKE_SOURCE_DIR}/core/resources/about.rc)
