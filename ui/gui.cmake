# What every window folder shares: the dialog seam on screen and the desk's look. The seam
# itself (Dialogs.h, FakeDialogs.h) is header-only and Qt-free, so core code asks through it.
target_sources(gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DeskLook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QtDialogs.cpp
)
