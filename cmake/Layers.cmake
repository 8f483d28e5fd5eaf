# The layers of the program, lowest first. A file includes headers of its own layer and of the layers before it,
# never of a layer after it, and each layer's library links only libraries of the layers before it: what every
# layer uses lies low, what assembles the program on top. A lower layer tells a higher one what happened through a
# listener or a function that app/ connects at start-up. tools/, bench/, fuzz/ and tests/ stand above them all.
set(SONAVIRE_LAYERS
  platform      # our layers for what Linux lacks, the toolkit's build
  resources     # texts and data built into the program
  data          # records, the data centre, undoable actions, broadcasters
  files         # library-type zip files, presets, Scala files, user-unit files
  app/common    # what every layer above uses: preferences, localised texts, command ids
  midi          # the port object, the instrument search, the transfers
  ui/kit        # look and feel, fonts, images, buttons, lists, the dialog keyboard
  ui/dialogs    # alerts, about, preferences, write warnings, file chooser, the transfer dialog
  ui/programs   # the program page: program table, live set, program information
  ui/units      # the four user-unit pages
  tuning        # the microtuning page and its dialogs
  ui/shell      # the main window: header, tabs, placement
  ui/presets    # the preset window
  app           # the application: start-up, commands, menus, documents
)
