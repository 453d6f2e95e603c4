#pragma once
// The application's title: the program's name where the window system names
// it, and the caption of the box that tells an error escaping a command.
// Never part of window titles: the title bar shows the main window's caption.

extern const char* const ApplicationTitle;  // "Orlune Client version 2.53"
