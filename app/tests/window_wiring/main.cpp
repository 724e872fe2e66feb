// The Application object is the program's QApplication, so this program makes
// its own (in a fresh home) instead of the shared test environment's.
#include "support/application_main.h"

int main(int argc, char** argv) { return testsupport::runTestsInApplication(argc, argv); }
