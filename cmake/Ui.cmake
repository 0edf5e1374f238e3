# The UI library: the look and feel, its themes and the embedded fonts, and the scripted demo driver,
# over the GUI side of JUCE.
# Included by the top-level CMakeLists.txt after cmake/Plugin.cmake; the core stays free of it.

# a. The five font files and the built-in voices' portrait, built into the program
#    (BinaryData::SpaceGroteskLight_ttf ..., BinaryData::veskar_jpg).
juce_add_binary_data(sv_fonts
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES
        ${PROJECT_SOURCE_DIR}/resources/SpaceGrotesk-Light.ttf
        ${PROJECT_SOURCE_DIR}/resources/SpaceGrotesk-Medium.ttf
        ${PROJECT_SOURCE_DIR}/resources/SpaceGrotesk-Bold.ttf
        ${PROJECT_SOURCE_DIR}/resources/SpaceMono-Regular.ttf
        ${PROJECT_SOURCE_DIR}/resources/SpaceMono-Bold.ttf
        ${PROJECT_SOURCE_DIR}/resources/veskar.jpg)

# b. The look and feel, the shared widgets and the demo driver (which finds the app folder through the core).
file(GLOB SV_UI_SOURCES CONFIGURE_DEPENDS source/ui/look/*.cpp source/ui/demo/*.cpp source/ui/widgets/*.cpp)
add_library(sv_ui STATIC ${SV_UI_SOURCES})
target_include_directories(sv_ui PUBLIC source)
target_link_libraries(sv_ui PUBLIC sv_core sv_juce_gui PRIVATE sv_fonts)
target_compile_options(sv_ui PRIVATE -Wall -Wextra -Wno-unused-parameter)

# c. The editor installs the look and starts the demo. The widgets that edit the processor's parameters
#    (the sample view) and the editor's own files live in source/ui/ itself and build into sv_processor.
target_link_libraries(sv_processor PUBLIC sv_ui)

# d. The tool that drew the built-in voices' portrait (resources/veskar.txt).
add_executable(sv_portrait tools/portrait/MakePortrait.cpp)
target_link_libraries(sv_portrait PRIVATE sv_ui)
