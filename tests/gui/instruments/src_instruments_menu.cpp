// gui/instruments/ is not in a library yet: built into this test program
// from here.  Delete the src_*.cpp files once it is part of mvr_gui_history.
#include "gui/instruments/instruments_menu.cpp"
