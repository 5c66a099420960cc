/*
 * Starts the program with the build's edition code and returns its exit status.
 */
#include "app/startup.h"

int main(int argc, char** argv) { return vx::RunVexmir(argc, argv, QStringLiteral(VEXMIR_EDITION)); }
