// client: the Zarq Terminal desktop program.
#include "shell/Startup.h"

int main(int argc, char** argv) { return ClientMain(argc, argv); }
