# The layers of the program and what each one uses. A file includes headers of its own layer and of the layers
# its layer uses, and each layer's library links the libraries of exactly those layers. A layer can use only
# layers declared before it, so the graph has no cycle. A lower layer tells a higher one what happened through a
# listener or a function that app/ connects at start-up. tools/, bench/, fuzz/ and tests/ stand above them all.
# CheckLayers.cmake checks the includes against it; sonavire_layer_library (Sonavire.cmake) links by it.
#
#   sonavire_layer(<folder> <library target> [USES <folder>...])
set(SONAVIRE_LAYERS "")
macro(sonavire_layer layer target)
  cmake_parse_arguments(_layer "" "" "USES" ${ARGN})
  foreach(_used IN LISTS _layer_USES)
    if(NOT _used IN_LIST SONAVIRE_LAYERS)
      message(FATAL_ERROR "cmake/Layers.cmake: ${layer} uses ${_used}, which is not declared before it")
    endif()
  endforeach()
  list(APPEND SONAVIRE_LAYERS "${layer}")
  set(SONAVIRE_LAYER_USES_${layer} ${_layer_USES})
  set(SONAVIRE_LAYER_TARGET_${layer} ${target})
endmacro()

# our layers for what Linux lacks, the message loops, the toolkit's build
sonavire_layer(platform sonavire_platform)
# texts and data built into the program (the factory preset library)
sonavire_layer(resources sonavire_factory_presets)
# records, the data centre, undoable actions, broadcasters
sonavire_layer(data sonavire_data)
# library-type zip files, presets, Scala files, user-unit files
sonavire_layer(files sonavire_files USES platform resources data)
# what the layers above share: preferences, localised texts, command ids, the program's name
sonavire_layer(settings sonavire_settings USES platform data files)
# the port object, the instrument search, the transfers
sonavire_layer(midi sonavire_midi USES platform data settings)
# look and feel, fonts, images, buttons, lists, the dialog keyboard
sonavire_layer(ui/kit sonavire_ui_kit USES platform data settings)
# alerts, about, preferences, write warnings, file chooser, the transfer dialog
sonavire_layer(ui/dialogs sonavire_ui_dialogs USES platform data files settings midi ui/kit)
# the program page: program table, live set, program information
sonavire_layer(ui/programs sonavire_ui_programs USES data files settings ui/kit ui/dialogs)
# the four user-unit pages
sonavire_layer(ui/units sonavire_ui_units USES data files settings ui/kit ui/dialogs)
# the microtuning page and its dialogs
sonavire_layer(tuning sonavire_tuning USES data files settings midi ui/kit)
# the main window: header, tabs, placement
sonavire_layer(ui/shell sonavire_ui_shell USES platform data settings ui/kit ui/dialogs ui/programs ui/units tuning)
# the preset window
sonavire_layer(ui/presets sonavire_ui_presets USES data settings ui/kit ui/programs ui/shell)
# the application: start-up, commands, menus, documents, and what connects the layers
sonavire_layer(app sonavire_app
  USES platform data files settings midi ui/kit ui/dialogs ui/programs ui/units tuning ui/shell ui/presets)
