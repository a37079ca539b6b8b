/*
 * Hands the process's arguments to the desktop program's entry and returns its exit status.
 */
#include "ui/app/Startup.h"

int main(int argc, char** argv) { return pellucid::ui::ProgramMain(argc, argv); }
