// Removal of a file on an ending signal: remove_on_signal and
// forget_on_signal (platform.h) keep one path at a time, here, for both
// systems; each system's half supplies the three calls below and its own
// handlers, which call remove_registered_file.
#pragma once

// Each half: keeps a copy of `path` in the form that its handlers remove
// (called only while no path is registered, never from a handler); false
// when the path has no such form.
bool keep_removal_path(const char* path);
// Each half: removes the kept path, from a handler.
void remove_kept_path();
// Each half: installs the handlers of the ending signals. Called once per
// run, before the first path is registered.
void install_removal_handlers();

// For the handlers: removes the registered file, if one is, at most once.
void remove_registered_file();
