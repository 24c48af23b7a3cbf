// The logweave-expand executable of the CMake build. Cargo's (`logweave-expand/`) compiles the
// other sources of this folder and calls the same entry from its Rust `main`.
#include "logweave_expand.h"

int main(int argc, char** argv) { return lw_expand_main(argc, argv); }
