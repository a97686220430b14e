// btmpack: the batch file compressor's program entry.
#include "btmpack/btmpack.h"

int main(int argc, char** argv) { return crvn::BtmpackMain(argc, argv); }
