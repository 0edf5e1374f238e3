# The processor and its plug-in targets, included by the top-level CMakeLists.txt.

# a. The GUI side of JUCE, compiled once into its own library with the headless library's settings,
#    so the core stays free of it: graphics, the window toolkit, the processor classes, devices.
set(SV_GUI_MODULES juce_graphics juce_gui_basics juce_gui_extra juce_audio_processors juce_audio_devices juce_audio_utils)
add_library(sv_juce_gui STATIC)
foreach(module ${SV_GUI_MODULES})
    get_target_property(module_sources ${module} INTERFACE_SOURCES)
    target_sources(sv_juce_gui PRIVATE ${module_sources})
    target_compile_definitions(sv_juce_gui PUBLIC JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
target_compile_definitions(sv_juce_gui PUBLIC JUCE_MODULE_AVAILABLE_juce_audio_plugin_client=1)
# The system libraries the modules name for Linux (freetype, alsa), as JUCE found them, and Debian's
# png and jpeg, which its JUCE uses in place of the bundled copies.
find_library(SV_PNG_LIBRARY png16 REQUIRED)
find_library(SV_JPEG_LIBRARY jpeg REQUIRED)
target_link_libraries(sv_juce_gui
    PUBLIC sv_juce juce::pkgconfig_juce_graphics_LINUX_DEPS juce::pkgconfig_juce_audio_devices_LINUX_DEPS ${SV_PNG_LIBRARY} ${SV_JPEG_LIBRARY}
    PRIVATE juce_vst3_headers juce_lilv_headers)
set_target_properties(sv_juce_gui PROPERTIES CXX_VISIBILITY_PRESET hidden)
# JACK among the audio device types (after ALSA, so ALSA stays the default): the UI checks play through a
# JACK server's dummy driver under Xvfb. JUCE loads libjack at run time; only its header is needed here.
target_compile_definitions(sv_juce_gui PRIVATE JUCE_JACK=1)

# b. The processor, its parameters, the stand-ins later parts fill, the placeholder editor, and the
#    shared widgets that hold the processor (the UI library below it cannot reach the processor).
file(GLOB SV_PROCESSOR_SOURCES CONFIGURE_DEPENDS source/plugin/*.cpp source/ui/*.cpp source/ui/widgets/processor/*.cpp)
add_library(sv_processor STATIC ${SV_PROCESSOR_SOURCES})
target_link_libraries(sv_processor PUBLIC sv_core sv_juce_gui)
target_compile_options(sv_processor PRIVATE -Wall -Wextra -Wno-unused-parameter)
# The editor's pages, one folder each (common holds what they share), built beside the editor.
file(GLOB_RECURSE SV_PAGE_SOURCES CONFIGURE_DEPENDS source/ui/pages/*.cpp)
target_sources(sv_processor PRIVATE ${SV_PAGE_SOURCES})

# c. The plug-in targets: VST3 and the standalone application, and CLAP where its extensions are found.
#    The wrappers only add their own sources; every JUCE module comes from the two libraries above.
juce_add_plugin(Brakkensol
    PRODUCT_NAME "Brakkensol"
    COMPANY_NAME "Brakkensol"
    VERSION ${PROJECT_VERSION}
    PLUGIN_MANUFACTURER_CODE Bksl
    PLUGIN_CODE Bks1
    DESCRIPTION "Brakkensol"
    FORMATS VST3 Standalone
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Instrument Synth Generator
    # JUCE's own copy step, into ~/.vst3 on Linux (the standalone is never copied)
    COPY_PLUGIN_AFTER_BUILD ${SV_COPY_VST3})
target_link_libraries(Brakkensol PRIVATE sv_processor juce_vst3_headers)
# No VST2 SDK here, so the VST3 build replaces no VST2 plug-in.
target_compile_definitions(Brakkensol PUBLIC JUCE_VST3_CAN_REPLACE_VST2=0)
# The headless library already says JUCE_STANDALONE_APPLICATION (nothing in JUCE 7.0.5 reads it); drop
# the wrapper's second definition rather than have every wrapper source warn of the clash.
foreach(property COMPILE_DEFINITIONS INTERFACE_COMPILE_DEFINITIONS)
    get_target_property(definitions Brakkensol ${property})
    list(FILTER definitions EXCLUDE REGEX "^JUCE_STANDALONE_APPLICATION=")
    set_property(TARGET Brakkensol PROPERTY ${property} ${definitions})
endforeach()

set(SV_CLAP_ID "com.brakkensol.plugin.skysynth") # 30 characters
set(SV_CLAP_FEATURES instrument synthesizer ambient)
set(SV_CLAP_BUILT 0)
find_package(clap-juce-extensions CONFIG QUIET)
find_path(SV_CLAP_HEADERS clap/clap.h)
if(clap-juce-extensions_FOUND AND SV_CLAP_HEADERS)
    clap_juce_extensions_plugin(TARGET Brakkensol
        CLAP_ID "${SV_CLAP_ID}"
        CLAP_FEATURES ${SV_CLAP_FEATURES})
    set(SV_CLAP_BUILT 1)
    message(STATUS "Plug-ins: VST3, Standalone and CLAP")
else()
    message(STATUS "Plug-ins: VST3 and Standalone (no CLAP: clap-juce-extensions or the CLAP headers were not found)")
endif()

# Only the formats' entry points leave a plug-in module: everything linked into it (our libraries and the
# standard library's instances alike) stays local, so two builds of it, or a VST3 and a CLAP, in one host
# never bind to each other's code. scripts/check-exports counts what is left. The standalone exports nothing.
foreach(format VST3 CLAP)
    if(TARGET Brakkensol_${format})
        target_link_options(Brakkensol_${format} PRIVATE "LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/plugin-exports.map")
        set_property(TARGET Brakkensol_${format} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/plugin-exports.map)
    endif()
endforeach()

string(REPLACE ";" "," SV_CLAP_FEATURE_TEXT "${SV_CLAP_FEATURES}")

# d. svhost: the processor in a headless host, told the identity the targets above were given.
file(GLOB SV_HOST_SOURCES CONFIGURE_DEPENDS tools/svhost/*.cpp)
add_executable(svhost ${SV_HOST_SOURCES})
target_link_libraries(svhost PRIVATE sv_processor)
target_compile_definitions(svhost PRIVATE
    SV_VERSION="${PROJECT_VERSION}"
    SV_COMPANY="$<TARGET_PROPERTY:Brakkensol,JUCE_COMPANY_NAME>"
    SV_MANUFACTURER_CODE="$<TARGET_PROPERTY:Brakkensol,JUCE_PLUGIN_MANUFACTURER_CODE>"
    SV_PLUGIN_CODE="$<TARGET_PROPERTY:Brakkensol,JUCE_PLUGIN_CODE>"
    SV_VST3_CATEGORIES="Instrument|Synth|Generator"
    SV_CLAP_ID="${SV_CLAP_ID}"
    SV_CLAP_FEATURES="${SV_CLAP_FEATURE_TEXT}"
    SV_CLAP_BUILT=${SV_CLAP_BUILT})
