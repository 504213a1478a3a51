/* A library that leaves a mark in the file ZEVK_PLANTED_MARK names as soon
   as it is loaded, before any function of it is called: the tool must never
   load it from a path that a block name spells. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void planted(void) {
    const char* mark = getenv("ZEVK_PLANTED_MARK");
    FILE* f = mark ? fopen(mark, "w") : NULL;
    if (f) fclose(f);
}

void mexFunction(int nlhs, void* plhs[], int nrhs, const void* prhs[]) {
    (void)nlhs;
    (void)plhs;
    (void)nrhs;
    (void)prhs;
}
