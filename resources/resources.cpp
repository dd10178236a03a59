// Anchor for the compiled-in pictures (the library needs one source).
