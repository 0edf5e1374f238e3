# The UI library: the look and feel, its themes and the embedded fonts, and the scripted demo driver,
# over the GUI side of JUCE.
# Included by the top-level CMakeLists.txt after cmake/Plugin.cmake; the core stays free of it.

# a. The five font files, built into the program (BinaryData::SpaceGroteskLight_ttf ...).
juce_add_binary_data(sv_fonts
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES
        ${PROJECT_SOURCE_DIR}/resources/SpaceGrotesk-Light.ttf
        ${PROJECT_SOURCE_DIR}/resources/SpaceGrotesk-Medium.ttf
        ${PROJECT_SOURCE_DIR}/resources/SpaceGrotesk-Bold.ttf
        ${PROJECT_SOURCE_DIR}/resources/SpaceMono-Regular.ttf
        ${PROJECT_SOURCE_DIR}/resources/SpaceMono-Bold.ttf)

# b. The look and feel, the shared widgets and the demo driver (which finds the app folder through the core).
file(GLOB SV_UI_SOURCES CONFIGURE_DEPENDS source/ui/look/*.cpp source/ui/demo/*.cpp source/ui/widgets/*.cpp)
add_library(sv_ui STATIC ${SV_UI_SOURCES})
target_include_directories(sv_ui PUBLIC source)
target_link_libraries(sv_ui PUBLIC sv_core sv_juce_gui PRIVATE sv_fonts)
target_compile_options(sv_ui PRIVATE -Wall -Wextra -Wno-unused-parameter)

# c. The editor installs the look and starts the demo.
target_link_libraries(sv_processor PUBLIC sv_ui)
