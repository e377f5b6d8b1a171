#define FUSE_USE_VERSION 31
#include <fuse.h>
int main(void) { return 0; }
