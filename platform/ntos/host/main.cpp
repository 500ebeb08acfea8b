/*
 * Passes the command line to ntos::host_main and exits with its result.
 */
#include "ntos/host.h"

int main(int argc, char** argv) { return ntos::host_main(argc, argv); }
