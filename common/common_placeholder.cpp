// Keeps the library non-empty while topics are added.
