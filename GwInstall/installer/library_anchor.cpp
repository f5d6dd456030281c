// The shared library is made of gwinstall_core whole; this file only gives it a source of its own.
