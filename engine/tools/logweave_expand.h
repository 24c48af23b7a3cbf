// The entry of logweave-expand, callable from C: what `main` does, with the same arguments
// and the exit status as its result. Nothing is thrown out of it.
#pragma once

extern "C" int lw_expand_main(int argc, char** argv);
