"""Where an installed package finds the analysis library: a directory
relative to this package, written by the install rules (None in the source
tree, where DRAVIK3_LIBRARY names the library)."""

LIBRARY_DIR = None
