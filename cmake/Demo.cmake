# The scripted demo driver, included by the top-level CMakeLists.txt after the processor's build: its
# own library over the GUI side of JUCE, which the editor links to start it.
file(GLOB SV_UI_DEMO_SOURCES CONFIGURE_DEPENDS source/ui/demo/*.cpp)
add_library(sv_ui_demo STATIC ${SV_UI_DEMO_SOURCES})
target_include_directories(sv_ui_demo PUBLIC source)
target_link_libraries(sv_ui_demo PUBLIC sv_core sv_juce_gui)
target_compile_options(sv_ui_demo PRIVATE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(sv_processor PUBLIC sv_ui_demo)
